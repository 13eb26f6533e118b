/*
 * Turns catalyst XML into a lookup from areas ids to assembly recipes, or starts an empty one to
 * be filled while recording. The text is decoded and parsed, the schema is checked, and then each
 * va element becomes an entry whose id list doubles as the table its edges index into. Lenient
 * number readers turn malformed tokens into 0, while wrong list lengths and indexes out of range
 * end the read with a user error. Entries are handed out as shared pointers to const, so a recipe
 * that was found can outlive the catalyst.
 */
#include "s57/CellCatalyst.h"

#include "env/ContextScope.h"
#include "env/Exception.h"
#include "pmx/DescribeObject.h"
#include "pmx/TextEncoding.h"
#include "xml/Dom.h"

#include <QStringList>

#include <charconv>
#include <cmath>
#include <limits>
#include <string>

using namespace Qt::StringLiterals;

namespace s57
{
namespace
{
const QString SourceFile = u"CellCatalyst_XML"_s;

// Sign and magnitude of an integer token; false when the token is not wholly an integer.
struct SInteger
{
    bool negative = false;
    std::uint64_t magnitude = 0; // saturated above 32 bits
};

// Strips zeros but keeps the one that opens a 0x prefix: "0010" becomes "10", "00x1F" becomes
// "0x1F". Zero itself comes back empty, which the callers take as the value 0.
QStringView SkipLeadingZeros(QStringView text)
{
    while (text.size() > 1 && text[0] == u'0' && text[1] != u'x' && text[1] != u'X')
        text = text.mid(1);
    if (text == u"0")
        return {};
    return text;
}

// An empty or zero token returns true without writing the magnitude, so out must arrive
// default-constructed. A lone sign also reads as 0.
bool ParseInteger(QStringView token, SInteger& out)
{
    QStringView text = SkipLeadingZeros(token.trimmed());
    if (text.isEmpty())
        return true;
    if (text[0] == u'+' || text[0] == u'-')
    {
        out.negative = text[0] == u'-';
        text = SkipLeadingZeros(text.mid(1));
        if (text.isEmpty())
            return true;
    }
    int base = 10;
    // The prefix needs at least one character after it; a bare "0x" stays in base 10 and is
    // refused at the x.
    if (text.size() > 2 && text[0] == u'0' && (text[1] == u'x' || text[1] == u'X'))
    {
        base = 16;
        text = text.mid(2);
    }
    if (text.isEmpty())
        return false;
    // Clamping after each digit keeps the next step far from 64-bit overflow, at most 2^33 * 16 +
    // 15, while a clamped value still lies above the 32-bit maximum that callers test against.
    constexpr std::uint64_t Saturated = std::uint64_t{1} << 33;
    for (const QChar c : text)
    {
        int digit = -1;
        if (c >= u'0' && c <= u'9')
            digit = c.unicode() - u'0';
        else if (base == 16 && c >= u'a' && c <= u'f')
            digit = c.unicode() - u'a' + 10;
        else if (base == 16 && c >= u'A' && c <= u'F')
            digit = c.unicode() - u'A' + 10;
        if (digit < 0)
            return false;
        out.magnitude = std::min(out.magnitude * base + static_cast<std::uint64_t>(digit), Saturated);
    }
    return true;
}

// The line comes from the caller, so the exception points at the check that failed and not at this
// helper.
[[noreturn]] void Fail(const QString& description, const QString& details, int line)
{
    throw env::CExceptionUser(description, details, SourceFile, line);
}

// The views point into text, which must outlive them. Splitting is on the space character alone;
// trimming then removes tabs and line breaks at a token's ends and drops tokens made of nothing
// else.
QList<QStringView> Tokens(const QString& text)
{
    QList<QStringView> tokens;
    for (const QStringView token : QStringView(text).split(u' ', Qt::SkipEmptyParts))
        if (const QStringView trimmed = token.trimmed(); !trimmed.isEmpty())
            tokens.push_back(trimmed);
    return tokens;
}

// A missing element gives an empty string, which the number readers turn into 0.
QString ReadText(const xml::CNode& node, const QString& path)
{
    const xml::CNode found = node.SelectSingleNode(path);
    return found.IsValid() ? found.GetText() : QString();
}

// A single-valued element: its one token, or empty.
QStringView SingleToken(const QString& text)
{
    const QList<QStringView> tokens = Tokens(text);
    return tokens.isEmpty() ? QStringView() : tokens.front();
}
} // namespace

namespace catalyst
{
std::uint32_t ReadUnsigned(QStringView token)
{
    SInteger value;
    if (!ParseInteger(token, value))
        return 0;
    // Saturation is tested before the sign, so "-99999999999" also gives 4294967295. In range,
    // "-5" wraps to 0 - 5 = 4294967291.
    if (value.magnitude > std::numeric_limits<std::uint32_t>::max())
        return std::numeric_limits<std::uint32_t>::max();
    const auto magnitude = static_cast<std::uint32_t>(value.magnitude);
    return value.negative ? 0u - magnitude : magnitude;
}

std::int16_t ReadCount(QStringView token)
{
    SInteger value;
    // The range is lopsided as in two's complement: a magnitude of 32768 passes only with a minus
    // sign.
    if (!ParseInteger(token, value) || value.magnitude > 32768 || (!value.negative && value.magnitude > 32767))
        return 0;
    const auto magnitude = static_cast<std::int32_t>(value.magnitude);
    return static_cast<std::int16_t>(value.negative ? -magnitude : magnitude);
}

std::uint16_t ReadFirst(QStringView token)
{
    const std::uint32_t value = ReadUnsigned(token);
    // A small negative token wraps to a huge unsigned value, "-1" to 4294967295, and so becomes 0
    // here as well.
    return value > 65535 ? 0 : static_cast<std::uint16_t>(value);
}

double ReadReal(QStringView token)
{
    // Stripping turns "0.5" into ".5", which from_chars accepts, and "0" into an empty text.
    QStringView text = SkipLeadingZeros(token.trimmed());
    if (text.isEmpty())
        return 0;
    std::string ascii;
    ascii.reserve(static_cast<std::size_t>(text.size()));
    for (const QChar c : text)
    {
        // Decimal notation only: no infinities, NaNs or hexadecimal fractions.
        if (!(c.isDigit() && c.unicode() < 128) && c != u'.' && c != u'e' && c != u'E' && c != u'+' && c != u'-')
            return 0;
        ascii.push_back(static_cast<char>(c.unicode()));
    }
    const char* begin = ascii.data();
    const char* end = begin + ascii.size();
    // from_chars takes a leading minus but no plus.
    if (*begin == '+')
        ++begin;
    double value = 0;
    const auto [ptr, ec] = std::from_chars(begin, end, value);
    // Out-of-range values such as 1e999 set ec; trailing characters, as in "1.5.2", leave ptr
    // short of end.
    if (ec != std::errc() || ptr != end || !std::isfinite(value))
        return 0;
    return value;
}

double RoundTolerance(double value)
{
    if (std::abs(value - 0.00003) <= 1e-10)
        return 0.00003;
    // Counts units of the 11th decimal: 0.000012345678912345 gives about 1234567.89, which rounds
    // to 1234568 and returns as 0.00001234568. The negated comparison below also catches NaN, and
    // its limit keeps the casts inside 64 bits.
    const double p = value * 1e11;
    // 64 bits, so tolerances above 0.0214 round-trip; beyond that range the value is kept as read.
    if (!(std::abs(p) < 9.0e18))
        return value;
    // The cast truncates toward zero, so the half is added to the magnitude and the sign put back
    // afterwards: -2.5 becomes -3.
    const std::int64_t rounded =
        p >= 0 ? static_cast<std::int64_t>(p + 0.5) : -static_cast<std::int64_t>(0.5 - p);
    return static_cast<double>(rounded) / 1e11;
}
} // namespace catalyst

// The tolerance is kept as given; rounding applies to the value read from XML.
CCellCatalyst::CCellCatalyst(std::uint32_t edition, std::uint32_t update, double tolerance)
    : m_edition(edition), m_update(update), m_tolerance(tolerance)
{
}

CCellCatalyst::CCellCatalyst(const char* bytes, std::size_t length)
{
    env::CContextScope scope(u"Initialising catalyst data", u"", "CellCatalyst_XML", __LINE__);
    // DecodeText is given an unsigned length, so a longer input is refused before the cast could
    // cut it.
    if (length > std::numeric_limits<unsigned>::max())
        Fail(u"Failed to load XML"_s, u"Catalyst too large"_s, __LINE__);
    xml::CDocument document;
    document.LoadXML(pmx::DecodeText(bytes, static_cast<unsigned>(length)));

    // An absent schema element reads as 0 and is refused like a wrong number. The token is a view
    // into a temporary string that lives until the end of the full expression, so these nested
    // calls must stay in one statement.
    const std::uint32_t schema = catalyst::ReadUnsigned(SingleToken(ReadText(document, u"catalyst/schema"_s)));
    if (schema != 1)
        Fail(u"Invalid catalyst schema"_s, pmx::FormatNamedValue(u"nSchema", QString::number(schema)), __LINE__);
    m_edition = catalyst::ReadUnsigned(SingleToken(ReadText(document, u"catalyst/edtn"_s)));
    m_update = catalyst::ReadUnsigned(SingleToken(ReadText(document, u"catalyst/updn"_s)));
    m_tolerance = catalyst::RoundTolerance(catalyst::ReadReal(SingleToken(ReadText(document, u"catalyst/et"_s))));

    for (const xml::CNode& va : document.SelectNodes(u"catalyst/vas/va"_s))
    {
        const QString idText = ReadText(va, u"id"_s);
        AreasId vIDs;
        // X holds a place with id 0, so the tokens after it keep the positions that the edge
        // indexes count by.
        for (const QStringView token : Tokens(idText))
            vIDs.push_back(token == u"X" ? 0 : catalyst::ReadUnsigned(token));

        auto entry = std::make_shared<SVector_AreasCatalyst>();
        const QString positionText = ReadText(va, u"positions"_s);
        const QList<QStringView> numbers = Tokens(positionText);
        if (numbers.size() % 2 != 0)
            Fail(u"Invalid position string"_s, u"Expected an even number of numbers"_s, __LINE__);
        entry->points.reserve(static_cast<std::size_t>(numbers.size() / 2));
        // Coordinates are signed: "-20" reads as 4294967276 and the cast brings back -20.
        for (qsizetype k = 0; k < numbers.size(); k += 2)
            entry->points.push_back({static_cast<std::int32_t>(catalyst::ReadUnsigned(numbers[k])),
                                     static_cast<std::int32_t>(catalyst::ReadUnsigned(numbers[k + 1]))});

        for (const xml::CNode& area : va.SelectNodes(u"areas/area"_s))
        {
            const QString edgeText = area.GetText();
            const QList<QStringView> tokens = Tokens(edgeText);
            if (tokens.size() % 3 != 0)
                Fail(u"Invalid edge string"_s, u"Expected a multiple of 3 numbers"_s, __LINE__);
            auto& face = entry->faces.emplace_back();
            face.reserve(static_cast<std::size_t>(tokens.size() / 3));
            for (qsizetype k = 0; k < tokens.size(); k += 3)
            {
                // A reference is X for id 0, Q followed by an id that need not be in the list, or
                // an index into vIDs. With the ids 5 X 9, index 2 means 9.
                const QStringView reference = tokens[k];
                std::uint32_t id = 0;
                if (reference == u"X")
                    id = 0;
                else if (reference.startsWith(u'Q'))
                    id = catalyst::ReadUnsigned(reference.mid(1));
                else
                {
                    const std::uint32_t dwIndex = catalyst::ReadUnsigned(reference);
                    if (dwIndex >= vIDs.size())
                        Fail(u"Invalid edge index"_s,
                             pmx::FormatNamedValue(u"dwIndex", QString::number(dwIndex)) + u' ' +
                                 pmx::FormatNamedValue(u"vIDs.size()", QString::number(vIDs.size())),
                             __LINE__);
                    id = vIDs[dwIndex];
                }
                face.push_back({id, catalyst::ReadFirst(tokens[k + 1]), catalyst::ReadCount(tokens[k + 2])});
            }
        }
        // emplace leaves an id already present alone, so the first va with an id wins. vIDs is
        // moved only now because the edges above index into it.
        m_entries.emplace(std::move(vIDs), std::move(entry));
    }
}

std::shared_ptr<const SVector_AreasCatalyst> CCellCatalyst::Find(const AreasId& id) const
{
    const auto it = m_entries.find(id);
    return it != m_entries.end() ? it->second : nullptr;
}

void CCellCatalyst::Add(const AreasId& id, std::shared_ptr<const SVector_AreasCatalyst> entry)
{
    // A null entry stored here would look like a miss to callers of Find and yet be counted by
    // GetCount.
    if (entry)
        m_entries.emplace(id, std::move(entry));
}

std::shared_ptr<CCellCatalyst> MakeCellCatalyst(std::uint32_t edition, std::uint32_t update, double tolerance)
{
    return std::make_shared<CCellCatalyst>(edition, update, tolerance);
}
} // namespace s57
