/*
 * Builds the 256-entry colour tables that turn a token number into a colour, one for each of six
 * display modes. A table starts as a fixed set of halftone colours marked free; setting a token
 * overwrites its entry and pushes the colour that stood there into the free entry nearest to the
 * new one. The build step runs once and in a fixed order: colours from the text, copies for the
 * tables the text lacks, built-in tokens, then definitions that arrived early. Definitions
 * overwrite a set entry, whereas text colours and blends give way to one.
 */
#include "s57/PaletteDB.h"

#include "env/ContextScope.h"
#include "pmx/Colour.h"
#include "pmx/NumberText.h"
#include "pmx/ProgressMonitor.h"
#include "s57/ColourTokens.h"
#include "s57/PresLibFile_Palettes.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace s57
{
namespace
{
// The zero flags mark these entries as taken from the start: SetColour changes them only when
// forced, and its search for a free entry passes over them.
constexpr std::array<SPaletteEntry, 10> kStaticLow{{{0, 0, 0, 0},
                                                     {128, 0, 0, 0},
                                                     {0, 128, 0, 0},
                                                     {128, 128, 0, 0},
                                                     {0, 0, 128, 0},
                                                     {128, 0, 128, 0},
                                                     {0, 128, 128, 0},
                                                     {192, 192, 192, 0},
                                                     {192, 220, 192, 0},
                                                     {166, 202, 240, 0}}};
constexpr std::array<SPaletteEntry, 10> kStaticHigh{{{255, 251, 240, 0},
                                                      {160, 160, 164, 0},
                                                      {128, 128, 128, 0},
                                                      {255, 0, 0, 0},
                                                      {0, 255, 0, 0},
                                                      {255, 255, 0, 0},
                                                      {0, 0, 255, 0},
                                                      {255, 0, 255, 0},
                                                      {0, 255, 255, 0},
                                                      {255, 255, 255, 0}}};
// Each value becomes one grey with three equal channels; these thirteen fill entries 10 to 22.
constexpr std::array<BYTE, 13> kGreysLow{4, 8, 12, 17, 22, 28, 34, 41, 85, 77, 66, 57, 129};
constexpr std::array<BYTE, 13> kGreysHigh{193, 95, 119, 134, 150, 203, 178, 215, 221, 227, 234, 241, 248};

// The halftone set the free entries start with, so that a displaced colour finds a near neighbour.
std::array<SPaletteEntry, SPaletteTable::kSize> MakeInitialEntries()
{
    std::array<SPaletteEntry, SPaletteTable::kSize> e{};
    std::copy(kStaticLow.begin(), kStaticLow.end(), e.begin());
    std::copy(kStaticHigh.begin(), kStaticHigh.end(), e.begin() + 246);
    // n runs through the gap between the static colours, entries 10 to 245: 13 greys, 6 dark
    // colours, 204 cube colours and 13 more greys make exactly 236. A surplus in one group would
    // push the last greys over the static colours from 246 on.
    int n = 10;
    for (const BYTE g : kGreysLow)
        e[std::size_t(n++)] = {g, g, g, SPaletteTable::kFree};
    // The static dark colours with 129 in place of 128, in entries 23 to 28.
    for (const SPaletteEntry dark :
         {SPaletteEntry{129, 0, 0, 0}, SPaletteEntry{0, 129, 0, 0}, SPaletteEntry{129, 129, 0, 0},
          SPaletteEntry{0, 0, 129, 0}, SPaletteEntry{129, 0, 129, 0}, SPaletteEntry{0, 129, 129, 0}})
        e[std::size_t(n++)] = {dark.red, dark.green, dark.blue, SPaletteTable::kFree};
    const auto isEdge = [](int v) { return v == 0 || v == 255; };
    for (int r = 0; r <= 255; r += 51)
        for (int g = 0; g <= 255; g += 51)
            for (int b = 0; b <= 255; b += 51)
            {
                // The eight corners of the cube, such as (255, 0, 0), are already among the static
                // colours.
                if (isEdge(r) && isEdge(g) && isEdge(b))
                    continue;
                // Leaving out these four as well brings the cube to 216 - 8 - 4 = 204 colours,
                // just what fits before the high greys.
                const bool brightPair = (r == 51 && g == 255 && b == 0) || (r == 0 && g == 255 && b == 51) ||
                                        (r == 51 && g == 0 && b == 255) || (r == 0 && g == 51 && b == 255);
                if (brightPair)
                    continue;
                e[std::size_t(n++)] = {BYTE(r), BYTE(g), BYTE(b), SPaletteTable::kFree};
            }
    for (const BYTE g : kGreysHigh)
        e[std::size_t(n++)] = {g, g, g, SPaletteTable::kFree};
    return e;
}

// Filled during static initialisation, so a table must not be constructed by a static object of
// another source file, which may be initialised first.
const std::array<SPaletteEntry, SPaletteTable::kSize> kInitialEntries = MakeInitialEntries();

// Pure white and black are kept for entries 255 and 0, so that token colours never merge with them.
void ApplyGreyRule(SPaletteEntry& entry, int index)
{
    // Only equal channels are touched, so (255, 255, 0) keeps its full values.
    if (entry.red != entry.green || entry.green != entry.blue)
        return;
    if (entry.red == 255 && index != 255)
        entry.red = entry.green = entry.blue = 254;
    else if (entry.red == 0 && index != 0)
        entry.red = entry.green = entry.blue = 1;
}

// DefineBuiltinTokens uses the numbers 90 to 100, so tokens the text introduces start behind them.
constexpr int kFirstNewToken = 101;
} // namespace

SPaletteTable::SPaletteTable(int reserved) : entries(kInitialEntries)
{
    // Half of the reserved entries lie at each end: 20 gives first = 10 and end = 246. With 0 the
    // range would be 0 to 256, which the checks below narrow to 1 to 255 to keep black and white
    // out of it.
    const int half = std::clamp(reserved, 0, kSize) / 2;
    first = half;
    end = kSize - half;
    // The reserved entries are the static colours the table already starts with.
    entries[0] = {0, 0, 0, entries[0].flags};
    entries[255] = {255, 255, 255, entries[255].flags};
    if (first == 0)
        first = 1;
    if (end == kSize)
        end = kSize - 1;
}

// Setting a free entry uses up one free entry; forcing a taken one leaves their number unchanged,
// because the old colour goes back into the free set.
bool SPaletteTable::SetColour(int token, COLORREF colour, bool force)
{
    if (token < 0 || token >= kSize)
        return false;
    SPaletteEntry& target = entries[std::size_t(token)];
    const BYTE flags = target.flags;
    if (flags != kFree)
    {
        if (!force)
            return false;
        // Marked free, the old colour can be moved as a free one, and the target itself can win
        // the search below.
        target.flags = kFree;
    }
    SPaletteEntry wanted{GetRValue(colour), GetGValue(colour), GetBValue(colour), 0};
    ApplyGreyRule(wanted, token);
    int nearest = -1;
    int best = std::numeric_limits<int>::max();
    // For example (10, 200, 30) for token 40 of a new table finds (0, 204, 51) in entry 51 at a
    // squared distance of 100 + 16 + 441 = 557, so entry 51 takes over the (0, 102, 102) of entry
    // 40.
    for (int i = first; i < end; ++i)
    {
        const SPaletteEntry& e = entries[std::size_t(i)];
        if (e.flags != kFree)
            continue;
        const int dr = int(e.red) - wanted.red, dg = int(e.green) - wanted.green, db = int(e.blue) - wanted.blue;
        const int distance = dr * dr + dg * dg + db * db;
        // The strict comparison lets the lowest index win among equal distances.
        if (distance < best)
        {
            best = distance;
            nearest = i;
        }
    }
    // Only a token outside first to end gets here, since inside that range the target is itself
    // free and takes part in the search. Putting its flags back leaves the table as it was.
    if (nearest < 0)
    {
        target.flags = flags;
        return false;
    }
    // The old colour has to be moved out before the target is overwritten. If the target is its
    // own nearest entry, the old colour is simply replaced.
    if (nearest != token)
        entries[std::size_t(nearest)] = target;
    target = wanted;
    return true;
}

SPaletteTable SPaletteTable::Derive(const SPaletteTable& source, double saturation, double luminance)
{
    SPaletteTable table = source;
    // With both factors at 1 the trip through HLS is skipped, because its rounding would alter
    // colours that are meant to be plain copies.
    const bool scale = std::abs(saturation - 1) > 0.001 || std::abs(luminance - 1) > 0.001;
    // Free entries are scaled along with the set ones and the flags stay as copied; entries 0 and
    // 255 lie outside the range.
    for (int i = table.first; i < table.end; ++i)
    {
        SPaletteEntry& e = table.entries[std::size_t(i)];
        if (scale)
        {
            const int hls = pmx::ScaleLuminance(
                pmx::ScaleSaturation(pmx::RGBToHLS(RGB(e.red, e.green, e.blue)), saturation), luminance);
            const COLORREF rgb = pmx::HLSToRGB(hls);
            e.red = GetRValue(rgb);
            e.green = GetGValue(rgb);
            e.blue = GetBValue(rgb);
        }
        // Scaling can turn a colour into pure black or white, so the rule has to be applied again.
        ApplyGreyRule(e, i);
    }
    return table;
}

// The index is not checked; it must lie within 0 to 255.
COLORREF SPaletteTable::GetColour(int index) const
{
    const SPaletteEntry& e = entries[std::size_t(index)];
    return RGB(e.red, e.green, e.blue);
}

// Only a reference is kept, so tokens must outlive the database.
CPaletteDB::CPaletteDB(CColourTokens& tokens) : m_tokens(tokens) {}

CPaletteDB::CPaletteDB() : CPaletteDB(CColourTokens::Instance()) {}

void CPaletteDB::Build(const CPresLibBuffer& text, pmx::CProgressMonitor& monitor)
{
    if (m_built)
        return;
    const env::CContextScope scope(u"Building S-57 palettes", u"", __FILE__, __LINE__);
    const std::vector<SPresLibColour> colours = ImportPalettes(text, monitor);
    std::array<bool, ePaletteCount> received{};
    int added = 0;
    int nextToken = kFirstNewToken;
    for (const SPresLibColour& colour : colours)
    {
        int token = m_tokens.Find(colour.token);
        if (token < 0)
        {
            // Numbers that already have a name are skipped. nextToken stays on the number just
            // registered, and the next unknown token moves past it here.
            while (nextToken < SPaletteTable::kSize && m_tokens.GetName(nextToken) != u"Unknown")
                ++nextToken;
            // Token numbers are palette entries: past the last entry a new token has nowhere to go.
            if (nextToken >= SPaletteTable::kSize || !m_tokens.Register(nextToken, colour.token))
            {
                monitor.Log(pmx::CLogger::eLevelTechnical,
                            QStringLiteral("No palette entry left for colour token ") + colour.token);
                continue;
            }
            token = nextToken;
            // Counts new names, not colours: two colours for one unknown token add 1.
            ++added;
        }
        if (colour.tableIndex < 0 || colour.tableIndex >= ePaletteCount)
            continue; // a colour of no known table
        // Without force, the first of several colours for a token in one table stays.
        m_palettes[std::size_t(colour.tableIndex)].SetColour(token, colour.colour, false);
        received[std::size_t(colour.tableIndex)] = true;
    }
    // The copies are made after the last text colour, so they hold all of them, and before the
    // built-in tokens, which are then set in each table on its own.
    if (!received[eNightUnfiltered])
        m_palettes[eNightUnfiltered] = SPaletteTable::Derive(m_palettes[eNight], 1, 1);
    if (!received[eDayBright])
        m_palettes[eDayBright] = SPaletteTable::Derive(m_palettes[eDay], 1, 1);
    if (!received[eDayBlackBack])
        m_palettes[eDayBlackBack] = SPaletteTable::Derive(m_palettes[eDay], 1, 1);
    // DefineColour queues its arguments while m_built is false. Set any later, the built-in
    // colours would be queued too, and the loop below would append to m_pending while walking it.
    m_built = true;
    DefineBuiltinTokens();
    for (const SPending& p : m_pending)
        DefineColour(p.token, p.colours[0], p.colours[1], p.colours[2], p.colours[3], p.colours[4]);
    m_pending.clear();
    if (added > 0)
        monitor.Log(pmx::CLogger::eLevelTechnical, QStringLiteral("Imported ") +
                                                       pmx::FormatNumberWhole(double(added), LOCALE_USER_DEFAULT) +
                                                       QStringLiteral(" new colours"));
}

// The blends do not force, so a colour the text gave for one of these tokens stays, while the
// fixed colours below replace it. If the registry lacks one of the four source names, BlendColour
// gets a negative number and does nothing.
void CPaletteDB::DefineBuiltinTokens()
{
    const auto token = [&](int index, const char16_t* name)
    {
        m_tokens.Register(index, QString::fromUtf16(name));
        return index;
    };
    const int depmd = m_tokens.Find(u"DEPMD"), depdw = m_tokens.Find(u"DEPDW");
    const int depms = m_tokens.Find(u"DEPMS"), depvs = m_tokens.Find(u"DEPVS");
    BlendColour(token(90, u"depvd"), depmd, depdw, 0.33);
    BlendColour(token(91, u"depsd"), depmd, depdw, 0.67);
    BlendColour(token(92, u"depss"), depms, depmd, 0.5);
    BlendColour(token(93, u"depus"), depvs, depms, 0.5);
    const COLORREF black = RGB(0, 0, 0), white = RGB(255, 255, 255);
    DefineColour(token(94, u"trblk"), black, black, black, black, black);
    DefineColour(token(95, u"trwht"), white, white, white, white, white);
    DefineColourFromDay(token(96, u"esyld"), RGB(0, 153, 51), RGB(0, 153, 51), RGB(0, 153, 51));
    DefineColourFromDay(token(97, u"catld"), RGB(89, 167, 5), RGB(89, 167, 5), RGB(89, 167, 5));
    DefineColourFromDay(token(98, u"nunld"), RGB(216, 239, 177), RGB(89, 122, 24), RGB(41, 57, 11));
    DefineColourFromDay(token(99, u"bryel"), RGB(255, 255, 0), RGB(140, 140, 0), RGB(64, 64, 0));
    DefineColourFromDay(token(100, u"tidia"), RGB(200, 0, 255), RGB(200, 0, 255), RGB(200, 0, 255));
}

bool CPaletteDB::DefineColour(int token, COLORREF dayBright, COLORREF day, COLORREF dayBlackBack, COLORREF dusk,
                              COLORREF night)
{
    if (!m_built)
    {
        if (token < 0 || token >= SPaletteTable::kSize)
            return false;
        m_pending.push_back({token, {dayBright, day, dayBlackBack, dusk, night}});
        return true;
    }
    // The order must match EPalette; night appears twice, for eNight and eNightUnfiltered.
    const std::array<COLORREF, ePaletteCount> colours{dayBright, day, dayBlackBack, dusk, night, night};
    for (std::size_t p = 0; p < m_palettes.size(); ++p)
        if (!m_palettes[p].SetColour(token, colours[p], true))
            return false;
    return true;
}

COLORREF CPaletteDB::Lighten(COLORREF day)
{
    return pmx::HLSToRGB(pmx::ScaleLuminance(pmx::ScaleSaturation(pmx::RGBToHLS(day), 1.0), 1.5157));
}

bool CPaletteDB::DefineColourFromDay(int token, COLORREF day, COLORREF dusk, COLORREF night)
{
    const COLORREF bright = Lighten(day);
    return DefineColour(token, bright, day, bright, dusk, night);
}

// Each palette mixes its own two entries, so a and b must have their colours before this is
// called. An entry that is still free contributes whatever halftone it holds.
bool CPaletteDB::BlendColour(int token, int a, int b, double weightA)
{
    if (a < 0 || a >= SPaletteTable::kSize || b < 0 || b >= SPaletteTable::kSize)
        return false;
    for (SPaletteTable& palette : m_palettes)
    {
        const SPaletteEntry& ea = palette.entries[std::size_t(a)];
        const SPaletteEntry& eb = palette.entries[std::size_t(b)];
        // The fraction is cut off, not rounded: 10 and 21 at weight 0.5 give 15.5 and so 15. A
        // weight from 0 to 1 keeps the result within a byte.
        const auto mix = [&](BYTE x, BYTE y) { return BYTE(int(x * weightA + y * (1 - weightA))); };
        if (!palette.SetColour(token, RGB(mix(ea.red, eb.red), mix(ea.green, eb.green), mix(ea.blue, eb.blue)),
                               false))
            return false;
    }
    return true;
}
} // namespace s57
