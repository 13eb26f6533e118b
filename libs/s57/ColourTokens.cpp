/*
 * Maps colour tokens to indices and back, starting from a table of fixed pairs that callers can
 * extend at run time. The free functions all go to one shared registry, while a separately built
 * CColourTokens starts from the same table and stays independent. Register keeps the map one to
 * one: a token never changes its index, and an index never gets a second token.
 */
#include "s57/ColourTokens.h"

namespace s57
{
namespace
{
struct STokenIndex
{
    const char* token;
    int index;
};

// The upper-case tokens are those of the published presentation libraries; the lower-case ones are the
// program's own, used by its built-in instruction texts.
constexpr STokenIndex kFixedTokens[] = {
    {"TRNSP", 20}, {"NODTA", 21}, {"BKAJ1", 22}, {"BKAJ2", 23},  {"CURSR", 24}, {"CHBLK", 25}, {"CHGRD", 26},
    {"CHGRF", 27}, {"CHRED", 28}, {"CHGRN", 29}, {"CHYLW", 30},  {"CHMGD", 31}, {"CHMGF", 32}, {"CHBRN", 33},
    {"CHWHT", 34}, {"SCLBR", 35}, {"CHCOR", 36}, {"LITRD", 37},  {"LITGN", 38}, {"LITYW", 39}, {"ISDNG", 40},
    {"DNGHL", 41}, {"TRFCD", 42}, {"TRFCF", 43}, {"LANDA", 44},  {"LANDF", 45}, {"CSTLN", 46}, {"SNDG1", 47},
    {"SNDG2", 48}, {"DEPSC", 49}, {"DEPCN", 50}, {"DEPDW", 51},  {"DEPMD", 52}, {"DEPMS", 53}, {"DEPVS", 54},
    {"DEPIT", 55}, {"RADHI", 56}, {"RADLO", 57}, {"ARPAT", 58},  {"NINFO", 59}, {"RESBL", 60}, {"ADINF", 61},
    {"RESGR", 62}, {"SHIPS", 63}, {"PSTRK", 64}, {"SYTRK", 65},  {"PLRTE", 66}, {"APLRT", 67}, {"UINFD", 68},
    {"UINFF", 69}, {"UIBCK", 70}, {"UIAFD", 71}, {"UINFR", 72},  {"UINFG", 73}, {"UINFO", 74}, {"UINFB", 75},
    {"UINFM", 76}, {"UIBDR", 77}, {"UIAFF", 78}, {"OUTLW", 79},  {"OUTLL", 80}, {"RES01", 81}, {"RES02", 82},
    {"RES03", 83}, {"RES04", 84}, {"RES05", 85}, {"MARBL", 86},  {"MARCY", 87}, {"MARMG", 88}, {"MARWH", 89},
    {"depvd", 90}, {"depsd", 91}, {"depss", 92}, {"depus", 93},  {"trblk", 94}, {"trwht", 95}, {"esyld", 96},
    {"catld", 97}, {"nunld", 98}, {"bryel", 99}, {"tidia", 100},
};
// Indices 20 to 100 without a gap make 100 - 20 + 1 = 81 entries. A repeated token would pass this
// count, but the constructor's emplace would silently drop the later one.
static_assert(std::size(kFixedTokens) == 81);
} // namespace

CColourTokens::CColourTokens()
{
    for (const STokenIndex& fixed : kFixedTokens)
        m_tokens.emplace(QString::fromLatin1(fixed.token), fixed.index);
}

CColourTokens& CColourTokens::Instance()
{
    // Built at the first call, which C++ guarantees to happen once even with several threads; that
    // covers the construction, not later changes to the map.
    static CColourTokens tokens;
    return tokens;
}

int CColourTokens::Find(QStringView token) const
{
    // std::less<> lets the view be compared directly, so a lookup makes no QString.
    const auto it = m_tokens.find(token);
    return it == m_tokens.end() ? -1 : it->second;
}

QString CColourTokens::GetName(int index) const
{
    // The map is ordered by token, so an index can only be found by walking it.
    for (const auto& [token, bound] : m_tokens)
    {
        if (bound == index)
            return token;
    }
    return QStringLiteral("Unknown");
}

bool CColourTokens::Register(int index, const QString& token)
{
    // A known token is settled here: with DEPDW at 51, asking for 51 succeeds and asking for 52 is
    // refused.
    if (const auto it = m_tokens.find(token); it != m_tokens.end())
        return it->second == index;
    for (const auto& entry : m_tokens)
    {
        if (entry.second == index)
            return false;
    }
    m_tokens.emplace(token, index);
    return true;
}

int FindColourToken(QStringView token)
{
    return CColourTokens::Instance().Find(token);
}

int GetColourNumber(QStringView token)
{
    return CColourTokens::Instance().Find(token);
}

QString GetColourTokenName(int index)
{
    return CColourTokens::Instance().GetName(index);
}

bool RegisterColourToken(int index, const QString& token)
{
    return CColourTokens::Instance().Register(index, token);
}
} // namespace s57
