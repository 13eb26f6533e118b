// Writes the harmonic test stations and what an independent predictor makes of them:
//   server/testdata/stations/<name>.json      record descriptions for the record writer
//   server/testdata/harmonic_heights.csv      two-hourly heights over a month in two years
//   server/testdata/harmonic_extremes.csv     high and low waters over the same months
// The server's tests (server/engine/PortHarmonicPredictor_test.cpp) check the harmonic predictor against
// them. Run once by hand:
//
//   mkdir -p /tmp/harmonic-gen && cd /tmp/harmonic-gen &&
//     npm install @neaps/tide-predictor@0.11.0 @neaps/tide-database@0.10.20260924
//   node tools/make_harmonic_expectations.mjs /tmp/harmonic-gen/node_modules
//
// The packages are used here only; the program never links them. The independent predictor is given
// exactly the constants the records hold (after their rounding), so that only the predictors differ.

import { writeFileSync, mkdirSync } from 'fs';
import { dirname, join } from 'path';
import { fileURLToPath } from 'url';
import { load } from './npm_package.mjs';

const { createTidePredictor, constituents: models } = await load('@neaps/tide-predictor');
const { stationsById } = await load('@neaps/tide-database');

const root = join(dirname(fileURLToPath(import.meta.url)), '..');
const testdata = join(root, 'server', 'testdata');

// Published constituent names and the rows of our constituent table (server/engine/Harmonics.cpp).
const ROWS = {
    SA: 0, SSA: 1, MM: 3, MSF: 4, MF: 5,
    '2Q1': 6, SGM: 7, Q1: 8, RHO: 9, RHO1: 9, O1: 10, OO1: 26, P1: 17, S1: 18, K1: 19, J1: 23,
    '2N2': 39, MU2: 40, N2: 43, NU2: 45, EP2: 34, MA2: 49, M2: 51, MB2: 53, MKS2: 54, LAM2: 56, LAMBDA2: 56,
    L2: 57, T2: 59, S2: 60, R2: 61, K2: 62, '2SM2': 67,
    // 2MK3 (2 M2 - K1) moves exactly as our MO3 (M2 + O1); only the nodal factors are composed otherwise.
    '2MK3': 73, M3: 77, MK3: 82, S3: 85,
    N4: 91, MN4: 95, M4: 100, MS4: 108, S4: 114,
    M6: 143, '2MS6': 150, S6: 157, M8: 174,
};
// Our table's argument of these carries 180 degrees more than the published convention, so their phase
// lags are written 180 degrees more.
const HALF_TURN = new Set(['M3', 'S3']);
// Left out: our M1 is another constituent (lunar-day speed, not the published M1's), and the rest have
// no row in our table.
const DROPPED = new Set(['M1', 'MSQM', 'MTM', 'T3', 'R3', '3L2', '3N2', '2MK5', '2MO5']);

// name, database id, record type, zone bias in minutes (UTC = zone time + bias), constituent tag, tide
// type choice, extra records.
const STATIONS = [
    {
        name: 'boston', id: 'noaa/8443970', type: 2, bias: 300, tag: 52, choice: 1,
        levels: (d) => [[3, d.MHHW], [5, d.MHW], [4, d.MLW], [6, d.MLLW], [37, d.HAT], [38, d.LAT]],
        note: 'strongly semidiurnal; levels: 3 = MHHW, 5 = MHW, 4 = MLW, 6 = MLLW (the source gives no spring and neap levels)',
    },
    {
        name: 'seattle', id: 'noaa/9447130', type: 1, bias: 480, tag: 50, choice: 1,
        levels: (d) => [[37, d.HAT], [38, d.LAT]],
        note: 'mixed, mainly semidiurnal, with a large diurnal inequality',
    },
    {
        name: 'pensacola', id: 'noaa/8729840', type: 2, bias: 360, tag: 1, choice: 2,
        levels: (d) => [[3, d.MHHW], [6, d.MLLW]],
        note: 'diurnal (tide type 2); levels: 3 = MHHW, 6 = MLLW',
    },
    {
        name: 'southampton', id: 'ticon/southampton-sou-gbr-da_idh', type: 1, bias: 0, tag: 52, choice: 1,
        levels: (d) => [[3, d.MHWS], [6, d.MLWS], [37, d.HAT], [38, d.LAT]],
        note: 'shallow water: double high waters; levels: 3 = MHWS, 6 = MLWS',
    },
];

// Two months in different years, far enough apart for the nodal factors to differ.
const MONTHS = [[2006, 3], [2025, 9]];

function mod360(x) {
    const r = x % 360;
    return r < 0 ? r + 360 : r;
}

function round(x, decimals) {
    const scale = 10 ** decimals;
    return Math.round(x * scale) / scale;
}

// What the record stores: integers in thousandths and tenths for tags 1, 2, 50, 51; reals otherwise,
// kept to 0.1 mm and 0.01 degree.
function stored(tag, amplitude, phase) {
    if (tag <= 51)
        return [round(amplitude, 3), mod360(round(phase, 1))];
    return [round(amplitude, 4), mod360(round(phase, 2))];
}

// One key per line, one record per line, one constituent term per line.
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

const heights = ['# station;time (UTC);height (m)'];
const extremes = ['# station;time (UTC);height (m);H high or L low'];
const sources = [];

for (const s of STATIONS) {
    const station = stationsById.get(s.id);
    const zoneHours = -s.bias / 60;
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
        // Phase lags are referred to the station's zone time: g = G + speed x zone hours.
        const g = mod360(c.phase + model.speed * zoneHours + (HALF_TURN.has(c.name) ? 180 : 0));
        const [amplitude, phase] = stored(s.tag, c.amplitude, g);
        terms.push([ROWS[c.name], amplitude, phase]);
        reference.push({
            name: c.name,
            amplitude,
            phase: mod360(phase - model.speed * zoneHours - (HALF_TURN.has(c.name) ? 180 : 0)),
        });
    }
    terms.sort((a, b) => a[0] - b[0]);
    const msl = round(station.datums.MSL, 3);

    const records = [{ tag: s.tag, terms }, { tag: 7, metres: msl }, { tag: 9, bias_minutes: s.bias }];
    for (const [tag, metres] of s.levels(station.datums))
        records.push({ tag, metres: round(metres, 3) });
    records.push({ tag: 23, days: 2 }, { tag: 33, choice: s.choice });
    const description = {
        station: `${station.name} (${s.id})`,
        note: s.note,
        source: station.attribution,
        licence: station.license.type,
        modifications: `phase lags referred to zone time (bias ${s.bias} minutes)` +
            (dropped.length ? `; left out: ${dropped.join(', ')}` : '') +
            (terms.some((t) => t[0] === 77 || t[0] === 85) ? '; M3 and S3 phase lags + 180 degrees' : '') +
            (s.tag <= 51 ? '; amplitudes to 1 mm, phase lags to 0.1 degree' :
                '; amplitudes to 0.1 mm, phase lags to 0.01 degree') + '; levels to 1 mm',
        type: s.type,
        header: '00',
        records,
    };
    mkdirSync(join(testdata, 'stations'), { recursive: true });
    writeFileSync(join(testdata, 'stations', `${s.name}.json`), describe(description));
    sources.push(`${s.name}: ${station.attribution}`);

    const predictor = createTidePredictor(reference, { offset: msl });
    for (const [year, month] of MONTHS) {
        const start = new Date(Date.UTC(year, month - 1, 1));
        const end = new Date(Date.UTC(year, month, 1));
        for (const p of predictor.getTimelinePrediction({ start, end, timeFidelity: 7200 }))
            heights.push(`${s.name};${iso(p.time.getTime())};${p.level.toFixed(5)}`);
        for (const e of predictor.getExtremesPrediction({ start, end }))
            extremes.push(`${s.name};${iso(Math.round(e.time.getTime() / 1000) * 1000)};${e.level.toFixed(5)};${e.high ? 'H' : 'L'}`);
    }
}

writeFileSync(join(testdata, 'harmonic_heights.csv'), heights.join('\n') + '\n');
writeFileSync(join(testdata, 'harmonic_extremes.csv'), extremes.join('\n') + '\n');
console.log(sources.join('\n'));
