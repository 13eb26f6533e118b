// Chooses the stations of the bundled sample data and writes tools/sampledata/stations.json, the input of
// zv-sample-builder. Run by build.sh:
//
//   node tools/sampledata/select_stations.mjs NODE_MODULES [TCD_M2_CSV [TCD_FULL_JSONL]]
//
// NODE_MODULES holds @neaps/tide-database 0.10.20260924 and @neaps/tide-predictor 0.11.0; TCD_M2_CSV is
// the M2 list that tcd_m2 makes from Debian's xtide-data (the NOAA cross-check; left out without it);
// TCD_FULL_JSONL its full list (tcd_m2 --full), from which NOAA ports the database lacks are taken.
// The choice is deterministic: candidates are sorted by source id and taken at even steps up to a count
// per area. Every station left out for bad data is named in the log with its reason.
//
// Only name, position, zone, region and country, constituents, datums, offsets and current axes of the
// database are used (not its OpenStreetMap-derived context). Stations under a non-commercial licence
// are never taken. Names are corrected and regions given by names.json and regions.json; stations of
// one place from several sources become one, of the better source.

import { readFileSync, writeFileSync } from 'fs';
import { dirname, join } from 'path';
import { fileURLToPath } from 'url';
import { load } from '../npm_package.mjs';

const { createTidePredictor } = await load('@neaps/tide-predictor');
const { stationsById } = await load('@neaps/tide-database');
const here = dirname(fileURLToPath(import.meta.url));
const NAMES = JSON.parse(readFileSync(join(here, 'names.json'), 'utf8'));
const REGIONS = JSON.parse(readFileSync(join(here, 'regions.json'), 'utf8'));

// Published constituent names and the rows of our constituent table, as make_harmonic_expectations.mjs
// maps them; names are compared in upper case, with the spellings the database also uses.
const ROWS = {
    SA: 0, SSA: 1, MM: 3, MSF: 4, MF: 5,
    '2Q1': 6, SGM: 7, SIGMA1: 7, Q1: 8, RHO: 9, RHO1: 9, O1: 10, OO1: 26, P1: 17, S1: 18, K1: 19, J1: 23,
    '2N2': 39, MU2: 40, N2: 43, NU2: 45, EP2: 34, EPS2: 34, MA2: 49, M2: 51, MB2: 53, MKS2: 54, LAM2: 56,
    LAMBDA2: 56, L2: 57, T2: 59, S2: 60, R2: 61, K2: 62, '2SM2': 67,
    '2MK3': 73, M3: 77, MK3: 82, S3: 85,
    N4: 91, MN4: 95, M4: 100, MS4: 108, S4: 114,
    M6: 143, '2MS6': 150, S6: 157, M8: 174,
    // Further rows of our table under the names the harmonics literature gives them (our table's
    // arguments of these are checked against xtide-data's in server/testdata).
    MP1: 12, NO1: 13, CHI1: 15, PI1: 16, PSI1: 20, PHI1: 21, THETA1: 22, '2PO1': 24, SO1: 25, KQ1: 27,
    OQ2: 33, MNS2: 34, MSK2: 47, MSN2: 64, KJ2: 65, SKM2: 69,
    MO3: 73, '2MP3': 76, SO3: 80, SK3: 86,
    '3MS4': 92, SN4: 103, MK4: 110, SK4: 115,
    '2MN6': 138, MSN6: 145, '2MK6': 151, '2SM6': 155, MSK6: 156,
};
// Our table's argument of these carries 180 degrees more than the published convention.
const HALF_TURN = new Set(['M3', 'S3']);
// Constituents without a row may be left out while the root mean square of what they add stays below
// this (metres or knots; the checks allow 3 cm RMS in all); a station losing more is left out. Seasonal terms of a source's own
// definition (SA_KV) are weather, not tide, and do not count.
const LARGEST_DROPPED = 0.02;
const SEASONAL = new Set(['SA_KV']);

// Most stations per area and kind; areas 2 and 3 have few free stations.
const HARMONIC_CAP = { 1: 150, 2: 40, 3: 40, 4: 80, 5: 60, 6: 130, 7: 130, 15: 50 };
const SECONDARY_CAP = { 6: 60, 7: 80 };
const STREAM_CAP = { 6: 25, 7: 50 };
// Thirteen hourly rows about high water describe a semidiurnal stream only: both the stream and its
// reference port must be nearly free of diurnal inequality.
const STREAM_FORM = 0.25;
const STREAM_REACH_KM = 50;
// A check against the other NOAA source: M2 within 1 cm and 1 degree.
const CROSS_AMPLITUDE = 0.01;
const CROSS_PHASE = 1.0;
const FEET = 0.3048;

const log = [];
const leftOut = {};
function leave(station, reason) {
    log.push(`left out ${station.id}: ${reason}`);
    const key = reason.split(/[:(]| by /)[0].trim();
    leftOut[key] = (leftOut[key] || 0) + 1;
}

// The data areas by position (1 Europe and northern waters, 2 South Atlantic and southern Indian Ocean,
// 3 Red Sea, Gulf and northern Indian Ocean, 4 Singapore to Japan, 5 Australia and Borneo, 6 Pacific and
// the west coasts of the Americas, 7 east coast of North America and the Caribbean); 15 for Dutch and
// German stations, which area 1 holds as well.
function areasOf(s) {
    const lat = s.latitude, lon = s.longitude;
    if (s.country_code === 'NL' || s.country_code === 'DE')
        return [1, 15];
    if ((lat >= 30 || (lat >= 28 && lon < 30)) && lon >= -45 && lon < 45)
        return [1];
    if (lat >= 60 && lon >= 45 && lon < 100)
        return [1];
    if (lon >= 30 && lon < 100 && lat >= -10)
        return [3];
    const borneo = lat >= -4.5 && lat < 7.5 && lon >= 108.5 && lon < 119.5;
    if (borneo || (lon >= 95 && lon < 165 && lat < -5))
        return [5];
    if (lon >= 95 && lon < 150)
        return [4];
    if ((lat < -10 && lon >= -68 && lon < 95) || (lat < 28 && lon >= -30 && lon < 30) ||
        (lat < 5 && lon >= -60 && lon < -30))
        return [2];
    const pacificCentralAmerica = (lat < 17.5 && lon < -92) || (lat < 14.5 && lon < -83.5) || (lat < 8.9 && lon < -77);
    if (lon >= -100 && lon < -45 && lat >= 5 && !pacificCentralAmerica)
        return [7];
    return [6];
}

// Standard time of a zone in minutes east of UTC (the smaller of the January and July offsets), or null
// when the zone is unknown.
function standardOffset(zone) {
    try {
        const offsets = [Date.UTC(2025, 0, 15), Date.UTC(2025, 6, 15)].map((t) => {
            const text = new Intl.DateTimeFormat('en-GB', { timeZone: zone, timeZoneName: 'longOffset' })
                .formatToParts(new Date(t)).find((p) => p.type === 'timeZoneName').value;
            const m = /^GMT(?:([+-])(\d\d):(\d\d))?$/.exec(text);
            if (!m)
                throw new Error(text);
            return m[1] ? (m[1] === '-' ? -1 : 1) * (Number(m[2]) * 60 + Number(m[3])) : 0;
        });
        return Math.min(...offsets);
    } catch {
        return null;
    }
}

function km(a, b) {
    const r = Math.PI / 180;
    const h = Math.sin((b.latitude - a.latitude) * r / 2) ** 2 +
        Math.cos(a.latitude * r) * Math.cos(b.latitude * r) * Math.sin((b.longitude - a.longitude) * r / 2) ** 2;
    return 2 * 6371 * Math.asin(Math.min(1, Math.sqrt(h)));
}

function finite(...values) {
    return values.every((v) => typeof v === 'number' && Number.isFinite(v));
}

function round(x, decimals) {
    const scale = 10 ** decimals;
    return Math.round(x * scale) / scale;
}

const mod360 = (x) => ((x % 360) + 360) % 360;

function usable(s) {
    const l = s.license;
    return l && l.commercial_use === true && (l.type === 'public domain' || l.type === 'cc-by-4.0');
}

function sourceName(s) {
    if (s.id.startsWith('noaa/')) return 'NOAA';
    if (s.id.startsWith('ticon/')) return 'TICON-4';
    if (s.id.startsWith('kartverket/')) return 'Kartverket';
    return null;
}

// The constituents a record can hold, Greenwich phase lags; null (with the reason) when the station
// cannot be reproduced.
function constituents(s) {
    const kept = [];
    const dropped = [];
    let droppedAmplitude = 0;
    for (const c of s.harmonic_constituents || []) {
        if (!finite(c.amplitude, c.phase) || c.amplitude < 0)
            return { reason: `constant ${c.name} missing or not finite` };
        if (c.amplitude === 0)
            continue;
        const name = c.name.toUpperCase();
        if (!(name in ROWS)) {
            dropped.push(c.name);
            if (!SEASONAL.has(c.name))
                droppedAmplitude += c.amplitude * c.amplitude / 2;
            continue;
        }
        kept.push({ name: c.name, row: ROWS[name], amplitude: c.amplitude, phase: mod360(c.phase),
                    halfTurn: HALF_TURN.has(name) });
    }
    if (Math.sqrt(droppedAmplitude) > LARGEST_DROPPED)
        return { reason: `unknown constituents: ${dropped.join(' ')} (${Math.sqrt(droppedAmplitude).toFixed(3)} RMS)` };
    // One term per row: the database may spell a constituent twice.
    const rows = new Set();
    for (const c of kept) {
        if (rows.has(c.row))
            return { reason: `constituent ${c.name} given twice` };
        rows.add(c.row);
    }
    kept.sort((a, b) => a.row - b.row);
    return { kept, dropped };
}

function amplitudeOf(list, name) {
    return list.find((c) => c.name.toUpperCase() === name)?.amplitude ?? 0;
}

// Levels above chart datum: spring and neap levels from the source where it gives them, else from M2
// and S2 about mean sea level. TICON-4 stations are referred to LAT wherever the source gives it, whatever
// the database names as their chart datum, so that one source has one datum.
function levels(s, list, preferLat = false) {
    const d = s.datums || {};
    const datumName = preferLat && 'LAT' in d ? 'LAT' : s.chart_datum && s.chart_datum in d ? s.chart_datum : 'LAT' in d ? 'LAT' : null;
    if (!datumName)
        return { reason: 'no chart datum' };
    const cd = d[datumName];
    const msl = d.MSL - cd;
    if (!finite(cd, d.MSL) || !(msl > 0 && msl < 15))
        return { reason: `absurd datum (mean sea level ${d.MSL} above ${datumName} ${cd})` };
    const m2 = amplitudeOf(list, 'M2'), s2 = amplitudeOf(list, 'S2');
    const given = (key) => (finite(d[key]) ? d[key] - cd : null);
    const out = {
        datum: datumName,
        msl,
        mhws: given('MHWS') ?? msl + m2 + s2,
        mhwn: given('MHWN') ?? msl + m2 - s2,
        mlwn: given('MLWN') ?? msl - m2 + s2,
        mlws: given('MLWS') ?? msl - m2 - s2,
        hat: given('HAT'),
        lat: given('LAT'),
    };
    for (const key of ['mhws', 'mhwn', 'mlwn', 'mlws', 'hat', 'lat'])
        if (out[key] !== null && !(Math.abs(out[key]) < 30))
            return { reason: `absurd datum (${key} ${out[key]})` };
    if (!(out.mhws > out.mhwn && out.mhwn > out.mlwn && out.mlwn > out.mlws))
        return { reason: 'absurd datum (spring and neap levels out of order)' };
    for (const key of ['msl', 'mhws', 'mhwn', 'mlwn', 'mlws', 'hat', 'lat'])
        if (out[key] !== null)
            out[key] = round(out[key], 4);
    return out;
}

// Tide type 2 (diurnal) for a form factor above 3.
function tideType(list) {
    const f = (amplitudeOf(list, 'K1') + amplitudeOf(list, 'O1')) / (amplitudeOf(list, 'M2') + amplitudeOf(list, 'S2'));
    return { type: f > 3 ? 2 : 1, form: f };
}

// Days from new or full moon to springs, from the phase lags of S2 and M2 (the age of the tide).
function daysToSprings(list) {
    const m2 = list.find((c) => c.name.toUpperCase() === 'M2');
    const s2 = list.find((c) => c.name.toUpperCase() === 'S2');
    if (!m2 || !s2)
        return 2;
    const hours = mod360(s2.phase - m2.phase) / (30 - 28.9841042);
    return Math.round(hours / 24) % 15;
}

const RIVER = /\b(river|creek|canal|bayou|lock|dam|bridge|lake)\b/i;

// The NOAA cross-check list: station id -> M2 amplitude (m) and Greenwich phase lag.
const cross = new Map();
if (process.argv[3]) {
    for (const line of readFileSync(process.argv[3], 'utf8').split('\n')) {
        if (!line || line.startsWith('#'))
            continue;
        const f = line.split(';');
        const scale = f[2] === 'feet' ? FEET : f[2] === 'meters' ? 1 : null;
        if (scale !== null)
            cross.set(f[0], { amplitude: Number(f[4]) * scale, phase: Number(f[6]), restriction: f[1] });
    }
}

function crossCheck(s, list) {
    if (!s.id.startsWith('noaa/') || cross.size === 0)
        return null;
    const other = cross.get(s.source.id);
    if (!other)
        return null;
    const m2 = list.find((c) => c.name.toUpperCase() === 'M2');
    if (!m2)
        return null;
    const dA = Math.abs(m2.amplitude - other.amplitude);
    const dG = Math.abs(mod360(m2.phase - other.phase + 180) - 180);
    if (dA > CROSS_AMPLITUDE || dG > CROSS_PHASE)
        return `M2 differs from xtide-data by ${(dA * 100).toFixed(1)} cm and ${dG.toFixed(1)} degrees`;
    return null;
}

// The region a navigator knows a station by: its country, or the territory apart from it.
function regionOf(s) {
    const region = REGIONS.stations[s.id] ?? REGIONS.provinces[`${s.country_code}/${s.region}`] ??
        REGIONS.countries[s.country_code];
    if (!region)
        throw new Error(`${s.id}: no region for ${s.country_code} ${s.region}`);
    return region;
}

// Common fields of every chosen station.
function base(s, kind, areas) {
    const out = {
        source_id: s.id,
        source: sourceName(s),
        number: s.id.startsWith('ticon/') ? null : s.source.id,
        name: NAMES.names[s.id] ?? s.name,
        source_name: s.name,
        kind,
        areas,
        latitude: round(s.latitude, 6),
        longitude: round(s.longitude, 6),
        zone: s.timezone,
        zone_bias_minutes: -standardOffset(s.timezone),
        region: regionOf(s),
        licence: s.license.type,
    };
    if (s.license.type !== 'public domain')
        out.attribution = s.attribution;
    return out;
}

const all = [...stationsById.values()].filter((s) => sourceName(s)).sort((a, b) => (a.id < b.id ? -1 : a.id > b.id ? 1 : 0));

// 1. Harmonic ports that can be reproduced.
const harmonic = new Map();
for (const s of all) {
    if (s.kind !== 'tide' || s.type !== 'reference' || !usable(s) || !s.harmonic_constituents?.length)
        continue;
    if (RIVER.test(s.name) || (s.quality && s.quality.accepted === false))
        continue;
    const c = constituents(s);
    if (c.reason) { leave(s, c.reason); continue; }
    if (amplitudeOf(c.kept, 'M2') < 0.1)
        continue;
    if (!finite(s.latitude, s.longitude) || Math.abs(s.latitude) > 89)
        { leave(s, 'position not usable'); continue; }
    if (standardOffset(s.timezone) === null) { leave(s, `zone ${s.timezone} unknown`); continue; }
    let lv = levels(s, c.kept);
    if (lv.reason) { leave(s, lv.reason); continue; }
    if (s.id.startsWith('ticon/')) {
        const onLat = levels(s, c.kept, true);
        if (onLat.reason) console.error(`LAT ${s.id}: ${onLat.reason}`); else lv = onLat;
    }
    const differs = crossCheck(s, c.kept);
    if (differs) { leave(s, differs); continue; }
    const t = tideType(c.kept);
    harmonic.set(s.id, {
        station: s,
        areas: areasOf(s),
        form: t.form,
        record: {
            constituents: c.kept.map((k) => [k.row, round(k.amplitude, 5), round(k.phase, 3), k.name]),
            dropped: c.dropped,
            levels: lv,
            tide_type: t.type,
            days_to_springs: daysToSprings(c.kept),
        },
    });
}

// 2. Secondary ports: NOAA offsets to a harmonic candidate of the same area and standard time.
const secondary = [];
for (const s of all) {
    if (s.kind !== 'tide' || s.type !== 'subordinate' || !usable(s) || !s.offsets)
        continue;
    if (RIVER.test(s.name))
        continue;
    const o = s.offsets;
    const ref = harmonic.get(o.reference);
    if (!ref)
        continue;
    const areas = areasOf(s);
    if (areas[0] !== ref.areas[0])
        continue;
    if (standardOffset(s.timezone) === null) { leave(s, `zone ${s.timezone} unknown`); continue; }
    if (standardOffset(s.timezone) !== standardOffset(ref.station.timezone))
        { leave(s, 'standard time differs from its reference'); continue; }
    const type = o.height?.type;
    const values = [o.time?.high, o.time?.low, o.height?.high, o.height?.low];
    if (!finite(...values) || (type !== 'fixed' && type !== 'ratio'))
        { leave(s, 'offsets missing or not finite'); continue; }
    // What the records hold: minutes in 16 bits, and differences a tide can have.
    if (Math.abs(o.time.high) > 720 || Math.abs(o.time.low) > 720 ||
        (type === 'fixed' && (Math.abs(o.height.high) > 10 || Math.abs(o.height.low) > 10)) ||
        (type === 'ratio' && !(o.height.high > 0.05 && o.height.high < 5 && o.height.low > 0.05 && o.height.low < 5)))
        { leave(s, 'offset beyond what the records hold'); continue; }
    secondary.push({ station: s, areas, ref });
}

// Evenly spaced picks of at most n from a sorted list.
function spread(list, n) {
    if (list.length <= n)
        return list.slice();
    const out = [];
    for (let i = 0; i < n; ++i)
        out.push(list[Math.floor((i * list.length) / n)]);
    return out;
}

const chosenHarmonic = new Set();
const chosenSecondary = [];
for (const [area, cap] of Object.entries(SECONDARY_CAP)) {
    const picks = spread(secondary.filter((x) => x.areas[0] === Number(area)), cap);
    for (const p of picks) {
        chosenSecondary.push(p);
        chosenHarmonic.add(p.ref.station.id);
    }
}
for (const [area, cap] of Object.entries(HARMONIC_CAP)) {
    const a = Number(area);
    const inArea = [...harmonic.values()].filter((h) => h.areas.includes(a) && (a === 15 || !h.areas.includes(15)));
    const already = inArea.filter((h) => chosenHarmonic.has(h.station.id)).length;
    for (const h of spread(inArea.filter((x) => !chosenHarmonic.has(x.station.id)), Math.max(0, cap - already)))
        chosenHarmonic.add(h.station.id);
}
// One station per place: chosen ports and secondary ports of different sources (or originators) that
// have the same name after correction and lie within MERGE_KM of each other (the global compilation
// gives positions to a minute of arc), or that names.json pairs. A harmonic port is kept over a
// secondary one, a national authority's over the global compilation's (UHSLC); the kept one names the
// other in stations.csv.
const MERGE_KM = 8;
// TICON numbers follow the source ids of the stations chosen before merging, so that a merge does not
// renumber the stations after it.
const ticonNumbers = new Map([...chosenHarmonic].filter((id) => id.startsWith('ticon/')).sort()
    .map((id, i) => [id, `T${String(i + 1).padStart(4, '0')}`]));
const folded = (name) => name.normalize('NFD').replace(/[\u0300-\u036f]/g, '').replace(/ø/gi, 'o').replace(/æ/gi, 'ae')
    .toLowerCase().replace(/[^a-z0-9]/g, '');
const rank = (x) => (x.kind === 'harmonic' ? 4 : 0) + (/-uhslc_[a-z]+$/.test(x.station.id) ? 0 : 2);
const merged = new Map(); // kept source id -> the source ids merged into it
const dropped = new Set();
{
    const candidates = [
        ...[...chosenHarmonic].map((id) => ({ kind: 'harmonic', station: harmonic.get(id).station })),
        ...chosenSecondary.map((p) => ({ kind: 'secondary', station: p.station })),
    ];
    const pairs = [];
    for (let i = 0; i < candidates.length; ++i)
        for (let j = i + 1; j < candidates.length; ++j) {
            const a = candidates[i], b = candidates[j];
            if (a.station.id.split('/')[0] === 'noaa' && b.station.id.split('/')[0] === 'noaa')
                continue;
            if (folded(NAMES.names[a.station.id] ?? a.station.name) === folded(NAMES.names[b.station.id] ?? b.station.name) &&
                km(a.station, b.station) < MERGE_KM)
                pairs.push(rank(a) >= rank(b) ? [a, b] : [b, a]);
        }
    const byId = new Map(candidates.map((c) => [c.station.id, c]));
    for (const [keep, drop] of NAMES.same_place) {
        if (!byId.has(keep) || !byId.has(drop))
            throw new Error(`same place ${keep} ${drop}: not both chosen`);
        pairs.push([byId.get(keep), byId.get(drop)]);
    }
    for (const [keep, drop] of pairs) {
        if (dropped.has(keep.station.id) || dropped.has(drop.station.id))
            continue;
        dropped.add(drop.station.id);
        merged.set(keep.station.id, [...(merged.get(keep.station.id) || []), drop.station.id]);
        log.push(`merged ${drop.station.id} into ${keep.station.id}`);
    }
    // Stations whose source data contradict themselves (names.json says how).
    for (const [id, reason] of Object.entries(NAMES.left_out)) {
        if (!byId.has(id))
            throw new Error(`${id} left out but not chosen`);
        dropped.add(id);
        log.push(`left out ${id}: ${reason}`);
    }
    for (const id of dropped)
        chosenHarmonic.delete(id);
    for (let i = chosenSecondary.length - 1; i >= 0; --i)
        if (dropped.has(chosenSecondary[i].station.id))
            chosenSecondary.splice(i, 1);
}

// Area 15's stations are also area 1's.
const areaOneExtra = [...harmonic.values()].filter((h) => h.areas.includes(15) && chosenHarmonic.has(h.station.id));

// 3. Streams: NOAA current stations with constants near a chosen, semidiurnal harmonic port.
const KNOT = 1;
function predictorOf(list, offset) {
    return createTidePredictor(list.map((c) => ({ name: c.name, amplitude: c.amplitude, phase: c.phase })), { offset });
}

// The along-axis current in the 13 hours about the reference's high waters of a year whose range lies
// within a tenth of the mean spring (neap) range, averaged: the rows of a tidal diamond; null when a
// year holds too few such tides.
function diamond(stream, streamList, ref) {
    const refList = ref.record.constituents.map(([, amplitude, phase, name]) => ({ name, amplitude, phase }));
    const lv = ref.record.levels;
    const port = predictorOf(refList, lv.msl);
    const current = predictorOf(streamList, stream.current.mean_flow ?? 0);
    const start = new Date(Date.UTC(2025, 0, 1)), end = new Date(Date.UTC(2026, 0, 1));
    const extremes = port.getExtremesPrediction({ start, end });
    const ranges = [];
    for (let i = 1; i < extremes.length; ++i) {
        if (extremes[i].high && !extremes[i - 1].high)
            ranges.push({ time: extremes[i].time.getTime(), range: extremes[i].level - extremes[i - 1].level });
    }
    const mean = (target) => {
        const set = ranges.filter((r) => Math.abs(r.range - target) <= 0.1 * target);
        if (set.length < 5)
            return null;
        const rows = new Array(13).fill(0);
        for (const r of set)
            for (let k = 0; k < 13; ++k)
                rows[k] += current.getWaterLevelAtTime({ time: new Date(r.time + (k - 6) * 3600e3) }).level;
        return rows.map((v) => v / set.length);
    };
    const springs = mean(lv.mhws - lv.mlws);
    const neaps = mean(lv.mhwn - lv.mlwn);
    if (!springs || !neaps)
        return null;
    const flood = stream.current.flood_direction, ebb = stream.current.ebb_direction;
    // A row's bearing is the springs' set; at neaps a rate against it counts as slack.
    return {
        bearings: springs.map((v) => round(v >= 0 ? flood : ebb, 1)),
        springs: springs.map((v) => round(Math.abs(v) * KNOT, 1)),
        neaps: neaps.map((v, k) => round(Math.max(0, (springs[k] >= 0 ? 1 : -1) * v) * KNOT, 1)),
    };
}

const streams = [];
const chosenPorts = [...chosenHarmonic].map((id) => harmonic.get(id));
for (const s of all) {
    if (s.kind !== 'current' || s.type !== 'reference' || !usable(s) || !s.harmonic_constituents?.length || !s.current)
        continue;
    const areas = areasOf(s);
    if (!(areas[0] in STREAM_CAP))
        continue;
    const cur = s.current;
    if (!finite(cur.flood_direction, cur.ebb_direction, cur.mean_flow ?? 0))
        { leave(s, 'current axis missing or not finite'); continue; }
    const c = constituents(s);
    if (c.reason) { leave(s, c.reason); continue; }
    if (amplitudeOf(c.kept, 'M2') < 0.3 || tideType(c.kept).form > STREAM_FORM)
        continue;
    let ref = null, best = STREAM_REACH_KM;
    for (const p of chosenPorts) {
        if (p.areas[0] !== areas[0] || p.form > STREAM_FORM)
            continue;
        const d = km(s, p.station);
        if (d < best) { best = d; ref = p; }
    }
    if (!ref)
        continue;
    const rows = diamond(s, c.kept, ref);
    if (!rows) { leave(s, 'too few mean spring or neap tides at its reference'); continue; }
    streams.push({ station: s, areas, ref, list: c.kept, distance: best, rows });
}
const chosenStreams = [];
for (const [area, cap] of Object.entries(STREAM_CAP))
    chosenStreams.push(...spread(streams.filter((x) => x.areas[0] === Number(area)), cap));

// 4. NOAA ports of xtide-data that the database lacks (public domain there too), heights above MLLW.
const XTIDE_PORTS = 2;
const xtide = [];
if (process.argv[4]) {
    const known = new Set(all.filter((s) => s.id.startsWith('noaa/')).map((s) => s.source.id));
    const lines = readFileSync(process.argv[4], 'utf8').split('\n').filter((l) => l.trim());
    const records = lines.map((l) => JSON.parse(l)).sort((a, b) => (a.id < b.id ? -1 : a.id > b.id ? 1 : 0));
    for (const r of records) {
        if (xtide.length >= XTIDE_PORTS)
            break;
        if (known.has(r.id) || r.restriction !== 'Public domain' || r.country !== 'USA' || !/^\d{7}$/.test(r.id))
            continue;
        const s = {
            id: `xtide/${r.id}`, name: r.name.split(',')[0].trim(), latitude: r.latitude, longitude: r.longitude,
            timezone: r.zone.replace(/^:/, ''), harmonic_constituents: r.constituents.map(([name, amplitude, phase]) => ({ name, amplitude, phase })),
        };
        if (RIVER.test(r.name))
            continue;
        const c = constituents(s);
        if (c.reason) { leave(s, c.reason); continue; }
        if (amplitudeOf(c.kept, 'M2') < 0.1)
            continue;
        if (standardOffset(s.timezone) === null) { leave(s, `zone ${s.timezone} unknown`); continue; }
        if (r.datum !== 'Mean Lower Low Water' || !(r.datum_offset > 0 && r.datum_offset < 15))
            { leave(s, 'absurd datum'); continue; }
        const areas = areasOf(s);
        if (!(areas[0] in SECONDARY_CAP))
            continue;
        const m2 = amplitudeOf(c.kept, 'M2'), s2 = amplitudeOf(c.kept, 'S2'), msl = round(r.datum_offset, 4);
        const t = tideType(c.kept);
        xtide.push({
            source_id: s.id, source: 'NOAA (xtide-data)', number: r.id, name: s.name, source_name: s.name,
            kind: 'harmonic', areas,
            latitude: round(s.latitude, 6), longitude: round(s.longitude, 6), zone: s.timezone,
            zone_bias_minutes: -standardOffset(s.timezone),
            region: REGIONS.countries.US, licence: 'public domain',
            constituents: c.kept.map((k) => [k.row, round(k.amplitude, 5), round(k.phase, 3), k.name]),
            dropped: c.dropped,
            levels: { datum: 'MLLW', msl, mhws: round(msl + m2 + s2, 4), mhwn: round(msl + m2 - s2, 4),
                      mlwn: round(msl - m2 + s2, 4), mlws: round(msl - m2 - s2, 4), hat: null, lat: null },
            tide_type: t.type,
            days_to_springs: daysToSprings(c.kept),
        });
    }
}

// 5. The records' values, numbered.
const out = [];
const numbers = new Set();
function numberOf(entry) {
    if (merged.has(entry.source_id))
        entry.merged = merged.get(entry.source_id);
    if (!entry.number)
        entry.number = ticonNumbers.get(entry.source_id);
    if (/^NL/i.test(entry.number) || numbers.has(entry.number))
        throw new Error(`station number ${entry.number} not usable`);
    numbers.add(entry.number);
}
for (const id of [...chosenHarmonic].sort()) {
    const h = harmonic.get(id);
    const e = { ...base(h.station, 'harmonic', h.areas), ...h.record };
    numberOf(e);
    out.push(e);
}
for (const e of xtide) {
    numberOf(e);
    out.push(e);
}
for (const p of chosenSecondary.sort((a, b) => (a.station.id < b.station.id ? -1 : 1))) {
    const o = p.station.offsets;
    const e = {
        ...base(p.station, 'secondary', p.areas),
        reference: p.ref.station.id,
        offset_kind: o.height.type,
        time_minutes: [o.time.high, o.time.low],
        height: [round(o.height.high, 3), round(o.height.low, 3)],
    };
    numberOf(e);
    out.push(e);
}
for (const x of chosenStreams.sort((a, b) => (a.station.id < b.station.id ? -1 : 1))) {
    const e = {
        ...base(x.station, 'stream', x.areas),
        reference: x.ref.station.id,
        reference_km: round(x.distance, 1),
        flood_direction: x.station.current.flood_direction,
        ebb_direction: x.station.current.ebb_direction,
        mean_flow_knots: x.station.current.mean_flow ?? 0,
        constituents: x.list.map((k) => [k.row, round(k.amplitude, 5), round(k.phase, 3), k.name]),
        rows: x.rows,
        days_to_springs: x.ref.record.days_to_springs,
    };
    numberOf(e);
    out.push(e);
}

// Stations that keep one name must be told apart by their region (a port and a stream by their kind).
const shown = new Map();
for (const e of out) {
    const key = `${e.name}|${e.region}|${e.kind === 'stream'}`;
    if (shown.has(key))
        throw new Error(`${e.source_id} and ${shown.get(key)} show alike: ${e.name}, ${e.region}`);
    shown.set(key, e.source_id);
}
const outside = out.filter((e) => !(REGIONS.bounds[e.region] || []).some(
    ([s, w, n, ea]) => e.latitude >= s && e.latitude <= n && e.longitude >= w && e.longitude <= ea));
if (outside.length)
    throw new Error(outside.map((e) => `${e.source_id} at ${e.latitude} ${e.longitude} lies outside ${e.region}`).join('\n'));

const counts = {};
for (const e of out)
    for (const a of e.areas)
        counts[`${a} ${e.kind}`] = (counts[`${a} ${e.kind}`] || 0) + 1;
const result = {
    sources: {
        '@neaps/tide-database': '0.10.20260924',
        '@neaps/tide-predictor': '0.11.0',
        'xtide-data': process.argv[3] ? 'harmonics-dwf-20191229-free.tcd' : null,
    },
    left_out: leftOut,
    stations: out,
};
// One station per line keeps the file readable and its diffs small.
const lines = out.map((e) => '    ' + JSON.stringify(e));
const head = JSON.stringify({ sources: result.sources, left_out: leftOut }, null, 2).replace(/\n}$/, '');
writeFileSync(join(here, 'stations.json'), `${head},\n  "stations": [\n${lines.join(',\n')}\n  ]\n}\n`);
console.log(log.join('\n'));
console.log(`chosen: ${JSON.stringify(counts)}; area 1 also holds ${areaOneExtra.length} stations of area 15`);
