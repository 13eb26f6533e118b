/* Lists the M2 constant of every reference station of a harmonics file, with the fields that identify it,
 * for the sample data's cross-check of the NOAA constants. Reads Debian's xtide-data through libtcd, an
 * independent source; neither is part of the product. Built and run by build.sh only. */
#include <tcd.h>

#include <math.h>
#include <stdio.h>
#include <string.h>

int main(int argc, char** argv)
{
    const char* path = argc > 1 ? argv[1] : "/usr/share/xtide/harmonics-dwf-20191229-free.tcd";
    if (!open_tide_db((NV_CHAR*)path))
    {
        fprintf(stderr, "cannot open %s\n", path);
        return 1;
    }
    const DB_HEADER_PUBLIC db = get_tide_db_header();
    const NV_INT32 m2 = find_constituent((NV_CHAR*)"M2");
    if (m2 < 0)
    {
        fprintf(stderr, "no M2 in %s\n", path);
        return 1;
    }
    /* Phases in the file are referred to the station's zone meridian (zone_offset, hours * 100 + minutes). */
    const double speed = get_speed(m2);
    printf("# station id;restriction;level units;zone offset (hhmm);M2 amplitude;M2 phase (zone);"
           "M2 phase (Greenwich);name\n");
    TIDE_RECORD record;
    for (NV_INT32 i = 0; i < (NV_INT32)db.number_of_records; ++i)
    {
        if (read_tide_record(i, &record) < 0 || record.header.record_type != 1)
            continue;
        const int hhmm = record.zone_offset;
        const double hours = (hhmm / 100) + (hhmm % 100) / 60.0;
        const double greenwich = fmod(fmod(record.epoch[m2] - speed * hours, 360.0) + 360.0, 360.0);
        printf("%s;%s;%s;%d;%.4f;%.2f;%.2f;%s\n", record.station_id, get_restriction(record.restriction),
               get_level_units(record.level_units), hhmm, record.amplitude[m2], record.epoch[m2], greenwich,
               record.header.name);
    }
    close_tide_db();
    return 0;
}
