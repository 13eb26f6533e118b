// Times the server's harmonic predictor and an independent one (@neaps/tide-predictor 0.11) in one run and
// prints how many times faster the server is: a station-year of high and low waters, and heights per second
// a minute apart over a year, for Boston. The server's figures come from its benchmarks
// (server/engine/HarmonicPredictor_bench.cpp, server/api/PortHarmonic_bench.cpp), built with the default
// preset. Run by hand, both on the same core, on a machine otherwise idle:
//
//   mkdir -p /tmp/speed-gen && cd /tmp/speed-gen &&
//     npm install @neaps/tide-predictor@0.11.0 @neaps/tide-database@0.10.20260924
//   taskset -c 7 node tools/compare_harmonic_speed.mjs /tmp/speed-gen/node_modules build/default
//
// Heights per second are given two ways, which differ on three counts:
// - ours: the kernels this machine picks (512-bit where it has them) against the independent predictor
//   given all of Boston's 37 constituents (the three it gives as zero get 5 mm, as the server's benchmark
//   gives them);
// - as the issue that set the target measured them: the 256-bit kernels that a machine without 512-bit
//   vectors runs, against the independent predictor given Boston as published (it skips constituents of
//   zero amplitude: 34 terms).
// Each side's figure is its fastest run (other work on the core only slows a run down); the medians are
// printed beside them. Single-time calls are shown for comparison only: the independent predictor's
// single-time call makes a new prediction each time, so no target is set on it.
//
// The packages are used here only; the program never links them.

import { execFileSync } from 'child_process';
import { join } from 'path';
import { load } from './npm_package.mjs';

const { createTidePredictor } = await load('@neaps/tide-predictor');
const { stationsById } = await load('@neaps/tide-database');

const tree = process.argv[3] || 'build/default';
const REPETITIONS = 7;

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

// Seconds per call of f: the fastest and the median of REPETITIONS runs of at least half a second each,
// after a warm-up.
function time(f) {
    for (let i = 0; i < 3; ++i)
        f(i);
    const runs = [];
    for (let r = 0; r < REPETITIONS; ++r) {
        let calls = 0;
        const begin = process.hrtime.bigint();
        let elapsed = 0;
        do {
            f(calls++);
            elapsed = Number(process.hrtime.bigint() - begin) / 1e9;
        } while (elapsed < 0.5);
        runs.push(elapsed / calls);
    }
    return { best: Math.min(...runs), median: median(runs) };
}

const boston = stationsById.get('noaa/8443970');
const everyTerm = createTidePredictor(
    boston.harmonic_constituents.map((c) => ({ ...c, amplitude: c.amplitude || 0.005 })), { offset: 0 });
const published = createTidePredictor(boston.harmonic_constituents, { offset: 0 });
const YEAR = 365 * 86400e3;
// Another year each call (2000 to 2040), as the server's benchmark asks.
const yearStart = (i) => Date.UTC(2000 + (i % 41), 0, 1);

let extremes = 0;
const eventsYear = time((i) => {
    const start = yearStart(i);
    extremes = everyTerm.getExtremesPrediction({ start: new Date(start), end: new Date(start + YEAR) }).length;
});
const HEIGHTS = 365 * 1440;
const timeline = (predictor) => time((i) => {
    const start = yearStart(i);
    const n = predictor.getTimelinePrediction({
        start: new Date(start), end: new Date(start + YEAR - 60e3), timeFidelity: 60 }).length;
    if (n !== HEIGHTS)
        throw new Error(`${n} heights a year`);
});
const perHeight = (t) => ({ best: t.best / HEIGHTS, median: t.median / HEIGHTS });
const heightsEvery = perHeight(timeline(everyTerm));
const heightsPublished = perHeight(timeline(published));
const single = time((i) => everyTerm.getWaterLevelAtTime({ time: new Date(yearStart(0) + i * 60e3) }));

// Real time of each benchmark in seconds (per item where it counts items): the fastest and the median
// repetition.
function benchmarks(executable, filter) {
    const out = execFileSync(join(tree, executable), [
        `--benchmark_filter=${filter}`, `--benchmark_repetitions=${REPETITIONS}`, '--benchmark_format=json',
        '--benchmark_min_time=0.5',
    ], { encoding: 'utf8', maxBuffer: 1 << 24 });
    const runs = new Map();
    const scale = { ns: 1e-9, us: 1e-6, ms: 1e-3, s: 1 };
    for (const b of JSON.parse(out).benchmarks) {
        if (b.run_type !== 'iteration')
            continue;
        if (b.error_occurred)
            throw new Error(`${b.run_name}: ${b.error_message}`);
        const seconds = b.items_per_second ? 1 / b.items_per_second : b.real_time * scale[b.time_unit];
        runs.set(b.run_name, [...(runs.get(b.run_name) || []), seconds]);
    }
    const results = new Map();
    for (const [name, values] of runs)
        results.set(name, { best: Math.min(...values), median: median(values) });
    return results;
}

const engine = benchmarks('server/engine/zvkesp_engine_bench',
    'BM_EventsYearOneCall|BM_TurningPointsYearNoFilter|BM_HeightsYearOneCall$|BM_HeightsYearOneCallKernels/1|' +
    'BM_HeightsYearSingleCalls');
const api = benchmarks('server/api/zvkesp_api_bench', 'PredictedHWLWYearThroughCom');
const ms = (s) => (s * 1e3).toFixed(2) + ' ms';
const perSecond = (s) => (1 / s / 1e6).toFixed(3) + ' M/s';
const rows = [
    ['a station-year of high and low waters', engine.get('BM_EventsYearOneCall'), eventsYear, ms],
    ['the same through the COM layer (PredictedHWLW)', api.get('PredictedHWLWYearThroughCom'), eventsYear, ms],
    ['a year of turning points, unfiltered', engine.get('BM_TurningPointsYearNoFilter'), eventsYear, ms],
    ['heights per second, ours: this machine\'s kernels, 37 terms both',
     engine.get('BM_HeightsYearOneCall'), heightsEvery, perSecond],
    ['heights per second, as the issue measured: 256-bit kernels, Boston as published',
     engine.get('BM_HeightsYearOneCallKernels/1'), heightsPublished, perSecond],
    ['(for comparison) single-time calls, 37 terms both', engine.get('BM_HeightsYearSingleCalls'), single,
     perSecond],
];
console.log(`independent predictor: ${extremes} high and low waters a year, ${HEIGHTS} heights a year`);
for (const [what, ours, theirs, show] of rows)
    console.log(`${what}: server ${show(ours.best)} (median ${show(ours.median)}), independent ` +
                `${show(theirs.best)} (median ${show(theirs.median)}), ratio ${(theirs.best / ours.best).toFixed(1)}x ` +
                `(medians ${(theirs.median / ours.median).toFixed(1)}x)`);
