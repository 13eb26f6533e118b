// Writes the harmonic tidal-stream test stations and what an independent predictor makes of them:
//   server/testdata/stations/<name>.json      record descriptions for the record writer
//   server/testdata/stream_velocities.csv     two-hourly rates and bearings over a month in two years
//   server/testdata/stream_events.csv         times of maximum rate and of slack water over those months
// The server's tests (server/engine/StreamHarmonicPredictor_test.cpp) check the stream predictor against
// them. Run once by hand:
//
//   mkdir -p /tmp/stream-gen && cd /tmp/stream-gen &&
//     npm install @neaps/tide-predictor@0.11.0 @neaps/tide-database@0.10.20260924
//   node tools/make_stream_expectations.mjs /tmp/stream-gen/node_modules
//
// The packages are used here only; the program never links them. The independent predictor is given
// exactly the constants the records hold (after their rounding) and predicts each component as a signed
// series in knots; rates, bearings, turning points and slack waters are derived from those series here.

import { writeFileSync, mkdirSync } from 'fs';
import { dirname, join } from 'path';
import { fileURLToPath } from 'url';
import { load } from './npm_package.mjs';

const { createTidePredictor, constituents: models } = await load('@neaps/tide-predictor');
const { stationsById } = await load('@neaps/tide-database');

const root = join(dirname(fileURLToPath(import.meta.url)), '..');
const testdata = join(root, 'server', 'testdata');

const KNOT = 0.5144444444444445;

// Published constituent names and the rows of our constituent table, as in make_harmonic_expectations.mjs.
const ROWS = {
    SA: 0, SSA: 1, MM: 3, MSF: 4, MF: 5,
    '2Q1': 6, SGM: 7, Q1: 8, RHO: 9, RHO1: 9, O1: 10, OO1: 26, P1: 17, S1: 18, K1: 19, J1: 23,
    '2N2': 39, MU2: 40, N2: 43, NU2: 45, EP2: 34, MA2: 49, M2: 51, MB2: 53, MKS2: 54, LAM2: 56, LAMBDA2: 56,
    L2: 57, T2: 59, S2: 60, R2: 61, K2: 62, '2SM2': 67,
    '2MK3': 73, M3: 77, MK3: 82, S3: 85,
    N4: 91, MN4: 95, M4: 100, MS4: 108, S4: 114,
    M6: 143, '2MS6': 150, S6: 157, M8: 174,
};
const HALF_TURN = new Set(['M3', 'S3']);
const DROPPED = new Set(['M1', 'MSQM', 'MTM', 'T3', 'R3', '3L2', '3N2', '2MK5', '2MO5']);

const MONTHS = [[2006, 3], [2025, 9]];

function mod360(x) {
    const r = x % 360;
    return r < 0 ? r + 360 : r;
}

function round(x, decimals) {
    const scale = 10 ** decimals;
    return Math.round(x * scale) / scale;
}

// What the record stores: thousandths of a knot and tenths of a degree for tags 1, 2, 50, 51; reals
// otherwise, kept to 0.0001 knot and 0.01 degree.
function stored(tag, amplitude, phase) {
    if (tag <= 51)
        return [round(amplitude, 3), mod360(round(phase, 1))];
    return [round(amplitude, 4), mod360(round(phase, 2))];
}

// One component of a station: the record's terms (phase lags referred to zone time) and the independent
// predictor's constituents (the same values referred back to Greenwich).
function component(station, tag, bias) {
    const zoneHours = -bias / 60;
    const terms = [];
    const reference = [];
    const dropped = [];
    for (const c of station.harmonic_constituents) {
        if (c.amplitude === 0)
            continue;
        if (DROPPED.has(c.name) || !(c.name in ROWS)) {
            dropped.push(c.name);
            continue;
        }
        const model = models[c.name];
        if (!model)
            throw new Error(`${c.name} is unknown to the independent predictor`);
        const g = mod360(c.phase + model.speed * zoneHours + (HALF_TURN.has(c.name) ? 180 : 0));
        const [amplitude, phase] = stored(tag, c.amplitude, g);
        if (amplitude === 0)
            continue;
        terms.push([ROWS[c.name], amplitude, phase]);
        reference.push({
            name: c.name,
            amplitude,
            phase: mod360(phase - model.speed * zoneHours - (HALF_TURN.has(c.name) ? 180 : 0)),
        });
    }
    terms.sort((a, b) => a[0] - b[0]);
    const mean = round(station.current?.mean_flow ?? 0, 3);
    return { terms, mean, predictor: createTidePredictor(reference, { offset: mean }), dropped };
}

function modifications(bias, parts, tag) {
    const dropped = [...new Set(parts.flatMap((p) => p.dropped))];
    return `phase lags referred to zone time (bias ${bias} minutes)` +
        (dropped.length ? `; left out: ${dropped.join(', ')}` : '') +
        (parts.some((p) => p.terms.some((t) => t[0] === 77 || t[0] === 85)) ? '; M3 phase lags + 180 degrees' : '') +
        (tag <= 51 ? '; amplitudes to 0.001 knot, phase lags to 0.1 degree' :
            '; amplitudes to 0.0001 knot, phase lags to 0.01 degree') + '; mean to 0.001 knot';
}

function describe(d) {
    const lines = [];
    for (const [key, value] of Object.entries(d)) {
        if (key !== 'records') {
            lines.push(`  ${JSON.stringify(key)}: ${JSON.stringify(value)}`);
            continue;
        }
        const records = value.map((r) => {
            if (!r.terms)
                return `    ${JSON.stringify(r)}`;
            const terms = r.terms.map((t) => `      ${JSON.stringify(t)}`).join(',\n');
            return `    {"tag": ${r.tag}, "terms": [\n${terms}\n    ]}`;
        });
        lines.push(`  "records": [\n${records.join(',\n')}\n  ]`);
    }
    return `{\n${lines.join(',\n')}\n}\n`;
}

function iso(ms) {
    return new Date(ms).toISOString().slice(0, 19) + 'Z';
}

// Signed component values (knots) every minute over [start, end].
function series(part, start, end) {
    return part.predictor.getTimelinePrediction({ start, end, timeFidelity: 60 }).map((p) => p.level);
}

// The value at ms, a whole second, exactly there: the predictor's single-time call answers the start of
// the ten-minute slot the time falls in, a one-second timeline from the time itself does not.
function at(part, ms) {
    return part.predictor.getTimelinePrediction({
        start: new Date(ms), end: new Date(ms + 1000), timeFidelity: 1 })[0].level;
}

// The zero of f between the whole seconds a and b (ms) where f changes sign: bisection to adjacent seconds,
// then the nearer of the two by the straight line between them.
function zero(f, a, b) {
    let fa = f(a), fb = f(b);
    while (b - a > 1000) {
        const m = a + Math.floor((b - a) / 2000) * 1000;
        const fm = f(m);
        if ((fm < 0) === (fa < 0)) {
            a = m;
            fa = fm;
        } else {
            b = m;
            fb = fm;
        }
    }
    return fa / (fa - fb) < 0.5 ? a : b;
}

// The whole second of [a, b] (ms) where g is largest.
function peak(g, a, b) {
    let best = a, gBest = g(a);
    for (let t = a + 1000; t <= b; t += 1000) {
        const gt = g(t);
        if (gt > gBest) {
            best = t;
            gBest = gt;
        }
    }
    return best;
}

const velocities = ['# station;time (UTC);rate (m/s);bearing (degrees)'];
const events = ['# station;time (UTC);M turning point of the rate or S slack water;rate (m/s);bearing (degrees)'];

function rectilinear(name, id, type, tag, bias, note) {
    const station = stationsById.get(id);
    const part = component(station, tag, bias);
    const flood = round(station.current.flood_direction, 1);
    const ebb = round(station.current.ebb_direction, 1);
    const records = [
        { tag, terms: part.terms }, { tag: 7, knots: part.mean }, { tag: 9, bias_minutes: bias },
        { tag: 13, degrees: flood }, { tag: 14, degrees: ebb }, { tag: 23, days: 2 },
    ];
    writeFileSync(join(testdata, 'stations', `${name}.json`), describe({
        station: `${station.name} (${id})`,
        note,
        source: station.attribution,
        licence: station.license.type,
        modifications: modifications(bias, [part], tag) + '; flood and ebb directions to 0.1 degree',
        type, header: '00', records,
    }));
    const velocity = (c) => [Math.abs(c) * KNOT, c >= 0 ? flood : ebb];
    for (const [year, month] of MONTHS) {
        const start = Date.UTC(year, month - 1, 1);
        const end = Date.UTC(year, month, 1);
        for (let t = start; t < end; t += 7200e3) {
            const [rate, bearing] = velocity(at(part, t));
            velocities.push(`${name};${iso(t)};${rate.toFixed(5)};${bearing.toFixed(2)}`);
        }
        const c = series(part, new Date(start), new Date(end));
        const f = (ms) => at(part, ms);
        const found = [];
        for (let i = 1; i + 1 < c.length; ++i) {
            const t = start + i * 60e3;
            if ((c[i] < 0) !== (c[i + 1] < 0))
                found.push(["S", zero(f, t, t + 60e3)]);
            if ((c[i] - c[i - 1]) * (c[i + 1] - c[i]) < 0) {
                const sign = c[i] > c[i - 1] ? 1 : -1;
                found.push(['M', peak((ms) => sign * f(ms), t - 60e3, t + 60e3)]);
            }
        }
        found.sort((a, b) => a[1] - b[1]);
        for (const [kind, t] of found) {
            const [rate, bearing] = kind === 'S' ? [0, 0] : velocity(f(t));
            events.push(`${name};${iso(t)};${kind};${rate.toFixed(5)};${bearing.toFixed(2)}`);
        }
    }
    return `${name}: ${station.attribution}, ${id}`;
}

// A two-component stream made of two real stations' constants: one as the north component, the other as
// the east component. It is no real place; it checks the two-component sums, the rate and bearing and
// the turning points of the rate.
function rotary(name, northId, eastId, type, bias, note) {
    const north = stationsById.get(northId);
    const east = stationsById.get(eastId);
    const n = component(north, 52, bias);
    const e = component(east, 53, bias);
    const records = [
        { tag: 52, terms: n.terms }, { tag: 53, terms: e.terms }, { tag: 7, knots: n.mean }, { tag: 8, knots: e.mean },
        { tag: 9, bias_minutes: bias }, { tag: 23, days: 3 },
    ];
    writeFileSync(join(testdata, 'stations', `${name}.json`), describe({
        station: `made up: north component ${north.name} (${northId}), east component ${east.name} (${eastId})`,
        note,
        source: north.attribution,
        licence: `${north.license.type} (both stations)`,
        modifications: modifications(bias, [n, e], 52),
        type, header: '00', records,
    }));
    const velocity = (vn, ve) => [Math.hypot(vn, ve) * KNOT, mod360(Math.atan2(ve, vn) * 180 / Math.PI)];
    for (const [year, month] of MONTHS) {
        const start = Date.UTC(year, month - 1, 1);
        const end = Date.UTC(year, month, 1);
        for (let t = start; t < end; t += 7200e3) {
            const [rate, bearing] = velocity(at(n, t), at(e, t));
            velocities.push(`${name};${iso(t)};${rate.toFixed(5)};${bearing.toFixed(2)}`);
        }
        const cn = series(n, new Date(start), new Date(end));
        const ce = series(e, new Date(start), new Date(end));
        const s = cn.map((v, i) => Math.hypot(v, ce[i]));
        const speed = (ms) => Math.hypot(at(n, ms), at(e, ms));
        for (let i = 1; i + 1 < s.length; ++i) {
            if ((s[i] - s[i - 1]) * (s[i + 1] - s[i]) < 0) {
                const t = start + i * 60e3;
                const sign = s[i] > s[i - 1] ? 1 : -1;
                const te = peak((ms) => sign * speed(ms), t - 60e3, t + 60e3);
                const [rate, bearing] = velocity(at(n, te), at(e, te));
                events.push(`${name};${iso(te)};M;${rate.toFixed(5)};${bearing.toFixed(2)}`);
            }
        }
    }
    return `${name}: ${north.attribution}, ${northId} and ${eastId}`;
}

mkdirSync(join(testdata, 'stations'), { recursive: true });
const sources = [
    rectilinear('charleston_stream', 'noaa/ACT6651', 5, 1, 300,
        'single-axis stream: positive rates set towards the flood direction (tag 13), negative towards the ebb direction (tag 14); mean -0.217 knot'),
    rotary('rotary_stream', 'noaa/ACT1616', 'noaa/BOS1110', 6, 300,
        'two-component stream; the rate turns four times in a semidiurnal cycle'),
];
writeFileSync(join(testdata, 'stream_velocities.csv'), velocities.join('\n') + '\n');
writeFileSync(join(testdata, 'stream_events.csv'), events.join('\n') + '\n');
console.log(sources.join('\n'));
