// Writes what an independent predictor makes of a dozen bundled stations, from the same constants as
// their records hold (after the records' rounding), for the sample data's accuracy test
// (app/doc/SampleAccuracy_test.cpp):
//   app/doc/testdata/sample_heights.csv   hourly heights over September 2025
//   app/doc/testdata/sample_events.csv    high and low waters over that month
//   app/doc/testdata/sample_streams.csv   the along-axis current in the 13 hours about the reference
//                                         port's high waters at springs and at neaps
//   app/doc/testdata/sample_periods.csv   for two ports, the periods of 30 days from 1 September 2025
//                                         during which a 1-minute timeline lies strictly between two
//                                         heights (app/doc/widgets/PortPageSafeServer_test.cpp)
//   app/doc/testdata/sample_extremes.csv  for the same two ports, the highest and lowest high or low water
//                                         of 2025, of each of its months and of each day of September,
//                                         in UTC (app/doc/widgets/PortPageExtremeStatsServer_test.cpp)
// Secondary ports use the independent predictor's own offsets on their reference; streams its current
// along the flood direction. Run once by hand, after select_stations.mjs:
//
//   mkdir -p /tmp/sample-gen && cd /tmp/sample-gen &&
//     npm install @neaps/tide-predictor@0.11.0
//   node tools/sampledata/make_expectations.mjs /tmp/sample-gen/node_modules

import { readFileSync, writeFileSync, mkdirSync } from 'fs';
import { dirname, join } from 'path';
import { fileURLToPath } from 'url';
import { load } from '../npm_package.mjs';

const { createTidePredictor, constituents: models } = await load('@neaps/tide-predictor');

const here = dirname(fileURLToPath(import.meta.url));
const root = join(here, '..', '..');
const out = join(root, 'app', 'doc', 'testdata');
const { stations } = JSON.parse(readFileSync(join(here, 'stations.json'), 'utf8'));
const byId = new Map(stations.map((s) => [s.source_id, s]));

// NOAA, TICON and Kartverket ports; a fixed-offset and a ratio secondary port on one NOAA reference; two
// east-coast streams.
const PORTS = ['noaa/9455500', 'noaa/8413320', 'noaa/8442645', 'ticon/aberdeen-abe-gbr-bodc',
               'ticon/amelander_westgat_platform-awgpfm-nld-rws', 'kartverket/BGO', 'kartverket/AES'];
const SECONDARIES = ['noaa/9457316', 'noaa/9455428'];
const STREAMS = ['noaa/ACT6651', 'noaa/DEB2129'];

const mod360 = (x) => ((x % 360) + 360) % 360;
function round(x, decimals) {
    const scale = 10 ** decimals;
    return Math.round(x * scale) / scale;
}
function iso(ms) {
    return new Date(ms).toISOString().slice(0, 19) + 'Z';
}

// The constants as the record holds them: amplitudes to 0.1 mm, phase lags referred to the zone and kept
// to 0.01 degree, then referred back to Greenwich; mean sea level to the millimetre.
function recordPredictor(s) {
    const zoneHours = -s.zone_bias_minutes / 60;
    const list = [];
    for (const [, amplitude, phase, name] of s.constituents) {
        const a = round(amplitude, 4);
        if (a === 0)
            continue;
        const model = models[name] || models[name.toUpperCase()];
        if (!model)
            throw new Error(`${name} unknown to the independent predictor`);
        const half = ['M3', 'S3'].includes(name.toUpperCase()) ? 180 : 0;
        const local = mod360(round(mod360(phase + model.speed * zoneHours + half), 2));
        list.push({ name, amplitude: a, phase: mod360(local - model.speed * zoneHours - half) });
    }
    return createTidePredictor(list, { offset: round(s.levels.msl, 3) });
}

const start = new Date(Date.UTC(2025, 8, 1)), end = new Date(Date.UTC(2025, 9, 1));
const heights = ['# station number;time (UTC);height above chart datum (m)'];
const events = ['# station number;time (UTC);height above chart datum (m);H high or L low'];
const streams = ['# station number;time (UTC);rate along the flood direction (knots, negative towards the ebb);S spring or N neap;flood direction (degrees)'];

function writePort(number, predictor, offsets) {
    for (const p of predictor.getTimelinePrediction({ start, end, timeFidelity: 3600, offsets }))
        if (p.time < end)
            heights.push(`${number};${iso(p.time.getTime())};${p.level.toFixed(4)}`);
    for (const e of predictor.getExtremesPrediction({ start, end, offsets }))
        events.push(`${number};${iso(Math.round(e.time.getTime() / 1000) * 1000)};${e.level.toFixed(4)};${e.high ? 'H' : 'L'}`);
}

for (const id of PORTS) {
    const s = byId.get(id);
    if (!s)
        throw new Error(`${id} is not among the chosen stations`);
    writePort(s.number, recordPredictor(s));
}
for (const id of SECONDARIES) {
    const s = byId.get(id);
    const ref = byId.get(s.reference);
    const type = s.offset_kind;
    writePort(s.number, recordPredictor(ref), {
        reference: s.reference,
        time: { high: Math.round(s.time_minutes[0]), low: Math.round(s.time_minutes[1]) },
        height: { high: s.height[0], low: s.height[1], type },
    });
}
for (const id of STREAMS) {
    const s = byId.get(id);
    const ref = recordPredictor(byId.get(s.reference));
    const current = createTidePredictor(
        s.constituents.map(([, amplitude, phase, name]) => ({ name, amplitude, phase })), { offset: s.mean_flow_knots });
    // Springs and neaps of the month: the full moon of 7 September 2025 18:09 UTC and the last quarter of
    // 14 September 10:33 UTC, each followed by the reference's days to springs; the reference's high
    // waters nearest them.
    const age = byId.get(s.reference).days_to_springs * 86400e3;
    const extremes = ref.getExtremesPrediction({ start, end }).filter((e) => e.high);
    const nearest = (ms) => {
        const e = extremes.reduce((a, b) => (Math.abs(b.time - ms) < Math.abs(a.time - ms) ? b : a));
        return { time: e.time.getTime() };
    };
    const springs = nearest(Date.UTC(2025, 8, 7, 18, 9) + age);
    const neaps = nearest(Date.UTC(2025, 8, 14, 10, 33) + age);
    for (const [kind, hw] of [['S', springs], ['N', neaps]])
        for (let k = -6; k <= 6; ++k) {
            // The rate exactly at the second the line names: the single-time call would answer the start of
            // the ten-minute slot the time falls in, a one-second timeline from the time itself does not.
            const t = Math.round((hw.time + k * 3600e3) / 1000) * 1000;
            const rate = current.getTimelinePrediction({
                start: new Date(t), end: new Date(t + 1000), timeFidelity: 1 })[0].level;
            streams.push(`${s.number};${iso(t)};${rate.toFixed(4)};${kind};${s.flood_direction}`);
        }
}

// The periods as the safe periods page scans them: minute by minute, the first and the last minute inside,
// "..." for an end open at the window's edge, and a period begun in the last minute left out.
const periods = ['# station number;lower (m);upper (m);first minute inside (UTC) or ...;last minute inside (UTC) or ...'];
const PERIOD_PORTS = [['noaa/8413320', 1.2, 2.3], ['ticon/aberdeen-abe-gbr-bodc', 2.2, 2.9]];
for (const [id, lower, upper] of PERIOD_PORTS) {
    const s = byId.get(id);
    const minutes = 30 * 1440;
    const timeline = recordPredictor(s).getTimelinePrediction({
        start, end: new Date(start.getTime() + minutes * 60e3), timeFidelity: 60 });
    const inside = timeline.slice(0, minutes).map((p) => lower < p.level && p.level < upper);
    const at = (i) => iso(start.getTime() + i * 60e3);
    let from = inside[0] ? -1 : null;
    for (let i = 1; i < minutes; ++i) {
        if (inside[i] === inside[i - 1])
            continue;
        if (inside[i])
            from = i;
        else
            periods.push(`${s.number};${lower};${upper};${from < 0 ? '...' : at(from)};${at(i - 1)}`);
    }
    if (inside[minutes - 1] && (from < 0 || from < minutes - 1))
        periods.push(`${s.number};${lower};${upper};${from < 0 ? '...' : at(from)};...`);
}

// The extremes as the extreme statistics page picks them from the high and low waters: the first event
// of a period gives both, a later one replaces either only when strictly higher or lower.
const extremes = ['# station number;period (UTC: year, month or day);time of lowest (UTC);lowest (m);time of highest (UTC);highest (m)'];
const yearStart = Date.UTC(2025, 0, 1), yearEnd = Date.UTC(2026, 0, 1);
for (const [id] of PERIOD_PORTS) {
    const s = byId.get(id);
    // A day either side, so that the year's first and last events are found as at any other time.
    const all = recordPredictor(s).getExtremesPrediction({
        start: new Date(yearStart - 86400e3), end: new Date(yearEnd + 86400e3) })
        .map((e) => ({ ms: Math.round(e.time.getTime() / 1000) * 1000, level: e.level }))
        .filter((e) => e.ms >= yearStart && e.ms < yearEnd);
    const pick = (label, from, to) => {
        let low = null, high = null;
        for (const e of all) {
            if (e.ms < from || e.ms >= to)
                continue;
            if (!low || e.level < low.level)
                low = e;
            if (!high || e.level > high.level)
                high = e;
        }
        if (low)
            extremes.push(`${s.number};${label};${iso(low.ms)};${low.level.toFixed(4)};${iso(high.ms)};${high.level.toFixed(4)}`);
    };
    pick('2025', yearStart, yearEnd);
    for (let m = 0; m < 12; ++m)
        pick(`2025-${String(m + 1).padStart(2, '0')}`, Date.UTC(2025, m, 1), Date.UTC(2025, m + 1, 1));
    for (let d = 1; d <= 30; ++d)
        pick(`2025-09-${String(d).padStart(2, '0')}`, Date.UTC(2025, 8, d), Date.UTC(2025, 8, d + 1));
}

mkdirSync(out, { recursive: true });
writeFileSync(join(out, 'sample_heights.csv'), heights.join('\n') + '\n');
writeFileSync(join(out, 'sample_events.csv'), events.join('\n') + '\n');
writeFileSync(join(out, 'sample_streams.csv'), streams.join('\n') + '\n');
writeFileSync(join(out, 'sample_periods.csv'), periods.join('\n') + '\n');
writeFileSync(join(out, 'sample_extremes.csv'), extremes.join('\n') + '\n');
console.log(`${heights.length - 1} heights, ${events.length - 1} events, ${streams.length - 1} stream rates`);
