/* Lists the M2 constant of every reference station of a harmonics file, with the fields that identify it,
 * for the sample data's cross-check of the NOAA constants; with --full, every tide station's constants,
 * datum and zone as one JSON object a line, from which the sample data take a station the other source
 * lacks. Reads Debian's xtide-data through libtcd, an independent source; neither is part of the
 * product. Built and run by build.sh only. */
#include <tcd.h>

#include <math.h>
#include <stdio.h>
#include <string.h>

/* Names and texts of the file are plain ASCII without quotes or backslashes; anything else is dropped. */
static void PrintText(const char* text)
{
    putchar('"');
    for (; *text; ++text)
        if (*text >= 32 && *text < 127 && *text != '"' && *text != '\\')
            putchar(*text);
    putchar('"');
}

static int Full(const DB_HEADER_PUBLIC* db)
{
    TIDE_RECORD record;
    for (NV_INT32 i = 0; i < (NV_INT32)db->number_of_records; ++i)
    {
        if (read_tide_record(i, &record) < 0 || record.header.record_type != 1)
            continue;
        const char* units = get_level_units(record.level_units);
        if (strcmp(units, "feet") != 0 && strcmp(units, "meters") != 0)
            continue;
        const double scale = strcmp(units, "feet") == 0 ? 0.3048 : 1.0;
        const int hhmm = record.zone_offset;
        const double hours = (hhmm / 100) + (hhmm % 100) / 60.0;
        printf("{\"id\":");
        PrintText(record.station_id);
        printf(",\"name\":");
        PrintText(record.header.name);
        printf(",\"country\":");
        PrintText(get_country(record.country));
        printf(",\"restriction\":");
        PrintText(get_restriction(record.restriction));
        printf(",\"zone\":");
        PrintText(get_tzfile(record.header.tzfile));
        printf(",\"datum\":");
        PrintText(get_datum(record.datum));
        printf(",\"latitude\":%.6f,\"longitude\":%.6f,\"datum_offset\":%.4f,\"constituents\":[",
               record.header.latitude, record.header.longitude, record.datum_offset * scale);
        int first = 1;
        for (NV_INT32 c = 0; c < (NV_INT32)db->constituents; ++c)
        {
            if (record.amplitude[c] <= 0)
                continue;
            const double greenwich = fmod(fmod(record.epoch[c] - get_speed(c) * hours, 360.0) + 360.0, 360.0);
            printf("%s[", first ? "" : ",");
            PrintText(get_constituent(c));
            printf(",%.5f,%.3f]", record.amplitude[c] * scale, greenwich);
            first = 0;
        }
        printf("]}\n");
    }
    return 0;
}

int main(int argc, char** argv)
{
    const int full = argc > 1 && strcmp(argv[1], "--full") == 0;
    if (full)
    {
        --argc;
        ++argv;
    }
    const char* path = argc > 1 ? argv[1] : "/usr/share/xtide/harmonics-dwf-20191229-free.tcd";
    if (!open_tide_db((NV_CHAR*)path))
    {
        fprintf(stderr, "cannot open %s\n", path);
        return 1;
    }
    const DB_HEADER_PUBLIC db = get_tide_db_header();
    if (full)
    {
        const int status = Full(&db);
        close_tide_db();
        return status;
    }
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
