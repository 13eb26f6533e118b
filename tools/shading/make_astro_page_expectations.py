#!/usr/bin/python3
"""Writes app/doc/widgets/testdata/astro_events.csv: what the sun and moon page shows, from PyEphem
(Debian python3-ephem), at three places (one southern, one at 64 degrees north) over two months: the
sun's and moon's rises, sets and transits and the twilights, the principal phases of the moon, and at
every UTC noon the moon's illuminated fraction and the position angle of its bright limb. The page's
tests read the file; run this again only to renew it.

Rows: E;place;type;time       an event of the page's types (0-9)
      P;type;time             a phase (0 new, 1 first quarter, 2 full, 3 last quarter)
      I;time;fraction;chi     the moon at the instant (chi in degrees from north through east)
Times UTC, "YYYY-MM-DD HH:MM:SS".
"""

import datetime as dt
import math
import pathlib
import signal

import ephem

PLACES = [
    ("Dover", 51.114, 1.322),
    ("Hobart", -42.883, 147.333),
    ("Nuuk", 64.175, -51.735),
]
START = "2025-03-01 00:00:00"
DAYS = 61
FMT = "%Y-%m-%d %H:%M:%S"
# (body, horizon, use_center, rising type, setting type); the moon's horizon with its upper limb and
# topocentric place is the -34' that the page's geocentric standard altitude stands for.
CROSSINGS = [
    ("sun", "-12", True, 0, 4),
    ("sun", "-6", True, 1, 5),
    ("sun", "-0:50", True, 2, 6),
    ("moon", "-0:34", False, 7, 9),
]


def body(name):
    return ephem.Sun() if name == "sun" else ephem.Moon()


def observer(lat, lon, horizon, date):
    o = ephem.Observer()
    o.lat, o.lon = str(lat), str(lon)
    o.pressure = 0
    o.elevation = 0
    o.horizon = horizon
    o.date = date
    return o


def events(lat, lon):
    begin = ephem.Date(START)
    end = ephem.Date(begin + DAYS)
    found = []
    for name, horizon, center, rising, setting in CROSSINGS:
        for method, kind in (("next_rising", rising), ("next_setting", setting)):
            # Day by day, so that a search near the polar limit cannot run away.
            for day in range(DAYS):
                o = observer(lat, lon, horizon, ephem.Date(begin + day))
                # PyEphem's search for the moon near the polar limit can fail to end: such a day is left out.
                signal.alarm(3)
                try:
                    t = getattr(o, method)(body(name), use_center=center)
                except (ephem.AlwaysUpError, ephem.NeverUpError, TimeoutError):
                    continue
                finally:
                    signal.alarm(0)
                if t < begin + day + 1 and not any(k == kind and abs(t - u) < ephem.minute for u, k in found):
                    found.append((t, kind))
    for name, kind in (("sun", 3), ("moon", 8)):
        o = observer(lat, lon, "0", begin)
        while True:
            t = o.next_transit(body(name))
            if t >= end:
                break
            found.append((t, kind))
            o.date = ephem.Date(t + ephem.minute)
    return sorted(found)


def phases():
    begin = ephem.Date(START)
    end = ephem.Date(begin + DAYS)
    found = []
    for method, kind in (("next_new_moon", 0), ("next_first_quarter_moon", 1), ("next_full_moon", 2),
                         ("next_last_quarter_moon", 3)):
        t = begin
        while True:
            t = getattr(ephem, method)(t)
            if t >= end:
                break
            found.append((t, kind))
            t = ephem.Date(t + ephem.minute)
    return sorted(found)


def illumination(date):
    """Geocentric fraction and bright-limb position angle from the apparent places of sun and moon."""
    sun, moon = ephem.Sun(date), ephem.Moon(date)
    a0, d0, a, d = float(sun.g_ra), float(sun.g_dec), float(moon.g_ra), float(moon.g_dec)
    chi = math.degrees(math.atan2(math.cos(d0) * math.sin(a0 - a),
                                  math.sin(d0) * math.cos(d) - math.cos(d0) * math.sin(d) * math.cos(a0 - a)))
    return moon.moon_phase, chi % 360


def text(t):
    return ephem.Date(t).datetime().replace(microsecond=0).strftime(FMT) if not isinstance(t, str) else t


def on_alarm(signum, frame):
    raise TimeoutError()


def main():
    signal.signal(signal.SIGALRM, on_alarm)
    root = pathlib.Path(__file__).resolve().parents[2]
    out = root / "app/doc/widgets/testdata/astro_events.csv"
    lines = ["# E;place;type;time | P;type;time | I;time;fraction;chi (UTC)"]
    for place, lat, lon in PLACES:
        lines.append("L;%s;%.3f;%.3f" % (place, lat, lon))
        for t, kind in events(lat, lon):
            lines.append("E;%s;%d;%s" % (place, kind, text(round_second(t))))
    for t, kind in phases():
        lines.append("P;%d;%s" % (kind, text(round_second(t))))
    start = dt.datetime.strptime(START, FMT)
    for day in range(DAYS):
        when = start + dt.timedelta(days=day, hours=12)
        fraction, chi = illumination(ephem.Date(when))
        lines.append("I;%s;%.5f;%.2f" % (when.strftime(FMT), fraction, chi))
    out.write_text("\n".join(lines) + "\n")


def round_second(t):
    return ephem.Date(round(float(t) * 86400) / 86400.0)


if __name__ == "__main__":
    main()
