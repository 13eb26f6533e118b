/*
 * Loads a presentation library and finds the symbology entry for a feature. The constructor picks
 * a text and its options by kind, Load builds palettes, symbols and look-up tables from it, and
 * AddBuiltinEntries then puts the program's own entries and colours over those of the text.
 * Entries live in one shared list, and the look-up tables hold 16-bit indices into it. A look-up
 * chooses by primitive, object class and attribute conditions and keeps its answer in a cache word
 * that belongs to the feature. Until the tables are built, added entries wait in a queue and
 * look-ups give null.
 */
#include "s57/PresentationLibrary.h"

#include "env/ContextScope.h"
#include "file/FileMapping.h"
#include "file/FileName.h"
#include "pmx/ProgressMonitor.h"
#include "s57/Catalogue.h"
#include "s57/Feature.h"
#include "s57/ListOfAttributes.h"
#include "s57/ListValue.h"
#include "s57/PresLibFile_Symbologies.h"
#include "s57/PresLibLine.h"
#include "s57/PresLibTexts.h"

#include <cctype>
#include <algorithm>
#include <charconv>
#include <limits>
#include <optional>

namespace s57
{
namespace
{
// Separate bits, so that a kind can ask for several groups: kind 9 combines 1, 2, 4 and 8 to 15.
enum EBuiltin : unsigned
{
    eOverlay = 1,
    eLandAndBoundary = 2,
    eCoverage = 4,
    eTidalPanel = 8,
    eDepthColours = 16
};

struct SKind
{
    std::string_view (*text)();
    // Handed on to the reader of the look-up entries.
    bool objectNames;
    // Instruction that replaces the text's entry for land areas; an empty one leaves the text's
    // entry in place.
    const char16_t* land;
    unsigned builtins;
};

// The position is the kind number that callers pass, so a new kind goes at the end. The tests use
// 14 as a kind without a text.
constexpr std::array<SKind, 14> kKinds{{
    {GetPresLibText_Routeing, false, u"", eLandAndBoundary},
    {GetPresLibText_Lights, false, u"", eLandAndBoundary},
    {GetPresLibText_Background, false, u"WC(esyld);LS(SOLD,1,CHBLK)", eLandAndBoundary},
    {GetPresLibText_Background, false, u"WC(catld);LS(SOLD,1,CHBLK)", eLandAndBoundary},
    {GetPresLibText_Background, false, u"", eLandAndBoundary},
    {GetPresLibText_Background, false, u"AC(trwht)", eLandAndBoundary},
    {GetPresLibText_Background, false, u"WC(nunld);LS(SOLD,1,nunld)", eLandAndBoundary},
    {GetPresLibText_Ed4, false, u"", eLandAndBoundary | eCoverage},
    {GetPresLibText_Ed4, true, u"", eOverlay | eLandAndBoundary | eCoverage},
    {GetPresLibText_Ed4, true, u"", eOverlay | eLandAndBoundary | eCoverage | eTidalPanel},
    {GetPresLibText_Aml, true, u"", eLandAndBoundary | eCoverage},
    {GetPresLibText_Aml, true, u"", eOverlay | eLandAndBoundary | eCoverage},
    {GetPresLibText_SourceDiagrams, false, u"", 0},
    {GetPresLibText_Ed4, true, u"", eDepthColours | eCoverage},
}};

// Object class codes down to kTsPad. AddSymbology refuses a code that the catalogue does not know,
// and AddBuiltinPair does not report it.
constexpr int kLndare = 71;
constexpr int kPolbnd = 45002;
constexpr int kNoinfo = 21384;
constexpr int kTempnm = 21385;
constexpr int kPrelnm = 21386;
constexpr int kMCscl = 301;
constexpr int kMCovr = 302;
constexpr int kTsPad = 138;
// Colour token numbers of the palettes, not object classes.
constexpr int kLitrd = 37;
constexpr int kDepsc = 49;
constexpr int kDepcn = 50;

// A number as the C library reads it from the text's start (blanks and a sign allowed); no digits give
// 0. True when the number ends the text or a blank follows it.
template <typename T> bool Convert(QStringView text, T& value)
{
    // Numbers are ASCII; any other character ends one, as a '?' does.
    char bytes[64];
    const qsizetype n = std::min<qsizetype>(text.size(), qsizetype(sizeof bytes));
    for (qsizetype i = 0; i < n; ++i)
        bytes[i] = text[i].unicode() < 0x80 ? char(text[i].unicode()) : '?';
    const char* p = bytes;
    const char* end = bytes + n;
    // Past the buffer the text goes on, so a number that fills it does not end the text.
    const bool cut = text.size() > n;
    // Decides the result: "12 m" and "12" give 12 and true, while "12m" gives 12 and false.
    const auto ends = [&](const char* at) { return at == end ? !cut : *at == ' '; };
    while (p < end && std::isspace(static_cast<unsigned char>(*p)))
        ++p;
    // from_chars takes no plus sign, so it is skipped here. Before a minus it stays, so "+-5" is
    // not read as -5 but gives 0 and false.
    if (p < end && *p == '+' && p + 1 < end && *(p + 1) != '-')
        ++p;
    // from_chars leaves the value alone when it fails, so this 0 is the answer for a text without
    // digits. An empty or blank text ends at once and therefore gives 0 and true.
    value = 0;
    const auto [stop, error] = std::from_chars(p, end, value);
    if (error == std::errc::invalid_argument)
        return ends(p);
    // An integer too large for the type becomes the nearest limit, chosen by the sign.
    if (error == std::errc::result_out_of_range)
        value = *p == '-' ? std::numeric_limits<T>::lowest() : std::numeric_limits<T>::max();
    return ends(stop);
}

bool ConditionHolds(const CSymbology::SAttributeCondition& condition, const CListOfAttributes& attributes)
{
    const char16_t* raw = nullptr;
    const bool present = attributes.FindValue(std::uint32_t(condition.code), raw);
    const QStringView value = present ? QStringView(raw) : QStringView();
    const QString& wanted = condition.value;
    // A condition without a value asks that the attribute is there with some value.
    if (wanted.isEmpty())
        return present && !value.isEmpty();
    // A question mark asks for the opposite, an attribute that is absent or empty. It has to come
    // before the test for absence below, which fails all the remaining forms.
    if (wanted.startsWith(u'?'))
        return !present || value.isEmpty();
    if (!present)
        return false;
    const int type = GetAttributeType(condition.code);
    if (wanted.startsWith(u'*'))
    {
        // After the star comes a list of alternatives. A single number must be among them, and a
        // list must share at least one number with them; with other attribute types the condition
        // does not hold.
        const CListValue listed(wanted.mid(1));
        if (type == eEnumerated || type == eInteger)
        {
            long long number = 0;
            Convert(value, number);
            for (const std::uint16_t v : listed.GetValues())
                if (v == number)
                    return true;
            return false;
        }
        return type == eList && CListValue(value.toString()).Intersects(listed);
    }
    switch (type)
    {
    case eEnumerated:
    case eInteger:
    {
        long long a = 0, b = 0;
        // Compared as numbers, so "04" equals "4". Text behind a number makes the condition fail,
        // even if the numbers agree.
        return Convert(QStringView(wanted), a) && Convert(value, b) && a == b;
    }
    case eList:
    {
        const CListValue numbers(wanted), feature(value.toString());
        const auto& prefix = numbers.GetValues();
        const auto& list = feature.GetValues();
        // The feature's list must begin with the wanted numbers in their order: 3,4 is met by
        // 3,4,1 but not by 4,3 or by 3 alone.
        return prefix.size() <= list.size() && std::equal(prefix.begin(), prefix.end(), list.begin());
    }
    case eFloat:
    {
        double a = 0, b = 0;
        return Convert(QStringView(wanted), a) && Convert(value, b) && a == b;
    }
    default:
        return wanted == value;
    }
}
} // namespace

CPresentationLibrary::CPresentationLibrary(int kind, pmx::CProgressMonitor* monitor, int cacheSlot,
                                           const file::CFileName& file)
    : m_cacheSlot(cacheSlot)
{
    // A kind outside the table has no text: nothing is loaded and the library answers no look-up.
    if (kind < 0 || kind >= int(kKinds.size()))
        return;
    // Stands in when the caller gives no monitor, as Load takes a reference.
    pmx::CProgressMonitor silent;
    Load(kKinds[std::size_t(kind)].text(), monitor ? *monitor : silent, file, kKinds[std::size_t(kind)].objectNames);
    // Has to follow Load: the depth colours are copied from the loaded palettes.
    AddBuiltinEntries(kind);
}

CPresentationLibrary::~CPresentationLibrary() = default;

void CPresentationLibrary::Load(std::string_view builtinText, pmx::CProgressMonitor& monitor,
                                const file::CFileName& file, bool objectNames)
{
    const env::CContextScope scope(u"Loading Presentation Library", u"", __FILE__, __LINE__);
    // Declared outside the branch because the buffer points into the mapping, which must stay open
    // until the last build step is done.
    std::optional<file::CFileMapping> mapping;
    CPresLibBuffer text;
    // A named file takes the place of the whole built-in text; the two are not merged.
    if (!file.GetTitle().isEmpty())
    {
        mapping.emplace(file.AsString(), false, 0, false);
        text = CPresLibBuffer(std::string_view(reinterpret_cast<const char*>(mapping->GetData()),
                                               std::size_t(mapping->GetLength())));
    }
    else
        text = CPresLibBuffer(builtinText);
    // Point symbols are built before lines, areas and look-up entries, which receive this library
    // to find point symbols by name. An exception from a step leaves m_built false, so look-ups go
    // on giving null.
    m_palettes.Build(text, monitor);
    m_points.Build(text, monitor, *this);
    m_lines.Build(text, monitor, *this);
    m_areas.Build(text, monitor, *this);
    BuildLookupTables(text, monitor, objectNames);
}

void CPresentationLibrary::BuildLookupTables(const CPresLibBuffer& text, pmx::CProgressMonitor& monitor,
                                             bool objectNames)
{
    // The tables are built once; a second Load leaves them as they are.
    if (m_built)
        return;
    const env::CContextScope scope(u"Building Symbology Table", u"", __FILE__, __LINE__);
    PresLibFile::SymbologyList entries = PresLibFile::ReadSymbologies(text, monitor, this, objectNames);
    // Index 0 stays null, so an answer of 0 means that there is no entry.
    m_symbologies.push_back(nullptr);
    for (auto& [name, entry] : entries)
    {
        CLookupTable* table = TableFor(entry->GetPrimitive(), entry->IsPlainTable());
        if (!table)
            continue;
        if (name == u"######")
        {
            // The index must fit the 16 bits that the tables and the cache word have for it; a
            // default beyond that is dropped.
            if (m_symbologies.size() > CLookupTable::kMaxIndex)
                continue;
            table->SetDefaultIndex(std::uint16_t(m_symbologies.size()));
            m_symbologies.push_back(std::move(entry));
        }
        else
            table->Insert(m_symbologies, CObjectClass(name).GetCode(), std::move(entry), false, -1);
    }
    // Set before the queue is emptied, or AddSymbology would queue the entries again. The swap
    // gives the loop a list of its own to walk.
    m_built = true;
    std::vector<SPending> pending;
    pending.swap(m_pending);
    for (SPending& p : pending)
        AddSymbology(p.objectCode, std::move(p.entry), p.position, p.replace);
}

bool CPresentationLibrary::AddSymbology(int objectCode, std::shared_ptr<CSymbology> entry, int position,
                                        bool replace)
{
    // False is returned for an unknown object class alone. An entry whose primitive has no table
    // is dropped and still gives true.
    if (!CObjectClass(objectCode).IsKnown())
        return false;
    if (!m_built)
    {
        m_pending.push_back({objectCode, std::move(entry), position, replace});
        return true;
    }
    if (CLookupTable* table = TableFor(entry->GetPrimitive(), entry->IsPlainTable()))
        table->Insert(m_symbologies, objectCode, std::move(entry), replace, position);
    return true;
}

bool CPresentationLibrary::DefineColour(int token, COLORREF day, COLORREF dusk, COLORREF night)
{
    // The palettes take five colours, and the first three all get the day colour.
    return m_palettes.DefineColour(token, day, day, day, dusk, night);
}

const CLookupTable* CPresentationLibrary::GetLookupTable(int primitive, bool plain) const
{
    // Primitives 1 and 4 share the point tables. Lines have one table, so plain makes no
    // difference for them.
    switch (primitive)
    {
    case 1:
    case 4:
        return &m_tables[plain ? eSimplified : ePaperChart];
    case 2:
        return &m_tables[eLines];
    case 3:
        return &m_tables[plain ? ePlainBoundaries : eSymbolizedBoundaries];
    default:
        return nullptr;
    }
}

CLookupTable* CPresentationLibrary::TableFor(int primitive, bool plain)
{
    // The cast is valid because this method is not const, so the tables it reaches belong to a
    // library that may be changed.
    return const_cast<CLookupTable*>(GetLookupTable(primitive, plain));
}

const CSymbology* CPresentationLibrary::LookUp(CFeature& feature, bool plain) const
{
    return LookUp(feature.GetPrimitive(), feature.GetObjectClass(), feature.GetAttributes(),
                  feature.GetCacheWord(m_cacheSlot), plain);
}

const CSymbology* CPresentationLibrary::LookUp(int primitive, int objectCode, const CListOfAttributes& attributes,
                                               std::atomic_ref<int> cacheWord, bool plain) const
{
    const CLookupTable* table = GetLookupTable(primitive, plain);
    if (!m_built || !table)
        return nullptr;
    // The upper 16 bits hold the stamp of the table that gave the answer and the lower 16 the
    // index: stamp 5 and index 12 make 5 * 65536 + 12 = 327692. Both travel in one word, so
    // relaxed order is enough. A hit does not look at the object class or the attributes again.
    const auto cached = std::uint32_t(cacheWord.load(std::memory_order_relaxed));
    if ((cached >> 16) == table->GetStamp())
    {
        const std::size_t index = cached & 0xFFFF;
        return index < m_symbologies.size() ? m_symbologies[index].get() : nullptr;
    }
    std::uint16_t answer = table->GetDefaultIndex();
    if (const std::vector<std::uint16_t>* indices = table->FindIndices(objectCode))
    {
        // The first entry of a class answers when no other matches, and its own conditions are not
        // tested. Among the rest the first match wins, so their order in the table decides.
        answer = indices->front();
        for (std::size_t i = 1; i < indices->size(); ++i)
            if (MatchesAttributes(*m_symbologies[(*indices)[i]], attributes))
            {
                answer = (*indices)[i];
                break;
            }
    }
    // Stored even when the answer is 0, so a feature without an entry is not searched for again.
    cacheWord.store(int((std::uint32_t(table->GetStamp()) << 16) | answer), std::memory_order_relaxed);
    return m_symbologies[answer].get();
}

bool CPresentationLibrary::MatchesAttributes(const CSymbology& entry, const CListOfAttributes& attributes)
{
    // All conditions must hold; an entry without conditions matches every feature.
    for (const auto& condition : entry.GetAttributes())
        if (!ConditionHolds(condition, attributes))
            return false;
    return true;
}

int CPresentationLibrary::FindPointSymbol(const QString& name) const
{
    const int value = m_points.FindValue(name);
    // Turns the table's no-symbol number into the -1 that callers of the finder expect.
    return value == m_points.GetNoSymbol() ? -1 : value;
}

const CSymbol* CPresentationLibrary::GetPointSymbolObject(int number) const
{
    return m_points.IsBuilt() ? m_points.GetSymbol(number) : nullptr;
}

void CPresentationLibrary::AddBuiltinPair(std::initializer_list<int> objectCodes, int primitive,
                                          int displayPriority, int category, unsigned viewingGroup,
                                          const QString& instruction)
{
    // Adds the entry for both table styles. For lines both passes reach the same table.
    for (const bool plain : {true, false})
    {
        const auto entry = std::make_shared<CSymbology>(primitive, plain, displayPriority, false, category,
                                                        viewingGroup, CSymbology::AttributeCombination{},
                                                        instruction, this);
        // The object classes share one entry. It goes to position 0 with replacement asked for, so
        // that it takes precedence over what the text gave.
        for (const int code : objectCodes)
            AddSymbology(code, entry, 0, true);
    }
}

void CPresentationLibrary::AddBuiltinEntries(int kind)
{
    const SKind& k = kKinds[std::size_t(kind)];
    if (k.builtins & eOverlay)
        for (const int code : {kTempnm, kPrelnm, kNoinfo})
            AddBuiltinPair({code}, 3, 7, 0, 0, QStringLiteral("CS(bio___01)"));
    if (k.builtins & eLandAndBoundary)
    {
        const QString land = QString::fromUtf16(k.land);
        if (!land.isEmpty())
            AddBuiltinPair({kLndare}, 3, 0, 0, 12010, land);
        AddBuiltinPair({kPolbnd}, 2, 5, 1, 21060, QStringLiteral("LS(SOLD,1,OUTLL)"));
    }
    if (k.builtins & eDepthColours)
    {
        // Gives the tokens kDepsc and kDepcn the colour that kLitrd has in the same palette, for
        // day, dusk and night.
        const COLORREF day = m_palettes.GetPalette(CPaletteDB::eDay).GetColour(kLitrd);
        const COLORREF dusk = m_palettes.GetPalette(CPaletteDB::eDusk).GetColour(kLitrd);
        const COLORREF night = m_palettes.GetPalette(CPaletteDB::eNight).GetColour(kLitrd);
        for (const int token : {kDepsc, kDepcn})
            m_palettes.DefineColour(token, day, day, day, dusk, night);
    }
    if (k.builtins & eCoverage)
        AddBuiltinPair({kMCovr, kMCscl}, 3, 1, 2, 31040, QStringLiteral("CS(DATCVR03)"));
    if (k.builtins & eTidalPanel)
        AddBuiltinPair({kTsPad}, 1, 4, 2, 33060, QStringLiteral("SY(tidstr02)"));
}
} // namespace s57
