#!/usr/bin/env python3
"""Writes libs/pvc/testdata/tz_expectations.csv: local times around the daylight-saving changes of a
northern zone, a southern zone and a zone without daylight saving, as the tz database (Python's zoneinfo)
gives them. The time-zone tests read the file; run this again only to widen or renew the table.

Rows:
  U,zone,utc,local,dst        the UTC instant reads as that local time, in daylight time or not
  L,zone,start_utc,local,utc  one local day after start_utc the local time is that clock time, which is
                              the UTC instant given (a repeated time reads as the earlier instant, a
                              skipped one with the offset in force before the change)
Times are "YYYY-MM-DD HH:MM:SS".
"""

import datetime as dt
import pathlib
import sys
from zoneinfo import ZoneInfo

ZONES = ["Europe/London", "Europe/Berlin", "Australia/Sydney", "Asia/Tokyo"]
YEARS = [2024, 2025, 2026]
UTC = dt.timezone.utc
FMT = "%Y-%m-%d %H:%M:%S"


def offset(zone, utc):
    return utc.astimezone(zone).utcoffset()


def transitions(zone, year):
    """UTC instants (to the second) at which the zone's offset changes within the year."""
    found = []
    t = dt.datetime(year, 1, 1, tzinfo=UTC)
    end = dt.datetime(year + 1, 1, 1, tzinfo=UTC)
    step = dt.timedelta(hours=1)
    while t < end:
        if offset(zone, t) != offset(zone, t + step):
            lo, hi = t, t + step  # offset(lo) is the old one, offset(hi) the new one
            while hi - lo > dt.timedelta(seconds=1):
                mid = lo + (hi - lo) / 2
                mid = mid.replace(microsecond=0)
                if offset(zone, mid) == offset(zone, lo):
                    lo = mid
                else:
                    hi = mid
            found.append(hi)
        t += step
    return found


def local_row(zone_name, zone, utc):
    local = utc.astimezone(zone)
    dst = 1 if local.dst() else 0
    return f"U,{zone_name},{utc.strftime(FMT)},{local.strftime(FMT)},{dst}"


def resolve(zone, wall):
    """A naive local wall time as UTC, fold 0."""
    return wall.replace(tzinfo=zone).astimezone(UTC)


def main():
    out = pathlib.Path(sys.argv[1]) if len(sys.argv) > 1 else (
        pathlib.Path(__file__).resolve().parent.parent / "libs/pvc/testdata/tz_expectations.csv")
    rows = []
    for name in ZONES:
        zone = ZoneInfo(name)
        for year in YEARS:
            for month in range(1, 13, 2):
                for hour, minute, second in [(12, 0, 0), (14, 59, 59), (15, 0, 1)]:
                    rows.append(local_row(name, zone, dt.datetime(year, month, 15, hour, minute, second, tzinfo=UTC)))
            for change in transitions(zone, year):
                for seconds in [-3601, -1, 1, 1799, 3599]:
                    rows.append(local_row(name, zone, change + dt.timedelta(seconds=seconds)))
                before = offset(zone, change - dt.timedelta(seconds=1))
                wall = (change + before).replace(tzinfo=None)  # the clock reading at which the change falls
                for minutes in [-90, -30, 0, 30, 60, 90]:
                    target = wall + dt.timedelta(minutes=minutes)
                    start = resolve(zone, target - dt.timedelta(days=1))
                    rows.append(f"L,{name},{start.strftime(FMT)},{target.strftime(FMT)},"
                                f"{resolve(zone, target).strftime(FMT)}")
    out.write_text("# Made by tools/make_tz_expectations.py from the tz database (Python zoneinfo);\n"
                   "# the tz database is in the public domain.\n"
                   + "\n".join(rows) + "\n")
    print(f"{len(rows)} rows written to {out}")


if __name__ == "__main__":
    main()
