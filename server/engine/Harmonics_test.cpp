#include "engine/AstronomicalArguments.h"
#include "engine/Harmonics.h"
#include "engine/HarmonicsZv.h"
#include "testing/TestData.h"

#include <gtest/gtest.h>

#include <QFile>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <map>

using namespace tide;

namespace
{
double SpeedPerHour(const CHarmonics& t, const char* name)
{
    const int row = t.FindRow(QString::fromLatin1(name));
    EXPECT_GE(row, 0) << name;
    return row < 0 ? 0.0 : t.GetSpeed(row) * 60.0;
}

TEST(Harmonics, RowsAndCodesAsCompiled)
{
    const CHarmonics t;
    ASSERT_EQ(t.GetRowCount(), 223);
    EXPECT_EQ(t.GetName(0), QStringLiteral("Sa"));
    EXPECT_EQ(t.GetName(51), QStringLiteral("M2"));
    EXPECT_EQ(t.GetName(222), QStringLiteral("6MS14"));
    EXPECT_EQ(t.FindRow(QStringLiteral("K1")), 19);

    // SO1, row 25: Doodson ACXZZZA, nodal ZYZZZZZZ.
    const std::array<std::int8_t, 7> so1{1, 3, -2, 0, 0, 0, 1};
    const std::array<std::int8_t, 8> so1Nodal{0, -1, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(t.GetDoodsonCode(25), so1);
    EXPECT_EQ(t.GetNodalCode(25), so1Nodal);
    // 3(SM)N2 uses the deepest negative letter of the table: T is -6.
    EXPECT_EQ(t.GetDoodsonCode(70)[2], -6);
    // S8 "HHRZZZZ": H is +8, R -8.
    EXPECT_EQ(t.GetDoodsonCode(185)[0], 8);
    EXPECT_EQ(t.GetDoodsonCode(185)[2], -8);

    EXPECT_EQ(t.GetMmRows(), std::vector<std::int32_t>{3});
    EXPECT_EQ(t.GetMfRows(), std::vector<std::int32_t>{5});
    EXPECT_EQ(t.GetM1Rows(), std::vector<std::int32_t>{14});
}

TEST(Harmonics, CodeLetters)
{
    const std::pair<char, int> cases[] = {{'Z', 0},  {'A', 1}, {'N', 14}, {'Y', -1}, {'X', -2},
                                          {'R', -8}, {'O', 0}, {'P', 0},  {'Q', 0},  {'B', 2}};
    for (const auto& [letter, value] : cases)
        EXPECT_EQ(CHarmonics::CodeLetterValue(letter), value) << letter;
}

TEST(Harmonics, FindRowsByCodeMatchesWholeCodeOnly)
{
    const SHarmonicRow rows[] = {
        {u"a", "CAXZZZY", ""}, {u"b", "CAXZZZ", ""}, {u"c", "CAXZZZY", ""}, {u"d", "CAXZZZY", ""}};
    std::vector<std::int32_t> found{99};
    CHarmonics::FindRowsByCode(found, "CAXZZZY", rows, 3);
    EXPECT_EQ(found, (std::vector<std::int32_t>{0, 2}));
}

TEST(Harmonics, SpeedsFromDoodsonCodes)
{
    const CHarmonics t;
    EXPECT_NEAR(t.GetSpeed(0), 0.041069 / 60.0, 1e-15);
    EXPECT_NEAR(SpeedPerHour(t, "M2"), 28.984104, 1e-9);
    EXPECT_NEAR(SpeedPerHour(t, "K1"), 15.041069, 1e-9);
    EXPECT_NEAR(SpeedPerHour(t, "Mf"), 1.098034, 1e-9);
    EXPECT_NEAR(SpeedPerHour(t, "S2"), 30.0, 1e-9);
    EXPECT_NEAR(SpeedPerHour(t, "K2"), 30.082138, 1e-9);
    // The 90-degree position adds nothing to the speed.
    EXPECT_EQ(t.GetSpeed(t.FindRow(QStringLiteral("MP3"))), t.GetSpeed(t.FindRow(QStringLiteral("SO3"))));
}

TEST(Harmonics, ArgumentsAreDoodsonSums)
{
    const CHarmonics t;
    const std::array<double, 7> A{1.0, 10.0, 100.0, 1000.0, 10000.0, 100000.0, 90.0};
    std::vector<double> V;
    t.ComputeArguments(V, A, 52);
    ASSERT_EQ(V.size(), 52u);
    // Reduced within one turn, keeping the sign of the sum.
    EXPECT_DOUBLE_EQ(V[51], 2.0);                                     // M2 BZZZZZZ
    EXPECT_DOUBLE_EQ(V[19], 1.0 + 10.0 + 90.0);                       // K1 AAZZZZA
    EXPECT_DOUBLE_EQ(V[10], 1.0 - 10.0 - 90.0);                       // O1 AYZZZZY
    EXPECT_DOUBLE_EQ(V[42], 2.0 - 10.0 - 100.0 + 1000.0 + 100000.0 - 280 * 360.0); // NA2 BYYAZAZ

    // Today's mean longitudes run to ten million degrees; the reduction keeps every bit of the sum's angle.
    const std::array<double, 7> today = ArgumentVector(MeanLongitudes(740000));
    t.ComputeArguments(V, today, 52);
    const double m2 = 2.0 * today[0]; // BZZZZZZ: twice h - s
    EXPECT_GT(std::fabs(m2), 1e6);
    EXPECT_LT(std::fabs(V[51]), 360.0);
    EXPECT_NEAR(std::remainder(V[51] - m2, 360.0), 0.0, 1e-8);

    // The reduction gives fmod's bits, on days of this era and as far as the caches' days reach, and on
    // sums just short of or at whole turns.
    for (const std::int32_t day : {740000, 740001, 1, 0, -1, -730000, 2000000000, -2000000000, 123456789})
    {
        const std::array<double, 7> a = ArgumentVector(MeanLongitudes(day));
        t.ComputeArguments(V, a, 223);
        for (int k = 0; k < 223; ++k)
        {
            double v = 0.0;
            for (std::size_t j = 0; j < 7; ++j)
                v += t.GetDoodsonCode(k)[j] * a[j];
            EXPECT_EQ(V[static_cast<std::size_t>(k)], std::fmod(v, 360.0)) << day << " row " << k;
        }
    }
    for (const double turns : {1.0, 2.0, 10.0, 1000.0, 27778.0, 100003.0, 1e9})
        for (const double sign : {1.0, -1.0})
            for (const double v :
                 {std::nextafter(360.0 * turns, 0.0), 360.0 * turns, std::nextafter(360.0 * turns, 1e300)})
            {
                // Sa (ZZAZZZZ) is h alone.
                t.ComputeArguments(V, {0.0, 0.0, sign * v, 0.0, 0.0, 0.0, 90.0}, 1);
                EXPECT_EQ(V[0], std::fmod(sign * v, 360.0)) << sign * v;
            }

    // Rows past the table, as a record naming a row that does not exist would ask for, stay 0.
    t.ComputeArguments(V, A, 230);
    ASSERT_EQ(V.size(), 230u);
    EXPECT_EQ(V[225], 0.0);
}

TEST(Harmonics, NodalCorrections)
{
    const CHarmonics t;
    const double N = 123.0;
    const double p = 45.0;
    std::vector<SNodalCorrection> c;
    t.ComputeNodalCorrections(c, p, N, 223);
    ASSERT_EQ(c.size(), 223u);
    const auto at = [&](const char* name) { return c[static_cast<std::size_t>(t.FindRow(name))]; };

    // All-Z nodal codes.
    EXPECT_EQ(at("Sa").f, 1.0);
    EXPECT_EQ(at("Sa").u, 0.0);
    EXPECT_EQ(at("S2").f, 1.0);
    EXPECT_EQ(at("S2").u, 0.0);

    const double cosN = std::cos(N * kRadiansPerDegree);
    const double sinN = std::sin(N * kRadiansPerDegree);
    const double fM2 = 1.0004 - 0.0373 * cosN + 0.0002 * std::cos(2 * N * kRadiansPerDegree);
    EXPECT_NEAR(at("M2").f, fM2, 1e-15);
    EXPECT_NEAR(at("M2").u, -2.14 * sinN, 1e-13);
    // M4 is M2 squared; M3 is sqrt(M2) times M2.
    EXPECT_NEAR(at("M4").f, fM2 * fM2, 1e-15);
    EXPECT_NEAR(at("M4").u, 2 * -2.14 * sinN, 1e-13);
    EXPECT_NEAR(at("M3").f, std::sqrt(fM2) * fM2, 1e-15);
    // A negative multiple subtracts u but still multiplies f: MSf is M2 to the power -1.
    EXPECT_NEAR(at("Msf").f, fM2, 1e-15);
    EXPECT_NEAR(at("Msf").u, 2.14 * sinN, 1e-13);

    // The three special rows are overwritten.
    const double t1 = 0.9137 - 0.03569 * cosN;
    EXPECT_NEAR(at("Mm").f, (t1 * t1 - 0.3333333333333333) / 0.5021, 1e-15);
    EXPECT_EQ(at("Mm").u, 0.0);
    EXPECT_NEAR(at("Mf").f, 1.043 + 0.414 * cosN, 1e-15);
    const double am = 2 * std::cos(p * kRadiansPerDegree) + 0.4 * std::cos((p - N) * kRadiansPerDegree);
    const double bm = std::sin(p * kRadiansPerDegree) + 0.2 * std::sin((p - N) * kRadiansPerDegree);
    EXPECT_NEAR(at("M1").f, std::hypot(am, bm), 1e-12);
    EXPECT_NEAR(at("M1").u, std::atan2(bm, am) / kRadiansPerDegree, 1e-9);

    // Only n rows; special rows at or past n are skipped rather than written out of range.
    t.ComputeNodalCorrections(c, p, N, 4);
    ASSERT_EQ(c.size(), 4u);
    EXPECT_NEAR(c[3].f, (t1 * t1 - 0.3333333333333333) / 0.5021, 1e-15);
}

// A predictor's caches compute only the rows its lists name: those rows come out exactly as in the full
// computation (special rows included), the others as no row at all.
TEST(Harmonics, ListedRowsOnly)
{
    const CHarmonics t;
    const std::array<double, 7> A = ArgumentVector(MeanLongitudes(740000));
    const std::vector<std::int32_t> rows{3, 5, 14, 19, 51, 57, 200, 240};
    std::vector<double> allV, V;
    t.ComputeArguments(allV, A, 230);
    t.ComputeArguments(V, A, 230, rows);
    std::vector<SNodalCorrection> all, c;
    t.ComputeNodalCorrections(all, 45.0, 123.0, 230);
    t.ComputeNodalCorrections(c, 45.0, 123.0, 230, rows);
    ASSERT_EQ(V.size(), 230u);
    ASSERT_EQ(c.size(), 230u);
    for (std::size_t k = 0; k < 230; ++k)
    {
        const bool listed = std::find(rows.begin(), rows.end(), static_cast<std::int32_t>(k)) != rows.end();
        EXPECT_EQ(V[k], listed ? allV[k] : 0.0) << k;
        EXPECT_EQ(c[k].f, listed ? all[k].f : 1.0) << k;
        EXPECT_EQ(c[k].u, listed ? all[k].u : 0.0) << k;
    }
}

// The store shared by predictors gives exactly what each would work out alone, whichever days and blocks
// came before (more than it keeps, revisited out of order, asked for with other rows) and in a copy of the
// table too.
TEST(Harmonics, SharedDaysGiveWhatEachWorksOut)
{
    const CHarmonics t;
    const std::vector<std::int32_t> some{0, 3, 5, 14, 19, 51, 57, 200, 222, 240};
    const struct
    {
        int n;
        std::vector<std::int32_t> rows;
    } asks[] = {{223, {}}, {230, {}}, {60, {}}, {230, some}, {58, some}};
    std::vector<std::int32_t> days;
    for (int i = 0; i < 150; ++i)
        days.push_back(740000 + (i * 37) % 101 - 50); // every day of 101 in a mixed order, some again
    days.push_back(-3);
    for (std::size_t i = 0; i < 2 * days.size(); ++i)
    {
        // Each day twice in a row with two asks: rows the day holds, rows it lacks, rows past the table.
        const std::int32_t d = days[i / 2];
        const CHarmonics copy = t;
        const auto& ask = asks[(static_cast<std::size_t>(d) + i % 2) % std::size(asks)];
        std::vector<double> expected, shared, fromCopy;
        if (ask.rows.empty())
            t.ComputeArguments(expected, ArgumentVector(MeanLongitudes(d)), ask.n);
        else
            t.ComputeArguments(expected, ArgumentVector(MeanLongitudes(d)), ask.n, ask.rows);
        t.GetDayArguments(shared, d, ask.n, ask.rows);
        copy.GetDayArguments(fromCopy, d, ask.n, ask.rows);
        EXPECT_EQ(shared, expected) << d;
        EXPECT_EQ(fromCopy, expected) << d;

        const SMeanLongitudes l = MeanLongitudes(d);
        std::vector<SNodalCorrection> corrections, sharedCorrections;
        if (ask.rows.empty())
            t.ComputeNodalCorrections(corrections, l.p, l.N, ask.n);
        else
            t.ComputeNodalCorrections(corrections, l.p, l.N, ask.n, ask.rows);
        t.GetNodalCorrections(sharedCorrections, d, ask.n, ask.rows);
        ASSERT_EQ(sharedCorrections.size(), corrections.size());
        for (std::size_t k = 0; k < corrections.size(); ++k)
        {
            EXPECT_EQ(sharedCorrections[k].f, corrections[k].f) << d << " row " << k;
            EXPECT_EQ(sharedCorrections[k].u, corrections[k].u) << d << " row " << k;
        }
    }
}

// The mean longitudes and every row's f and u against values worked out from the published formulas by
// tools/make_nodal_expectations.py (server/testdata/README.md). A row's f is the product of the basic
// factors and its u the sum of the basic angles, as its nodal code counts them; the special rows have
// their own.
TEST(Harmonics, LongitudesAndNodalCorrectionsMatchTheFormulas)
{
    struct SGroup
    {
        double N = 0;
        double p = 0;
        std::array<SNodalCorrection, 8> basic{};
        std::map<QString, SNodalCorrection> special;
    };
    std::vector<SGroup> groups;
    int longitudes = 0;
    const auto near = [](double actual, double expected)
    { return std::fabs(actual - expected) <= 1e-9 * std::max(1.0, std::fabs(expected)); };
    for (const QByteArray& raw :
         zvtest::ReadSourceFile(QStringLiteral("server/testdata/nodal_expectations.csv")).split('\n'))
    {
        const QString line = QString::fromUtf8(raw).trimmed();
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        const QStringList f = line.split(u',');
        if (f[0] == QStringLiteral("L"))
        {
            ASSERT_EQ(f.size(), 7) << line.toStdString();
            const SMeanLongitudes l = MeanLongitudes(f[1].toInt());
            const double actual[] = {l.h, l.s, l.p, l.N, l.p1};
            for (int j = 0; j < 5; ++j)
                EXPECT_PRED2(near, actual[j], f[2 + j].toDouble()) << line.toStdString() << " #" << j;
            ++longitudes;
            continue;
        }
        ASSERT_EQ(f.size(), 6) << line.toStdString();
        const double N = f[1].toDouble();
        const double p = f[2].toDouble();
        if (groups.empty() || groups.back().N != N || groups.back().p != p)
            groups.push_back({N, p, {}, {}});
        const SNodalCorrection c{f[4].toDouble(), f[5].toDouble()};
        if (f[0] == QStringLiteral("B"))
            groups.back().basic.at(static_cast<std::size_t>(f[3].toInt() - 1)) = c;
        else
            groups.back().special[f[3]] = c;
    }
    EXPECT_EQ(longitudes, 5);
    ASSERT_EQ(groups.size(), 3u);

    const CHarmonics t;
    std::array<int, 8> used{};
    for (const SGroup& g : groups)
    {
        ASSERT_EQ(g.special.size(), 3u);
        std::vector<SNodalCorrection> c;
        t.ComputeNodalCorrections(c, g.p, g.N, t.GetRowCount());
        std::map<int, QString> specialRows;
        for (const auto& [name, rows] : {std::pair{QStringLiteral("Mm"), &t.GetMmRows()},
                                         std::pair{QStringLiteral("Mf"), &t.GetMfRows()},
                                         std::pair{QStringLiteral("M1"), &t.GetM1Rows()}})
        {
            EXPECT_FALSE(rows->empty()) << name.toStdString();
            for (const std::int32_t k : *rows)
                specialRows[k] = name;
        }
        for (int k = 0; k < t.GetRowCount(); ++k)
        {
            SNodalCorrection expected;
            if (const auto it = specialRows.find(k); it != specialRows.end())
            {
                expected = g.special.at(it->second);
            }
            else
            {
                for (std::size_t i = 0; i < 8; ++i)
                {
                    const int m = t.GetNodalCode(k)[i];
                    expected.u += m * g.basic[i].u;
                    for (int j = std::abs(m); j > 0; --j)
                        expected.f *= g.basic[i].f;
                    used[i] += m != 0;
                }
            }
            const auto row = static_cast<std::size_t>(k);
            const std::string what = t.GetName(k).toStdString() + " N " + std::to_string(g.N);
            EXPECT_PRED2(near, c[row].f, expected.f) << what;
            EXPECT_PRED2(near, c[row].u, expected.u) << what;
        }
    }
    // Each basic correction reaches some row.
    for (std::size_t i = 0; i < 8; ++i)
        EXPECT_GT(used[i], 0) << i + 1;
}

TEST(HarmonicsZv, TableByNumber)
{
    const CHarmonicsZv t;
    EXPECT_EQ(t.GetNames().size(), 95u);
    EXPECT_EQ(t.GetConstantCount(), 196);
    const SZvConstant& m2 = t.GetConstant(65);
    EXPECT_NEAR(m2.speed * 60.0, 28.984104, 1e-12);
    EXPECT_EQ(m2.v0u, 324.9);
    EXPECT_EQ(m2.f, 0.980699);
    EXPECT_EQ(t.GetNames().at(65), QStringLiteral("M2"));
    EXPECT_EQ(t.GetNames().at(164), QStringLiteral("2(MN)8"));

    for (int number : {2, 194, -1, 196, 100000})
    {
        const SZvConstant& none = t.GetConstant(number);
        EXPECT_EQ(none.speed, 0.0) << number;
        EXPECT_EQ(none.v0u, 0.0) << number;
        EXPECT_EQ(none.f, 0.0) << number;
    }
    EXPECT_EQ(t.GetConstant(0).f, 1.0); // A0, the mean level term
}

// --- Against an independent source --------------------------------------------------------------------

QString TestDataFile(const QString& name)
{
    return zvtest::SourceFile(QStringLiteral("server/testdata/") + name);
}

// Day number of a date with 1 January of year 0 as day 1 (proleptic Gregorian).
int DayNumber(int y, int m, int d)
{
    y -= m <= 2 ? 1 : 0;
    const int era = y / 400;
    const int yoe = y - era * 400;
    const int doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe + 60 + 1; // 1 March of year 0 is day 61
}

double AngleDifference(double a, double b)
{
    return std::remainder(a - b, 360.0);
}

// V0+u at 00:00 UTC on 1 January at Greenwich, u taken at mid-year, and f at mid-year (the way the
// reference table is made), compared with the harmonics file of Debian's xtide-data (see
// server/testdata/README.md).
TEST(Harmonics, AgreesWithIndependentTable)
{
    QFile file(TestDataFile(QStringLiteral("constituent_expectations.csv")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly | QIODevice::Text)) << file.fileName().toStdString();

    // M1's definition differs between the two tables, so it is not compared: ours is Doodson AZZZZZA with
    // its own f and u formula; the file's nearest, M1C, uses another.
    // Rows whose conventions differ: an angle the file's V0+u sits from ours, and how far u and f stray.
    struct SConvention
    {
        double offset;
        double angle;
        double factor;
    };
    const std::map<QString, SConvention> conventions{
        // Ours compose f and u as K2 over O1; the file uses OO1's own factor: up to 9 degrees and 0.22.
        {QStringLiteral("OO1"), {0.0, 10.0, 0.25}},
        {QStringLiteral("KQ1"), {0.0, 10.0, 0.25}},
        // Ours take M2's correction, the file J1's: up to 11 degrees and 0.21.
        {QStringLiteral("MP1"), {0.0, 12.0, 0.25}},
        // Ours take O1's inverse, the file J1's: up to 2.2 degrees and 0.021.
        {QStringLiteral("SO1"), {0.0, 3.0, 0.03}},
        // Ours carry 2 x 90 degrees (K1 plus J1) and K1 times J1 as factor; the file no quarter turns and
        // its own factor: 180 degrees, then up to 4 degrees and 0.17.
        {QStringLiteral("KJ2"), {180.0, 5.0, 0.2}},
        // Ours carry 2 x 90 degrees, the file's none: a constant 180 degrees apart.
        {QStringLiteral("2MSN4"), {180.0, 0.5, 0.01}},
        // L2's factor moves with the perigee; the file's full series and our rounded one differ by up to
        // 0.013 over these years.
        {QStringLiteral("L2"), {0.0, 0.5, 0.015}},
    };
    const CHarmonics t;
    int compared = 0;
    while (!file.atEnd())
    {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        const QStringList f = line.split(u';');
        ASSERT_EQ(f.size(), 5) << line.toStdString();
        const QString& name = f[0];
        const int year = f[1].toInt();
        const double speed = f[2].toDouble();
        const double v0u = f[3].toDouble();
        const double factor = f[4].toDouble();
        const int row = t.FindRow(name);
        ASSERT_GE(row, 0) << name.toStdString();
        const std::string what = name.toStdString() + " " + std::to_string(year);

        // Our speeds come from six fundamental speeds given to 1e-6 degree per hour, so a row carries up
        // to half of that for each unit of its Doodson numbers.
        int multiples = 0;
        for (std::size_t j = 0; j < 6; ++j)
            multiples += std::abs(t.GetDoodsonCode(row)[j]);
        EXPECT_NEAR(t.GetSpeed(row) * 60.0, speed, std::max(1e-6, 5e-7 * multiples)) << what;

        if (name == QStringLiteral("M1"))
            continue;
        SConvention convention{0.0, 0.5, 0.01};
        if (const auto it = conventions.find(name); it != conventions.end())
            convention = it->second;
        const int jan1 = DayNumber(year, 1, 1) + static_cast<int>(kArgumentDayOffset);
        const int midYear = DayNumber(year, 7, 2) + static_cast<int>(kArgumentDayOffset);
        std::vector<double> V;
        t.ComputeArguments(V, ArgumentVector(MeanLongitudes(jan1)), t.GetRowCount());
        const SMeanLongitudes mid = MeanLongitudes(midYear);
        std::vector<SNodalCorrection> c;
        t.ComputeNodalCorrections(c, mid.p, mid.N, t.GetRowCount());
        const auto k = static_cast<std::size_t>(row);
        EXPECT_NEAR(AngleDifference(V[k] + c[k].u, v0u + convention.offset), 0.0, convention.angle) << what;
        EXPECT_NEAR(c[k].f, factor, convention.factor) << what;
        ++compared;
    }
    EXPECT_GT(compared, 800);
}
} // namespace
