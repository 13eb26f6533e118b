// Writes libs/astro/testdata/year_events.csv: every sun and moon event of the whole years 2027 and 2031 at
// nine places, from an independent library, against which the astronomy tests check that no event is
// invented, missed or doubled. Run once by hand:
//
//   mkdir -p /tmp/astro-gen && cd /tmp/astro-gen && npm install astronomy-engine@2.1.19
//   NODE_PATH=/tmp/astro-gen/node_modules node tools/make_astro_year_table.mjs > libs/astro/testdata/year_events.csv
//
// The horizon conventions are the program's: the altitude is the geocentric, unrefracted altitude of the
// body's centre from its apparent right ascension and declination of date; the sun rises at -0.833 degree
// and twilights begin at -6 and -12 degrees; the moon rises at 0.7275 times its horizontal parallax at
// midnight UTC of the day less 0.5666667 degree. A transit is the upper meridian crossing. The library is used here only.

import { createRequire } from 'module';
const require = createRequire(import.meta.url);
const Astronomy = require('astronomy-engine');

const places = [
    ['n0', 0.0, 10.0],
    ['n45', 45.0, 10.0],
    ['n60', 60.0, 10.0],
    ['reykjavik', 64.15, -21.94],
    ['n70', 70.0, 10.0],
    ['n75', 75.0, 10.0],
    ['n80', 80.0, 10.0],
    ['n89_9', 89.9, 10.0],
    ['s17_dateline', -17.0, 180.0],
];
const years = [2027, 2031];

const START_NAUTICAL = 0, START_CIVIL = 1, SUN_RISE = 2, SOLAR_TRANSIT = 3, END_NAUTICAL = 4, END_CIVIL = 5,
      SUN_SET = 6, MOON_RISE = 7, LUNAR_TRANSIT = 8, MOON_SET = 9;

const DEG = 180 / Math.PI;
const STEP = 5 / 1440; // days between samples: no dip of the altitude is shorter than this

// Apparent geocentric right ascension (degrees) and declination of date, and distance in km.
function apparent(body, time) {
    const eqj = Astronomy.GeoVector(body, time, true);
    const eqd = Astronomy.RotateVector(Astronomy.Rotation_EQJ_EQD(time), eqj);
    const eq = Astronomy.EquatorFromVector(eqd);
    return { ra: eq.ra * 15, dec: eq.dec, km: eq.dist * Astronomy.KM_PER_AU };
}

function hourAngle(pos, time, lon) {
    const h = Astronomy.SiderealTime(time) * 15 + lon - pos.ra;
    return ((h % 360) + 540) % 360 - 180; // (-180, 180]
}

function altitude(pos, time, lat, lon) {
    const phi = lat / DEG, dec = pos.dec / DEG, h = hourAngle(pos, time, lon) / DEG;
    return Math.asin(Math.sin(phi) * Math.sin(dec) + Math.cos(phi) * Math.cos(dec) * Math.cos(h)) * DEG;
}

function moonStandardAltitude(km) {
    return 0.7275 * Math.asin(6378.14 / km) * DEG - 0.5666667;
}

// f(t) for a body and its threshold, and the hour angle, over a grid.
function sampler(body, lat, lon, threshold) {
    return (ut) => {
        const time = new Astronomy.AstroTime(ut);
        const pos = apparent(body, time);
        // The moon's standard altitude is one value a UTC day, from its distance at midnight.
        const h0 = threshold === null
            ? moonStandardAltitude(apparent(body, new Astronomy.AstroTime(Math.floor(ut - 0.5) + 0.5)).km)
            : threshold;
        return { f: altitude(pos, time, lat, lon) - h0, ha: hourAngle(pos, time, lon), alt: altitude(pos, time, lat, lon), h0 };
    };
}

function bisect(g, a, b, ga) {
    for (let i = 0; i < 60 && b - a > 1e-8; ++i) {
        const m = (a + b) / 2;
        const gm = g(m);
        if ((gm < 0) === (ga < 0)) { a = m; ga = gm; } else { b = m; }
    }
    return (a + b) / 2;
}

// Extreme of f in [a, b] by golden section; max when sign > 0.
function extreme(g, a, b, sign) {
    const r = (Math.sqrt(5) - 1) / 2;
    let c = b - r * (b - a), d = a + r * (b - a);
    let gc = sign * g(c), gd = sign * g(d);
    for (let i = 0; i < 50 && b - a > 1e-7; ++i) {
        if (gc > gd) { b = d; d = c; gd = gc; c = b - r * (b - a); gc = sign * g(c); }
        else { a = c; c = d; gc = gd; d = a + r * (b - a); gd = sign * g(d); }
    }
    return (a + b) / 2;
}

// Crossings of the threshold (rises and sets) in [from, to), each with its margin: how far the nearer of
// the two neighbouring culminations lies from the threshold, degrees (small for a grazing event).
function crossings(s, from, to) {
    const f = (ut) => s(ut).f;
    const t0 = from - 1, t1 = to + 1;
    const n = Math.ceil((t1 - t0) / STEP);
    const ts = [], fs = [];
    for (let i = 0; i <= n; ++i) { ts.push(t0 + i * STEP); fs.push(f(t0 + i * STEP)); }
    // Extremes, refined, in order.
    const ext = [{ t: ts[0], f: fs[0] }];
    for (let i = 1; i < n; ++i) {
        const up = fs[i] - fs[i - 1], down = fs[i + 1] - fs[i];
        if ((up > 0) !== (down > 0)) {
            const t = extreme(f, ts[i - 1], ts[i + 1], up > 0 ? 1 : -1);
            ext.push({ t, f: f(t) });
        }
    }
    ext.push({ t: ts[n], f: fs[n] });
    const found = [];
    for (let i = 1; i < ext.length; ++i) {
        const a = ext[i - 1], b = ext[i];
        if ((a.f < 0) === (b.f < 0))
            continue;
        const t = bisect(f, a.t, b.t, a.f);
        if (t < from || t >= to)
            continue;
        found.push({ t, rising: b.f > a.f, margin: Math.min(Math.abs(a.f), Math.abs(b.f)) });
    }
    return found;
}

// Upper meridian crossings in [from, to), each with the geocentric altitude of the body less the
// threshold at that instant.
function transits(s, from, to) {
    const ha = (ut) => s(ut).ha;
    const found = [];
    let prevT = from - 0.1, prev = ha(prevT);
    for (let t = prevT + STEP * 6; t < to + 0.1; t += STEP * 6) {
        const cur = ha(t);
        if (prev < 0 && cur >= 0 && cur - prev < 90) {
            const x = bisect(ha, prevT, t, prev);
            if (x >= from && x < to)
                found.push({ t: x, margin: s(x).f });
        }
        prevT = t;
        prev = cur;
    }
    return found;
}

const out = [];
out.push('# Sun and moon events of whole years from an independent library, for the astronomy tests.');
out.push('# Generated by tools/make_astro_year_table.mjs with astronomy-engine 2.1.19 (MIT licence, Copyright');
out.push('# Don Cross); the numbers are computed results, free to use. Times are UTC.');
out.push('#');
out.push('# P,name,latitude,longitude        a place; the years and events below belong to it');
out.push('# Y,year                           the events of the UTC year follow, in time order');
out.push('# type,seconds,margin              type as astro::CEvent::EType; seconds from the previous event (from');
out.push('#                                  the start of the year for the first); margin in degrees: for a');
out.push('#                                  rise, set or twilight how far the nearer culmination lies from the');
out.push('#                                  standard altitude, for a transit the altitude less the standard');
out.push('#                                  altitude (sun: -12). Left out for a rise, set or twilight when above');
out.push('#                                  2 degrees.');

for (const [name, lat, lon] of places) {
    out.push(`P,${name},${lat},${lon}`);
    for (const year of years) {
        const from = Astronomy.MakeTime(new Date(Date.UTC(year, 0, 1))).ut;
        const to = Astronomy.MakeTime(new Date(Date.UTC(year + 1, 0, 1))).ut;
        const events = [];
        const add = (list, type, typeDown) => {
            for (const e of list)
                events.push({ t: e.t, type: e.rising === false ? typeDown : type, margin: e.margin });
        };
        const sun = (h) => sampler(Astronomy.Body.Sun, lat, lon, h);
        add(crossings(sun(-0.833), from, to), SUN_RISE, SUN_SET);
        add(crossings(sun(-6), from, to), START_CIVIL, END_CIVIL);
        add(crossings(sun(-12), from, to), START_NAUTICAL, END_NAUTICAL);
        add(transits(sun(-12), from, to), SOLAR_TRANSIT);
        const moon = sampler(Astronomy.Body.Moon, lat, lon, null);
        add(crossings(moon, from, to), MOON_RISE, MOON_SET);
        add(transits(moon, from, to), LUNAR_TRANSIT);
        events.sort((a, b) => a.t - b.t || a.type - b.type);
        out.push(`Y,${year}`);
        let last = 0; // whole seconds from the start of the year
        for (const e of events) {
            const transit = e.type === SOLAR_TRANSIT || e.type === LUNAR_TRANSIT;
            const seconds = Math.round((e.t - from) * 86400);
            const margin = transit ? `,${e.margin.toFixed(2)}` : e.margin > 2 ? '' : `,${e.margin.toFixed(3)}`;
            out.push(`${e.type},${seconds - last}${margin}`);
            last = seconds;
        }
    }
}

console.log(out.join('\n'));
