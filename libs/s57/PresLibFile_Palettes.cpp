/*
 * Walks the library text line by line and turns each CCIE record into an RGB colour tagged with
 * the table of the latest COLS record. One converter serves the whole process: its primaries are
 * read from the registry, checked, and inverted into a matrix that ToColorRef applies to every
 * colour. The constructor checks nothing, so primaries from outside have to pass through
 * ChoosePrimaries first.
 */
#include "s57/PresLibFile_Palettes.h"

#include "env/ContextScope.h"
#include "pmx/ProfileRegistryKey.h"
#include "pmx/ProgressMonitor.h"
#include "s57/PresLibRecord.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace s57
{
namespace
{
// The white of chromaticity x = 0.28, y = 0.31 at luminance 80.
constexpr double kWhiteX = 72.25806451612904;
constexpr double kWhiteY = 80;
constexpr double kWhiteZ = 105.80645161290322;

// Progress counts are ints: a text beyond 2 GB is counted in larger steps.
struct SMatrix
{
    std::array<std::array<double, 3>, 3> inverse{};
    double det = 0;
};

// M has columns (x / y, 1, (1 - x - y) / y); its Y row is all ones, so the cofactors are short.
SMatrix Invert(const CCieColourConverter::Primaries& p)
{
    // Each column is one primary at luminance 1, so the inverse yields the luminance that each
    // primary contributes. Default red has X = 0.64 / 0.33 = 1.939 and Z = 0.03 / 0.33 = 0.091.
    std::array<double, 3> X{}, Z{};
    for (int i = 0; i < 3; ++i)
    {
        X[i] = p[i][0] / p[i][1];
        Z[i] = (1 - p[i][0] - p[i][1]) / p[i][1];
    }
    const double a = X[0], b = X[1], c = X[2], g = Z[0], h = Z[1], i = Z[2];
    SMatrix m;
    m.det = a * (i - h) - b * (i - g) + c * (h - g);
    const double d = m.det;
    // A zero determinant is not stopped here: the divisions give infinities or NaN, and
    // ChoosePrimaries rejects such a set.
    m.inverse = {{{(i - h) / d, -(b * i - c * h) / d, (b - c) / d},
                  {-(i - g) / d, (a * i - c * g) / d, -(a - c) / d},
                  {(h - g) / d, -(a * h - b * g) / d, (a - b) / d}}};
    return m;
}

std::array<double, 3> Apply(const std::array<std::array<double, 3>, 3>& n, double x, double y, double z)
{
    return {n[0][0] * x + n[0][1] * y + n[0][2] * z, n[1][0] * x + n[1][1] * y + n[1][2] * z,
            n[2][0] * x + n[2][1] * y + n[2][2] * z};
}
} // namespace

// A missing number reads as 0, so a record with only a token computes 0 / 0 and comes out white.
std::uint32_t CPresLibRecord_CCIE::GetColour() const
{
    return CCieColourConverter::GetInstance().ToColorRef(GetSubfieldDouble(1), GetSubfieldDouble(2),
                                                         GetSubfieldDouble(3));
}

std::vector<SPresLibColour> ImportPalettes(const CPresLibBuffer& buffer, pmx::CProgressMonitor& monitor)
{
    env::CContextScope scope(u"Building palettes", u"", __FILE__, __LINE__);
    const int shift = PresLibProgressShift(buffer.GetLength());
    monitor.Start(int(buffer.GetLength() >> shift),
                  QString::fromUtf16(env::TranslateText(u"Importing Palettes", __FILE__, __LINE__)));
    std::vector<SPresLibColour> colours;
    // Colours ahead of the first COLS line keep 7, and a COLS line with an unknown table name
    // brings 7 back.
    int table = 7;
    int lines = 0;
    CPresLibLine line;
    for (std::uint32_t offset = 0; offset < buffer.GetLength();)
    {
        line.Parse(buffer, offset);
        if (line.HasTag("COLS"))
            table = CPresLibRecord_COLS(line.GetData(), line.fieldLength).GetTableIndex();
        else if (line.HasTag("CCIE"))
        {
            const CPresLibRecord_CCIE record(line.GetData(), line.fieldLength);
            colours.push_back({table, record.GetName(), record.GetColour()});
        }
        offset += line.bytesRead;
        // Positions are sent once per 1000 lines; the call after the loop covers the rest, so a
        // short text still ends at full range.
        if (++lines > 999)
        {
            lines = 0;
            monitor.SetPosition(false, int(offset >> shift));
        }
    }
    monitor.SetPosition(false, int(buffer.GetLength() >> shift));
    return colours;
}

CCieColourConverter::CCieColourConverter(const Primaries& primaries)
{
    const SMatrix m = Invert(primaries);
    m_inverse = m.inverse;
    // Needs m_inverse from the line before. The result is each primary's share of the white, about
    // 12.4, 60.4 and 7.2 for the default primaries; ToColorRef scales by these.
    m_white = Apply(m_inverse, kWhiteX, kWhiteY, kWhiteZ);
}

CCieColourConverter::Primaries CCieColourConverter::ChoosePrimaries(const Primaries& read)
{
    bool xAll = true, yAll = true;
    for (const auto& primary : read)
    {
        xAll = xAll && primary[0] != 0;
        yAll = yAll && primary[1] != 0;
    }
    if (!xAll && !yAll)
        return kDefaultPrimaries;
    // A zero y divides by zero, and primaries in a line give no inverse: neither makes a converter.
    if (!yAll)
        return kDefaultPrimaries;
    // Every y is nonzero by now, so the columns can be formed. Two equal primaries give a
    // determinant of 0; NaN needs the isfinite test, because NaN == 0 is false.
    const SMatrix m = Invert(read);
    if (!std::isfinite(m.det) || m.det == 0)
        return kDefaultPrimaries;
    for (const auto& row : m.inverse)
        for (double v : row)
            if (!std::isfinite(v))
                return kDefaultPrimaries;
    return read;
}

CCieColourConverter::Primaries CCieColourConverter::ReadPrimaries()
{
    pmx::CProfileRegistryKey key(reg::HKEY_LOCAL_MACHINE,
                                 QStringLiteral("Software\\Pellmark\\Common\\S57 Colours"));
    static constexpr const char16_t* kNames[3] = {u"Red", u"Green", u"Blue"};
    Primaries read{};
    for (int i = 0; i < 3; ++i)
    {
        const QString name = QString::fromUtf16(kNames[i]);
        read[i][0] = key.GetDouble(QStringLiteral("X ") + name, kDefaultPrimaries[i][0], true);
        read[i][1] = key.GetDouble(QStringLiteral("Y ") + name, kDefaultPrimaries[i][1], true);
    }
    return read;
}

const CCieColourConverter& CCieColourConverter::GetInstance()
{
    // A local static is initialised once, even when threads race, so later changes to the key have
    // no effect until the process restarts.
    static const CCieColourConverter converter(ChoosePrimaries(ReadPrimaries()));
    return converter;
}

std::uint32_t CCieColourConverter::ToColorRef(double x, double y, double luminance) const
{
    const std::array<double, 3> rgb =
        Apply(m_inverse, x / y * luminance, luminance, (1 - x - y) / y * luminance);
    std::uint32_t colour = 0;
    for (int k = 0; k < 3; ++k)
    {
        const double w = m_white[k];
        const double e = m_gamma[k];
        double c = rgb[k] < w ? rgb[k] : w; // a value that is not a number takes the white
        c = c > 0 ? c : 0;
        // Equals 255 * (c / w)^e: half of white gives 255 * 0.5^0.4 = 193.25, which the cast cuts
        // to 193. A white share of 0 makes this 0 / 0, and the negated test below catches that NaN
        // where channel < 0 would not.
        double channel = std::pow(std::pow(255.0, 1 / e) * c / w, e);
        // Out-of-range values cannot reach the integer conversion.
        if (!(channel >= 0))
            channel = 0;
        channel = std::min(channel, 255.0);
        colour |= (std::uint32_t(channel) & 0xFF) << (8 * k);
    }
    return colour;
}
} // namespace s57
