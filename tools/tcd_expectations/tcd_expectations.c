/* Writes the expected constituent speeds, equilibrium arguments (V0+u) and node factors that the server's
 * constituent table is checked against. Reads the harmonics file of Debian's xtide-data package through
 * libtcd, an independent source; neither is part of the product. Built and run by generate.sh, never by
 * the project's build. */
#include <tcd.h>

#include <stdio.h>
#include <string.h>

/* Row name in the server's table, then the name in the harmonics file where it differs. */
static const char* const kNames[][2] = {
    {"Sa", "SA"},     {"Ssa", "SSA"},     {"Mm", "MM"},         {"Msf", "MSF"},     {"Mf", "MF"},
    {"2Q1", "2Q1"},   {"sig1", "SIG1"},   {"Q1", "Q1"},         {"rho1", "RHO1"},   {"O1", "O1"},
    {"MP1", "MP1"},   {"NO1", "NO1"},     {"M1", "M1C"},        {"chi1", "CHI1"},   {"pi1", "PI1"},
    {"P1", "P1"},     {"S1", "S1"},       {"K1", "K1"},         {"psi1", "PSI1"},   {"phi1", "PHI1"},
    {"th1", "THE1"},  {"J1", "J1"},       {"2PO1", "2PO1"},     {"SO1", "SO1"},     {"OO1", "OO1"},
    {"KQ1", "KQ1"},   {"OQ2", "OQ2-HORN"}, {"MNS2", "MNS2"},    {"2MS2K2", "2MS2K2"}, {"2MK2", "2MK2"},
    {"2N2", "2N2"},   {"mu2", "MU2"},     {"N2", "N2"},         {"nu2", "NU2"},     {"MSK2", "MSK2"},
    {"MPS2", "MPS2"}, {"M2", "M2"},       {"MSP2", "MSP2"},     {"MKS2", "MKS2"},   {"M2(KS)2", "M2(KS)2"},
    {"lam2", "LDA2"}, {"L2", "L2"},       {"T2", "T2"},         {"S2", "S2"},       {"R2", "R2"},
    {"K2", "K2"},     {"MSN2", "MSN2"},   {"KJ2", "KJ2"},       {"2KM(SN)2", "2KM(SN)2"}, {"2SM2", "2SM2"},
    {"SKM2", "SKM2"}, {"MO3", "MO3"},     {"2MP3", "2MP3"},     {"M3", "M3"},       {"SO3", "SO3"},
    {"MK3", "MK3"},   {"SK3", "SK3"},     {"4MS4", "4MS4"},     {"2MNS4", "2MNS4"}, {"3MS4", "3MS4"},
    {"MN4", "MN4"},   {"2MSK4", "2MSK4"}, {"M4", "M4"},         {"SN4", "SN4"},     {"3MN4", "3MN4"},
    {"MS4", "MS4"},   {"MK4", "MK4"},     {"2MSN4", "2MSN4"},   {"S4", "S4"},       {"SK4", "SK4"},
    {"MNO5", "MNO5"}, {"3MK5", "3MK5"},   {"3MO5", "3MO5"},     {"2MN6", "2MN6"},   {"M6", "M6"},
    {"MSN6", "MSN6"}, {"4MS6", "4MS6"},   {"2MS6", "2MS6"},     {"2MK6", "2MK6"},   {"2SM6", "2SM6"},
    {"MSK6", "MSK6"}, {"3MSK6", "3MSK6"}, {"S6", "S6"},         {"2MNO7", "2MNO7"}, {"2MSO7", "2MSO7"},
    {"M8", "M8"},     {"3MN8", "3MN8"},   {"2MSN8", "2MSN8"},   {"2MNK8", "2MNK8"}, {"3MS8", "3MS8"},
    {"3MK8", "3MK8"}, {"2MSK8", "2MSK8"}, {"3MNK9", "3MNK9"},   {"4MK9", "4MK9"},   {"3MSK9", "3MSK9"},
    {"4MN10", "4MN10"}, {"M10", "M10"},   {"3M2S10", "3M2S10"}, {"4MSK11", "4MSK11"}, {"M12", "M12"},
    {"5MS12", "5MS12"}, {"4M2S12", "4M2S12"},
};

/* Every fifth year from 1990 to 2040, eleven rows for each constituent. Each year must lie within
   the span of years the harmonics file covers, since it is turned into an index below. */
static const int kYears[] = {1990, 1995, 2000, 2005, 2010, 2015, 2020, 2025, 2030, 2035, 2040};

/* Prints a heading and then one line for each pair of constituent and year, with the constituents
   in table order and the years ascending within each. Rows go to standard output and errors to
   standard error, so the output can be redirected to a file. */
int main(int argc, char** argv)
{
    const char* path = argc > 1 ? argv[1] : "/usr/share/xtide/harmonics-dwf-20191229-free.tcd";
    /* The cast drops const only because libtcd declares its parameter as a plain character
       pointer. */
    if (!open_tide_db((NV_CHAR*)path))
    {
        fprintf(stderr, "cannot open %s\n", path);
        return 1;
    }
    /* The header is needed for start_year, the first year of the file's yearly tables. */
    const DB_HEADER_PUBLIC db = get_tide_db_header();
    printf("# row name;year;speed (degrees per hour);V0+u at 1 January 00:00 UTC, Greenwich (degrees);"
           "node factor f at mid-year\n");
    for (size_t i = 0; i < sizeof kNames / sizeof kNames[0]; ++i)
    {
        /* The lookup uses the second name of the pair and the output the first: "lam2" is searched
           for as "LDA2" but printed as "lam2". */
        const NV_INT32 num = find_constituent((NV_CHAR*)kNames[i][1]);
        /* One missing name ends the run with status 1. Rows printed before it are already on
           standard output, so a caller must look at the exit status before keeping the result. */
        if (num < 0)
        {
            fprintf(stderr, "no constituent %s\n", kNames[i][1]);
            return 1;
        }
        for (size_t y = 0; y < sizeof kYears / sizeof kYears[0]; ++y)
        {
            /* The yearly tables are indexed from the file's first year: if that were 1970, the
               year 1990 would be index 20. */
            const NV_INT32 index = kYears[y] - db.start_year;
            /* The speed does not depend on the year and repeats on each of a constituent's rows;
               only the equilibrium argument and the node factor change with the index. */
            printf("%s;%d;%.7f;%.2f;%.4f\n", kNames[i][0], kYears[y], get_speed(num), get_equilibrium(num, index),
                   get_node_factor(num, index));
        }
    }
    close_tide_db();
    return 0;
}
