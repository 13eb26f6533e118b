#!/usr/bin/python3
"""Writes app/doc/widgets/testdata/sun_crossings.csv: the instants at which the sun's centre crosses
-12, -6 and -0.833 degrees of altitude (no refraction: the -0.833 already allows for it) at three
ports, over seven days from midnight UTC at midsummer and midwinter, from PyEphem (Debian
python3-ephem). The tide graph's shading tests read the file; run this again only to renew it.

Rows: name;latitude;longitude;start;kind;time   (times UTC, "YYYY-MM-DD HH:MM:SS")
kind: 0, 1, 2 rising through -12, -6, -0.833; 4, 5, 6 setting through them.
"""

import datetime as dt
import pathlib
import sys

import ephem

PORTS = [
    ("Bergen", 60.398, 5.320),
    ("Bar Harbor", 44.392, -68.205),
    ("Sydney", -33.855, 151.226),
]
STARTS = ["2025-06-21 00:00:00", "2025-12-21 00:00:00"]
DAYS = 7
THRESHOLDS = [(-12.0, 0, 4), (-6.0, 1, 5), (-0.833, 2, 6)]
FMT = "%Y-%m-%d %H:%M:%S"


def crossings(lat, lon, start):
    """(time, kind) of every crossing within the days after start, in time order."""
    begin = ephem.Date(start)
    end = ephem.Date(begin + DAYS)
    found = []
    for altitude, rising_kind, setting_kind in THRESHOLDS:
        for method, kind in (("next_rising", rising_kind), ("next_setting", setting_kind)):
            observer = ephem.Observer()
            observer.lat, observer.lon = str(lat), str(lon)
            observer.pressure = 0
            observer.horizon = str(altitude)
            observer.date = begin
            while True:
                try:
                    t = getattr(observer, method)(ephem.Sun(), use_center=True)
                except (ephem.AlwaysUpError, ephem.NeverUpError):
                    # No crossing today: look again a day later.
                    observer.date = ephem.Date(observer.date + 1)
                    if observer.date >= end:
                        break
                    continue
                if t >= end:
                    break
                found.append((t, kind))
                observer.date = ephem.Date(t + ephem.minute)
    return sorted(found)


def main():
    root = pathlib.Path(__file__).resolve().parents[2]
    out = root / "app/doc/widgets/testdata/sun_crossings.csv"
    out.parent.mkdir(parents=True, exist_ok=True)
    lines = ["# name;latitude;longitude;start (UTC);kind;time (UTC)"]
    for name, lat, lon in PORTS:
        for start in STARTS:
            for t, kind in crossings(lat, lon, start):
                when = ephem.Date(t).datetime().replace(microsecond=0)
                lines.append(f"{name};{lat};{lon};{start};{kind};{when.strftime(FMT)}")
    out.write_text("\n".join(lines) + "\n")
    print(f"{len(lines) - 1} rows to {out}", file=sys.stderr)


if __name__ == "__main__":
    main()
