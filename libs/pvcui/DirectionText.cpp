/*
 * Reads a direction in degrees from a text reader, either with a decimal fraction or with minutes
 * and seconds, and an optional reference letter after it. Failures are reported by a false result
 * and a text saying what was expected, with the reader left where the trouble is. Optional pieces
 * that are not found are rewound, so the caller can go on from there.
 */
#include "pvcui/DirectionText.h"

#include "env/ContextScope.h"
#include "pvc/Brg.h"
#include "pvcui/UiText.h"

#include <QStringList>

#include <algorithm>
#include <climits>

namespace pvcui::detail
{
namespace
{
using detail::Tr;

// Many digits are read at once, so that a field too large is reported as such rather than split.
constexpr int MaxFieldDigits = 9;
} // namespace

// Multiplied in 64 bits and then limited, so the result lies in 1..INT_MAX: 1000000 * 3600 gives
// INT_MAX, and a zero or negative product gives 1.
int ResolutionSeconds(int count, int unitSeconds) noexcept
{
    const long long seconds = static_cast<long long>(count) * unitSeconds;
    return seconds <= 0 ? 1 : int(std::min<long long>(seconds, INT_MAX));
}

// degrees is written only on success, expected only on failure.
bool ReadDirection(CTextReader& reader, bool requireDegreeSign, double& degrees, QString& expected)
{
    reader.SkipSpace();
    int whole = 0;
    if (!reader.ReadDigits(whole, MaxFieldDigits))
    {
        expected = Tr(env::TranslateText(u"the degrees", __FILE__, __LINE__));
        return false;
    }
    double value = whole;
    bool fraction = false;
    const qsizetype afterWhole = reader.GetPosition();
    if (reader.MatchLiteral(u"."))
    {
        const qsizetype start = reader.GetPosition();
        int digits = 0;
        if (reader.ReadDigits(digits, MaxFieldDigits))
        {
            // The number of characters read gives the scale, so leading zeros count: "05" is 5 /
            // 100.
            value += digits / std::pow(10.0, double(reader.GetPosition() - start));
            fraction = true;
        }
        else
            reader.SetPosition(afterWhole);
    }
    // The sign is tried first, so it is consumed even where it is optional.
    if (!reader.MatchChar(u'\u00B0') && requireDegreeSign)
    {
        expected = Tr(env::TranslateText(u"the degree sign", __FILE__, __LINE__));
        return false;
    }
    if (!fraction)
    {
        // Minutes, then seconds; each below 60, its symbol optional.
        long long seconds = whole * 3600LL;
        const char16_t symbols[] = {u'\'', u'"'};
        const char16_t* tooLarge[] = {env::TranslateText(u"minutes below 60", __FILE__, __LINE__),
                                      env::TranslateText(u"seconds below 60", __FILE__, __LINE__)};
        for (int field = 0; field < 2; ++field)
        {
            const qsizetype before = reader.GetPosition();
            reader.SkipSpace();
            const qsizetype start = reader.GetPosition();
            int n = 0;
            if (!reader.ReadDigits(n, MaxFieldDigits))
            {
                // Gives back the skipped space too; without minutes, seconds are not tried.
                reader.SetPosition(before);
                break;
            }
            if (n >= 60)
            {
                reader.SetPosition(start);
                expected = Tr(tooLarge[field]);
                return false;
            }
            reader.MatchChar(QChar(symbols[field]));
            seconds += field == 0 ? n * 60 : n;
        }
        // Through whole seconds of arc, as the formatters build a value from its parts.
        value = seconds / 3600.0;
    }
    degrees = value;
    return true;
}

int ReadReference(CTextReader& reader)
{
    const qsizetype before = reader.GetPosition();
    reader.SkipSpace();
    // The position in this list is the result, so the letters must stay in the order of their
    // numbers; 3 stands for no letter.
    const int reference =
        reader.MatchLongest({pvc::CBrg::GetReferenceLetter(0), pvc::CBrg::GetReferenceLetter(1),
                             pvc::CBrg::GetReferenceLetter(2)});
    if (reference >= 0)
        return reference;
    reader.SetPosition(before);
    return 3;
}
} // namespace pvcui::detail
