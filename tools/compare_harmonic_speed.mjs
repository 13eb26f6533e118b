// Times the server's harmonic predictor and an independent one (@neaps/tide-predictor 0.11) in one run and
// prints how many times faster the server is: a station-year of high and low waters, and heights per second
// a minute apart over a year, for Boston with all of its 37 constituents on both sides (the three it gives
// as zero get 5 mm on both, as the server's benchmark gives them). The server's figures are the medians of
// its benchmarks (server/engine/HarmonicPredictor_bench.cpp, server/api/PortHarmonic_bench.cpp), built
// with the default preset. Run by hand, both on the same two cores:
//
//   mkdir -p /tmp/speed-gen && cd /tmp/speed-gen &&
//     npm install @neaps/tide-predictor@0.11.0 @neaps/tide-database@0.10.20260924
//   taskset -c 6,7 node tools/compare_harmonic_speed.mjs /tmp/speed-gen/node_modules build/default
//
// The packages are used here only; the program never links them.

import { execFileSync } from 'child_process';
import { join } from 'path';
import { load } from './npm_package.mjs';

const { createTidePredictor } = await load('@neaps/tide-predictor');
const { stationsById } = await load('@neaps/tide-database');

const tree = process.argv[3] || 'build/default';
const REPETITIONS = 5;

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

// Seconds per call of f, the median of REPETITIONS runs of at least half a second each, after a warm-up.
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
    return median(runs);
}

const boston = stationsById.get('noaa/8443970');
const predictor = createTidePredictor(
    boston.harmonic_constituents.map((c) => ({ ...c, amplitude: c.amplitude || 0.005 })), { offset: 0 });
const YEAR = 365 * 86400e3;
// Another year each call (2000 to 2040), as the server's benchmark asks.
const yearStart = (i) => Date.UTC(2000 + (i % 41), 0, 1);

let extremes = 0;
const eventsYear = time((i) => {
    const start = yearStart(i);
    extremes = predictor.getExtremesPrediction({ start: new Date(start), end: new Date(start + YEAR) }).length;
});
let heights = 0;
const heightsYear = time((i) => {
    const start = yearStart(i);
    heights = predictor.getTimelinePrediction({
        start: new Date(start), end: new Date(start + YEAR - 60e3), timeFidelity: 60 }).length;
});

// Median real time of each benchmark, in seconds, and its items per second where it counts them.
function benchmarks(executable, filter) {
    const out = execFileSync(join(tree, executable), [
        `--benchmark_filter=${filter}`, `--benchmark_repetitions=${REPETITIONS}`,
        '--benchmark_report_aggregates_only=true', '--benchmark_format=json', '--benchmark_min_time=0.5',
    ], { encoding: 'utf8', maxBuffer: 1 << 24 });
    const results = new Map();
    const scale = { ns: 1e-9, us: 1e-6, ms: 1e-3, s: 1 };
    for (const b of JSON.parse(out).benchmarks) {
        if (b.aggregate_name !== 'median')
            continue;
        results.set(b.run_name, { seconds: b.real_time * scale[b.time_unit], perSecond: b.items_per_second });
    }
    return results;
}

const engine = benchmarks('server/engine/zvkesp_engine_bench',
                          'BM_EventsYearOneCall|BM_TurningPointsYearNoFilter|BM_HeightsYearOneCall$');
const api = benchmarks('server/api/zvkesp_api_bench', 'PredictedHWLWYearThroughCom');
const ms = (s) => (s * 1e3).toFixed(2) + ' ms';
const rows = [
    ['a station-year of high and low waters', engine.get('BM_EventsYearOneCall').seconds, eventsYear, ms],
    ['the same through the COM layer (PredictedHWLW)', api.get('PredictedHWLWYearThroughCom').seconds,
     eventsYear, ms],
    ['a year of turning points, unfiltered', engine.get('BM_TurningPointsYearNoFilter').seconds, eventsYear, ms],
    ['heights per second (a minute apart, a year at once)', 1 / engine.get('BM_HeightsYearOneCall').perSecond,
     heightsYear / heights, (s) => (1 / s / 1e6).toFixed(2) + ' M/s'],
];
console.log(`independent predictor: ${extremes} high and low waters a year, ${heights} heights a year`);
for (const [what, ours, theirs, show] of rows)
    console.log(`${what}: server ${show(ours)}, independent ${show(theirs)}, ratio ${(theirs / ours).toFixed(1)}x`);
