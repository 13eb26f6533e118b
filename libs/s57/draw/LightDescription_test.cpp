// Light descriptions as a chart prints them, and the light's colour.
#include "s57/draw/LightDescription.h"

#include "pvc/DateTimeSpan.h"
#include "s57/ColourTokens.h"
#include "s57/ListValue.h"

#include <gtest/gtest.h>

#include <limits>

namespace
{
using s57::CListValue;

struct SLight
{
    const char* category = "";
    int character = 0;
    const char* groups = "";
    const char* colour = "";
    double seconds = 0;
    double height = 0;
    double range = 0;
    const char* status = "";
    int heightUnit = 12;
    int rangeUnit = 12;
    const char* expected = "";
};

QString Describe(const SLight& l)
{
    return s57::GetLightDescription(CListValue(QString::fromLatin1(l.category)), l.character,
                                    QString::fromLatin1(l.groups), CListValue(QString::fromLatin1(l.colour)),
                                    pvc::CDateTimeSpan::FromDays(l.seconds / 86400.0), l.height, l.range,
                                    CListValue(QString::fromLatin1(l.status)), l.heightUnit, l.rangeUnit);
}

TEST(LightDescription, ChartAbbreviations)
{
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    constexpr double inf = std::numeric_limits<double>::infinity();
    const SLight cases[] = {
        {"", 2, "(3)", "1", 10, 12, 27780, "", 12, 12, "Fl(3) W 10s 12m 15M"},
        {"", 8, "(2+1)", "1,3,4", 12, 0, 0, "", 12, 12, "Oc(2+1) WRG 12s"},
        {"", 25, "(6)", "", 15, 0, 0, "", 12, 12, "Q(6)+LFl 15s"},
        {"", 7, "", "3", 4, 0, 0, "", 12, 12, "Iso R 4s"},
        // Composite characters put each group beside its half; a second group of one flash is dropped.
        {"", 14, "(2)(1)", "", 0, 0, 0, "", 12, 12, "Fl(2)+LFl"},
        {"", 14, "(2)(3)", "", 0, 0, 0, "", 12, 12, "Fl(2)+LFl(3)"},
        {"", 14, "()(3)", "", 0, 0, 0, "", 12, 12, "Fl+LFl(3)"},
        {"", 14, "", "", 0, 0, 0, "", 12, 12, "Fl+LFl"},
        // A single flash or an empty group adds nothing; a rest after the last ")" is a group.
        {"", 2, "(1)", "", 0, 0, 0, "", 12, 12, "Fl"},
        {"", 2, "()", "", 0, 0, 0, "", 12, 12, "Fl"},
        {"", 2, "(2)(1)", "", 0, 0, 0, "", 12, 12, "Fl(2)(1)"},
        {"", 12, "(U)x", "", 0, 0, 0, "", 12, 12, "Mo(U)x"},
        // The last category decides.
        {"1,5", 1, "", "", 0, 0, 0, "", 12, 12, "Aero F"},
        {"5,1", 1, "", "", 0, 0, 0, "", 12, 12, "Dir F"},
        {"7", 0, "", "", 0, 0, 0, "", 12, 12, "Fog Det Lt"},
        {"4", 99, "", "", 0, 0, 0, "", 12, 12, ""},
        // A colour without a letter leaves its blank where the colours stand.
        {"", 2, "", "2", 10, 0, 0, "", 12, 12, "Fl  10s"},
        {"", 2, "", "5,6,10,12", 0, 0, 0, "", 12, 12, "Fl BuYVi"},
        // Periods, heights and ranges keep at most one decimal.
        {"", 2, "", "", 2.5, 0, 0, "", 12, 12, "Fl 2.5s"},
        {"", 2, "", "", 10.04, 0, 0, "", 12, 12, "Fl 10s"},
        {"", 2, "", "", 0, 12.34, 9260, "", 12, 12, "Fl 12.3m 5M"},
        {"", 2, "", "", 0, 0, 2000, "", 12, 12, "Fl 1.1M"},
        // Other units: whole feet, converted metres and miles.
        {"", 2, "", "", 0, 12, 0, "", 7, 12, "Fl 39ft"},
        {"", 2, "", "", 0, 12, 27780, "", 5, 0, "Fl 12m 27.8km"},
        {"", 2, "", "", 0, 0, 1852, "", 12, 2, "Fl 1.2mile"},
        // Status texts, one per value.
        {"", 2, "", "1", 0, 0, 0, "2,17", 12, 12, "Fl W (occas) (U)"},
        {"", 2, "", "", 0, 0, 0, "7,8,11", 12, 12, "Fl (temp) (priv) (exting)"},
        // Values no chart should hold are left out rather than written.
        {"", 2, "", "", -3, -12, -100, "", 12, 12, "Fl"},
        {"", 2, "", "", inf, nan, inf, "", 12, 12, "Fl"},
    };
    for (const SLight& l : cases)
        EXPECT_EQ(Describe(l), QString::fromLatin1(l.expected)) << l.expected;
}

TEST(LightDescription, SplitSignalGroups)
{
    EXPECT_EQ(s57::SplitSignalGroups(QString()), QStringList());
    EXPECT_EQ(s57::SplitSignalGroups(QStringLiteral("(2)(1)")), (QStringList{"(2)", "(1)"}));
    EXPECT_EQ(s57::SplitSignalGroups(QStringLiteral("(2+1)")), (QStringList{"(2+1)"}));
    EXPECT_EQ(s57::SplitSignalGroups(QStringLiteral("(3)x(")), (QStringList{"(3)", "x("}));
    EXPECT_EQ(s57::SplitSignalGroups(QStringLiteral("))")), (QStringList{")", ")"}));
}

TEST(LightDescription, ColourTokenByColours)
{
    const struct
    {
        const char* colour;
        const char* token;
    } cases[] = {
        {"1,3", "LITRD"}, {"3,1,4", "LITRD"}, {"1,4", "LITGN"}, {"1", "LITYW"},
        {"3", "LITRD"},   {"4", "LITGN"},     {"6", "LITYW"},   {"11", "LITYW"},
        {"4,6", "LITGN"}, {"2", "CHMGD"},     {"", "CHMGD"},    {"5,12", "CHMGD"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(s57::GetColourTokenName(s57::GetLightColour(CListValue(QString::fromLatin1(c.colour)))),
                  QString::fromLatin1(c.token))
            << c.colour;
}
} // namespace
