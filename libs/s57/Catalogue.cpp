/*
 * Answers questions about S-57 object classes and attributes: acronyms, names, attribute sets,
 * product membership and readable values. Two catalogues, each a function-local static, are built
 * from the compiled row tables on first use and map codes to entries and acronyms to codes. The
 * public functions look among the table rows first and among the extension rows second. The class
 * catalogue is constant once built, while the attribute catalogue still takes rows through
 * RegisterExtendedAttribute. FormatAttributeValue picks the enumeration, list or coded-string path
 * by the attribute's type.
 */
#include "s57/Catalogue.h"

#include "s57/ListValue.h"
#include "s57/Prime.h"

#include "pmx/NumberText.h"
#include "pvc/Iso8601.h"
#include "pvcui/Clock.h"
#include "pvcui/DateTimeFormatter.h"
#include "s57/Agency.h"

#include <algorithm>
#include <array>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>

namespace s57
{
namespace
{
// The group column of the tables. These numbers are not array positions in the entries: ListIndex
// puts eAml at 1 and eInland at 2.
enum EGroup : int
{
    eS57 = 0,
    eInland = 1,
    eAml = 2
};

// A row's sets A, B and C are one unbroken stretch of kClassAttributeCodes, starting at
// firstAttribute and cut by setSizes.
struct SClassRow
{
    ObjectCode code;
    std::u16string_view acronym;
    std::u16string_view name;
    int group;
    int firstAttribute;
    std::array<int, 3> setSizes;
};

struct SAttributeRow
{
    AttributeCode code;
    int type;
    std::u16string_view acronym;
    std::u16string_view name;
    int group;
};

// Rows of one attribute code must stand next to each other, as ValuesOf takes a single run of
// them.
struct SValueRow
{
    AttributeCode code;
    int value;
    std::u16string_view meaning;
};

// Extensions carry no group, type, attribute sets or value list, so the functions below give them
// simpler answers than table rows.
struct SExtensionRow
{
    std::int32_t code;
    std::u16string_view acronym;
    std::u16string_view title;
};

constexpr SClassRow kClasses[] = {
#include "s57/tables/ObjectClasses.inc"
};

constexpr AttributeCode kClassAttributeCodes[] = {
#include "s57/tables/ObjectClassAttributeCodes.inc"
};

constexpr SAttributeRow kAttributes[] = {
#include "s57/tables/Attributes.inc"
};

constexpr SValueRow kValues[] = {
#include "s57/tables/AttributeValues.inc"
};

// Rows no free table carries.
constexpr SClassRow kPortEncClasses[] = {
    {31600, u"chnsec", u"Channel Section", eS57, 0, {}},
    {31601, u"clrseg", u"Clearance Segment", eS57, 0, {}},
    {31602, u"conrod", u"Connection Rod", eS57, 0, {}},
    {31603, u"drgfld", u"Dredge field", eS57, 0, {}},
    {31604, u"extmod", u"Outline of External Model", eS57, 0, {}},
    {31605, u"m_aenc", u"Accuracy of ENC data", eS57, 0, {}},
};

// These rows set no product flag; IsInProduct names their codes itself under product 80.
constexpr SClassRow kNoticeClasses[] = {
    {21385, u"tempnm", u"Temporary Notice to Mariners", eS57, 0, {}},
    {21386, u"prelnm", u"Preliminary Notice to Mariners", eS57, 0, {}},
    {21384, u"noinfo", u"No Information", eS57, 0, {}},
};

constexpr SExtensionRow kExtensionClasses[] = {
    {45001, u"ostrla", u"Ostrel Licence Area"},
    {45002, u"polbnd", u"Political boundary"},
};

constexpr SAttributeRow kPortEncAttributes[] = {
    {31601, eFreeText, u"modfil", u"External Model File", eS57},
    {31602, eEnumerated, u"modtyp", u"External Model Type", eS57},
    {31600, eFloat, u"angslp", u"Angle of the Slope", eS57},
    {31603, eEnumerated, u"batacc", u"Accuracy of bathymetric data", eS57},
    {31604, eFloat, u"topacc", u"Topographic Accuracy", eS57},
};

constexpr SValueRow kPortEncValues[] = {
    {31602, 1, u"Channel Reference Model"},
    {31602, 2, u"Gridded Bathymetry"},
    {31603, 1, u"Special"},
    {31604, 1, u"Zone A"},
    {31604, 2, u"Zone B"},
};

constexpr SAttributeRow kAffectedEncs = {22284, eFreeText, u"encaff", u"Affected ENCs", eAml};

// Attributes and classes are held in separate catalogues, so attribute 45001 does not clash with
// class 45001.
constexpr SExtensionRow kExtensionAttributes[] = {
    {45000, u"ostrhv", u"Ostrel Havrun data"},
    {45001, u"zlvdat", u"Zelvane data"},
    {45102, u"floatv", u"Floating light or topmark"},
    {45103, u"mndepd", u"Minimum depth of underlying Group 1 features"},
    {45105, u"mxldep", u"Maximum least depth of underlying area DEPARE and DRGARE features"},
    {45106, u"xarcrd", u"Extended arc radius"},
    {45107, u"muuslt", u"Multiple unsectored lights at point"},
    {45108, u"midpnt", u"Mid point of a line"},
    {45109, u"cscale", u"Compilation scale"},
    {45110, u"officl", u"Official HO data"},
    {45111, u"celnam", u"Cell name"},
    {45112, u"weburl", u"A www address. Universal Resource Locator"},
    {45113, u"mnldep", u"Minimum (non drying) least depth of underlying area DEPARE and DRGARE features"},
    {45114, u"depedg", u"Depth information for an edge"},
    {45115, u"musltr", u"Multiple unsectored light at point range ranking"},
};

// S-57 classes outside the ENC product: cartographic, some meta classes and a few inland classes.
constexpr std::u16string_view kNotInEnc[] = {u"CANBNK", u"LAKSHR", u"RIVBNK", u"SQUARE", u"M_HDAT",
                                             u"M_PROD", u"M_UNIT", u"C_STAC", u"$AREAS", u"$LINES",
                                             u"$CSYMB", u"$COMPS", u"$TEXTS"};
// Matched by acronym after the class rows are in; a flag is set only on an entry that already
// exists.
constexpr std::u16string_view kBathymetricEnc[] = {u"DEPCNT", u"DEPARE", u"DRGARE", u"UNSARE",
                                                   u"SOUNDG", u"M_COVR", u"M_QUAL", u"M_SREL",
                                                   u"M_SDAT", u"M_CSCL", u"M_NPUB"};
constexpr std::u16string_view kAlsoPortEnc[] = {
    u"M_ACCY", u"BCNCAR", u"BCNISD", u"BCNSAW", u"BCNSPP", u"BOYINB", u"CTSARE", u"DOCARE",
    u"PILBOP", u"RADRFL", u"RADLNE", u"RADRNG", u"RSCSTA", u"RUNWAY", u"TS_FEB", u"UNSARE"};

// Products 51 to 56, at indexes 0 to 5 of SClassEntry::aml.
constexpr int kAmlProducts = 6;

// Schrage's form of 16807 * code mod (2^31 - 1), which spreads consecutive codes over the buckets.
struct SCodeHash
{
    std::size_t operator()(std::int32_t code) const noexcept
    {
        // The split keeps the sum within the modulus either way, so one correction is enough. Code
        // 127773 gives 0 - 2836, which becomes 2147480811, the same as 16807 * 127773.
        std::int64_t h = 16807LL * (code % 127773) - 2836LL * (code / 127773);
        if (h < 0)
            h += 2147483647;
        return static_cast<std::size_t>(static_cast<std::uint32_t>(h));
    }
};

// Together with std::equal_to<>, is_transparent lets find and contains take a view without
// building a string. Stored strings and views pass through the same operator, so equal texts hash
// alike.
struct SAcronymHash
{
    using is_transparent = void;
    std::size_t operator()(std::u16string_view text) const noexcept
    {
        return std::hash<std::u16string_view>{}(text);
    }
};

using AcronymMap = std::unordered_map<std::u16string, std::int32_t, SAcronymHash, std::equal_to<>>;

// Owns its texts because they can come from a caller at run time; table entries merely view
// constants.
struct SExtension
{
    QString acronym;
    QString title;
};

using ExtensionMap = std::unordered_map<std::int32_t, SExtension, SCodeHash>;

// The view borrows the string's buffer, so the QString must outlive it and stay unchanged
// meanwhile.
std::u16string_view View(const QString& text)
{
    return {reinterpret_cast<const char16_t*>(text.utf16()), static_cast<std::size_t>(text.size())};
}

// Copies the characters by explicit length, so the result does not depend on the table or on a
// terminator.
QString CatalogueText(std::u16string_view text)
{
    return QString(reinterpret_cast<const QChar*>(text.data()), static_cast<qsizetype>(text.size()));
}

// Catalogue index of the sets and value lists: S-57, AML, Inland ENC, the order in which they are searched.
int ListIndex(int group)
{
    return group == eS57 ? 0 : group == eAml ? 1 : 2;
}

// One entry per code, shared by the catalogues that list it: each fills its own slot in sets,
// while acronym and name have room for one row's texts.
struct SClassEntry
{
    std::u16string_view acronym;
    std::u16string_view name;
    // [catalogue][set A, B, C]
    std::array<std::array<std::span<const AttributeCode>, 3>, 3> sets{};
    bool enc = false;
    bool inland = false;
    bool bathymetric = false;
    bool port = false;
    std::array<bool, kAmlProducts> aml{};
};

// A code listed in several groups keeps a value list for each. Its acronym, name and type are
// those of the row inserted last.
struct SAttributeEntry
{
    std::u16string_view acronym;
    std::u16string_view name;
    int type = eNoRow;
    std::array<std::span<const SValueRow>, 3> values{};
};

// Takes the first run of rows with this code, or an empty span when there is none. In
// kPortEncValues, 31602 gives rows 0 and 1, while 31601 runs to the end and gives nothing.
std::span<const SValueRow> ValuesOf(AttributeCode code, std::span<const SValueRow> all)
{
    std::size_t first = 0;
    while (first < all.size() && all[first].code != code)
        ++first;
    std::size_t last = first;
    while (last < all.size() && all[last].code == code)
        ++last;
    return all.subspan(first, last - first);
}

class CClassCatalogue
{
public:
    CClassCatalogue()
    {
        // Buckets for 300 rows are set up before filling, which saves rehashing. It is a matter of
        // speed alone, since elements of an unordered_map keep their addresses through a rehash.
        const unsigned buckets = NextPrimeAbove(107 + 184 + 9);
        m_rows.rehash(buckets);
        m_acronyms.rehash(buckets);

        for (const SClassRow& row : kClasses)
        {
            // AML rows wait for a later loop, which needs the S-57 and inland entries in place to
            // see which codes are shared.
            if (row.group == eAml)
                continue;
            SClassEntry& entry = Insert(row);
            if (row.group == eS57)
                entry.enc =
                    std::find(std::begin(kNotInEnc), std::end(kNotInEnc), row.acronym) == std::end(kNotInEnc);
            else
                entry.inland = entry.port = true;
        }
        for (std::u16string_view acronym : kBathymetricEnc)
        {
            // In this constructor Find is the non-const overload, which reads m_rows. The const
            // one reads m_flat, which is still full of null pointers here.
            if (SClassEntry* entry = Find(FindAcronym(acronym)))
                entry->bathymetric = true;
        }
        for (const SClassRow& row : kPortEncClasses)
            Insert(row).port = true;
        for (std::u16string_view acronym : kAlsoPortEnc)
        {
            if (SClassEntry* entry = Find(FindAcronym(acronym)))
                entry->port = true;
        }
        // The free AML table does not say which of the six AML products a class belongs to, so its
        // classes count in all of them.
        for (const SClassRow& row : kClasses)
        {
            if (row.group != eAml)
                continue;
            // A code that already has an entry keeps its acronym and name and gains just the AML
            // sets, so the AML row's acronym is not registered for it. Insert would replace both.
            SClassEntry* entry = Find(row.code);
            if (entry)
                entry->sets[ListIndex(eAml)] = Sets(row);
            else
                entry = &Insert(row);
            entry->aml.fill(true);
        }
        for (const SClassRow& row : kNoticeClasses)
            Insert(row);
        for (const SExtensionRow& row : kExtensionClasses)
        {
            // Extensions give way to whatever is there already: a row whose acronym or code is
            // taken is skipped. They must therefore come after the table rows.
            if (m_acronyms.contains(row.acronym) || m_rows.contains(row.code) ||
                m_extensions.contains(row.code))
                continue;
            m_extensions[row.code] = {CatalogueText(row.acronym), CatalogueText(row.title)};
            m_acronyms[std::u16string(row.acronym)] = row.code;
        }
        // Has to follow the last insertion, or later classes would be missing. The pointers lead
        // into this object's m_rows, so a copy of the catalogue would still point into the
        // original.
        for (const auto& [code, entry] : m_rows)
            if (code >= 0 && code < kFlatCodes)
                m_flat[static_cast<std::size_t>(code)] = &entry;
    }

    // Every feature's class is looked up in its checks: the low codes, nearly all a cell's, by index.
    const SClassEntry* Find(ObjectCode code) const
    {
        // A null here is final: a low code without a pointer has no table row, so the map need not
        // be asked. Higher codes, such as 21384, go through the hash.
        if (code >= 0 && code < kFlatCodes)
            return m_flat[static_cast<std::size_t>(code)];
        const auto it = m_rows.find(code);
        return it == m_rows.end() ? nullptr : &it->second;
    }

    const SExtension* FindExtension(ObjectCode code) const
    {
        const auto it = m_extensions.find(code);
        return it == m_extensions.end() ? nullptr : &it->second;
    }

    // Covers table rows and extensions alike. The match is exact, case included, and 0 is returned
    // when there is none.
    ObjectCode FindAcronym(std::u16string_view acronym) const
    {
        const auto it = m_acronyms.find(acronym);
        return it == m_acronyms.end() ? 0 : it->second;
    }

private:
    SClassEntry* Find(ObjectCode code)
    {
        const auto it = m_rows.find(code);
        return it == m_rows.end() ? nullptr : &it->second;
    }

    // Walks the three sets with a running offset. With firstAttribute 10 and sizes {3, 0, 2}, set
    // A is elements 10 to 12, B stays empty and C is 13 and 14.
    static std::array<std::span<const AttributeCode>, 3> Sets(const SClassRow& row)
    {
        std::array<std::span<const AttributeCode>, 3> sets{};
        std::span<const AttributeCode> codes(kClassAttributeCodes);
        std::size_t offset = static_cast<std::size_t>(row.firstAttribute);
        for (std::size_t i = 0; i < 3; ++i)
        {
            const auto size = static_cast<std::size_t>(row.setSizes[i]);
            if (size != 0)
                sets[i] = codes.subspan(offset, size);
            offset += size;
        }
        return sets;
    }

    // A later row with the same acronym takes the acronym over.
    SClassEntry& Insert(const SClassRow& row)
    {
        // An existing entry is reused: acronym and name are replaced, but flags and the sets of
        // other groups stay. An earlier acronym of the code remains in m_acronyms and still finds
        // it.
        SClassEntry& entry = m_rows[row.code];
        entry.acronym = row.acronym;
        entry.name = row.name;
        entry.sets[ListIndex(row.group)] = Sets(row);
        m_acronyms[std::u16string(row.acronym)] = row.code;
        return entry;
    }

    static constexpr ObjectCode kFlatCodes = 1024;
    std::unordered_map<ObjectCode, SClassEntry, SCodeHash> m_rows;
    std::array<const SClassEntry*, kFlatCodes> m_flat{}; // by code, filled once m_rows is complete
    AcronymMap m_acronyms;
    ExtensionMap m_extensions;
};

class CAttributeCatalogue
{
public:
    CAttributeCatalogue()
    {
        const unsigned buckets = NextPrimeAbove(319 + 86 + 200 + 6);
        m_rows.rehash(buckets);
        m_acronyms.rehash(buckets);
        // One pass for each group, so an inland row overrides an S-57 row of the same code
        // wherever the two stand in the table. Port and AML rows come later still and override
        // both, unlike in the class catalogue, where AML rows yield.
        for (int group : {eS57, eInland})
        {
            for (const SAttributeRow& row : kAttributes)
            {
                if (row.group == group)
                    Insert(row, kValues);
            }
        }
        for (const SAttributeRow& row : kPortEncAttributes)
            Insert(row, kPortEncValues);
        for (const SAttributeRow& row : kAttributes)
        {
            if (row.group == eAml)
                Insert(row, kValues);
        }
        Insert(kAffectedEncs, {});
        // The result is ignored, so a row whose code or acronym is taken is dropped silently.
        for (const SExtensionRow& row : kExtensionAttributes)
            AddExtended(row.code, CatalogueText(row.acronym), CatalogueText(row.title));
    }

    const SAttributeEntry* Find(AttributeCode code) const
    {
        const auto it = m_rows.find(code);
        return it == m_rows.end() ? nullptr : &it->second;
    }

    const SExtension* FindExtension(AttributeCode code) const
    {
        const auto it = m_extensions.find(code);
        return it == m_extensions.end() ? nullptr : &it->second;
    }

    AttributeCode FindAcronym(std::u16string_view acronym) const
    {
        const auto it = m_acronyms.find(acronym);
        return it == m_acronyms.end() ? 0 : it->second;
    }

    bool AddExtended(AttributeCode code, const QString& acronym, const QString& title)
    {
        // All checks come before the first write, so a refusal changes nothing. m_acronyms holds
        // the acronyms of rows and extensions, so one lookup covers both.
        if (m_acronyms.contains(View(acronym)) || m_rows.contains(code) || m_extensions.contains(code))
            return false;
        m_extensions[code] = {acronym, title};
        m_acronyms[std::u16string(View(acronym))] = code;
        return true;
    }

private:
    // The value table is a parameter because the port attributes bring their own, kPortEncValues.
    void Insert(const SAttributeRow& row, std::span<const SValueRow> values)
    {
        SAttributeEntry& entry = m_rows[row.code];
        entry.acronym = row.acronym;
        entry.name = row.name;
        entry.type = row.type;
        entry.values[ListIndex(row.group)] = ValuesOf(row.code, values);
        m_acronyms[std::u16string(row.acronym)] = row.code;
    }

    std::unordered_map<AttributeCode, SAttributeEntry, SCodeHash> m_rows;
    AcronymMap m_acronyms;
    ExtensionMap m_extensions;
};

const CClassCatalogue& Classes()
{
    static const CClassCatalogue catalogue;
    return catalogue;
}

// Not const, as extended attributes can be added after construction. Nothing is ever erased, so
// pointers returned by Find and FindExtension stay valid through later additions.
CAttributeCatalogue& Attributes()
{
    static CAttributeCatalogue catalogue;
    return catalogue;
}

// Searches the S-57 list, then AML, then inland, and the first match wins: a number listed with
// two meanings shows the S-57 one. Null means no list has it.
const SValueRow* FindValue(const SAttributeEntry& entry, int value)
{
    for (std::span<const SValueRow> list : entry.values)
    {
        for (const SValueRow& row : list)
        {
            if (row.value == value)
                return &row;
        }
    }
    return nullptr;
}
// Coded strings shown as they stand.
constexpr AttributeCode kCopiedCodedStrings[] = {74,  77,  126, 129,   130,   138,   141,   143,   155,  159,
                                                 160, 166, 167, 20488, 20517, 20520, 22485, 40136, 40137};
// Coded strings parsed as ISO 8601 dates or date-times. The periodic dates 118 and 119 are left
// out because they are resolved against the present moment.
constexpr AttributeCode kDates[] = {79,    85,    86,    115,   128,   147,   151,   152,
                                    168,   169,   20484, 20519, 20530, 20540, 20545, 20563,
                                    20577, 20578, 20590, 20598, 20599, 20668};
constexpr AttributeCode kAgency = 1, kNation = 111, kProducingCountry = 122, kPeriodicDateEnd = 118,
                        kPeriodicDateStart = 119, kSourceIndication = 148, kBeachDataQuality = 20576;

bool IsIn(AttributeCode code, std::span<const AttributeCode> codes)
{
    return std::find(codes.begin(), codes.end(), code) != codes.end();
}

// The text follows the user's locale and the default time zone, so the same value can read
// differently on another computer.
QString FormatDate(const pvc::CDateTime& value)
{
    const pvcui::CDateTimeFormatter formatter(1, 0, pvc::CTimeZone::GetDefault(), LOCALE_USER_DEFAULT,
                                              pvc::CDateTime::AutomaticDst);
    return pvcui::FormatDateTime(value, formatter);
}

// Tokens and country codes name no producer or country unless the list holds them with a name.
bool CountryName(const QString& text, QString& name)
{
    // The text may be a producer token or a country code. A listed producer without a country,
    // such as "1A", fails here, though name has by then been overwritten with an empty text.
    const SAgency agency(text);
    return agency.code != SAgency::kUnknown && agency.GetCountryName(name) && !name.isEmpty();
}

// Needs no country, so "1A" succeeds here where CountryName refuses it.
bool ProducerName(const QString& text, QString& name)
{
    const SAgency agency(text);
    return agency.code != SAgency::kUnknown && agency.GetProducerName(name);
}

iso8211::AccessStatus FormatSourceIndication(const QString& value, QString& out)
{
    // Country, authority, source and identifier; the identifier keeps any further commas.
    QStringList fields = value.split(u',');
    // Folds surplus fields back into the fourth: in "GB,GB,chart,12,a,b" first "a" and then "b"
    // are appended, giving "12,a,b".
    while (fields.size() > 4)
        fields[3] += u',' + fields.takeAt(4);
    QString name;
    // The labels are written even when their fields are empty or absent. Since out grows step by
    // step, a failed lookup leaves it partly filled, for example with just "Country: ", so callers
    // must go by the status.
    out = QStringLiteral("Country: ");
    if (fields.size() > 0 && !fields[0].isEmpty())
    {
        if (!CountryName(fields[0], name))
            return iso8211::eSubfieldNotFound;
        out += name;
    }
    out += QStringLiteral(", Authority: ");
    if (fields.size() > 1 && !fields[1].isEmpty())
    {
        if (!ProducerName(fields[1], name))
            return iso8211::eSubfieldNotFound;
        out += name;
    }
    out += QStringLiteral(", Source: ");
    if (fields.size() > 2)
        out += fields[2];
    out += QStringLiteral(", ID-Code: ");
    if (fields.size() > 3)
        out += fields[3];
    return iso8211::eDataValid;
}

QString BeachDataQuality(const QString& value)
{
    static constexpr std::pair<char16_t, std::u16string_view> kMeanings[] = {
        {u'1', u"Full beach survey by especially trained team. (AML)"},
        {u'2', u"Organised beach reconnaissance. (AML)"},
        {u'3', u"Considerable information confirmed to a large extent by an experienced observer. (AML)"},
        {u'4', u"Considerable information but no expert confirmation. (AML)"},
        {u'5', u"Some information confirmed by an expert observer. (AML)"},
        {u'6', u"Some information but no expert confirmation. (AML)"},
        {u'7', u"Virtually no information other than charts, maps and publications. (AML)"},
        {u'A', u"Good recent large scale air photographic cover. (AML)"},
        {u'B', u"Good recent small scale air photographic cover available. (AML)"},
        {u'C', u"Only poor or old air photographic cover available. (AML)"},
    };
    // Lower-case letters match too. Longer texts and unlisted characters are returned as they
    // came, and the caller reports them as valid.
    if (value.size() == 1)
    {
        const char16_t c = value[0].toUpper().unicode();
        for (const auto& [key, meaning] : kMeanings)
        {
            if (key == c)
                return CatalogueText(meaning);
        }
    }
    return value;
}
} // namespace

CObjectClass::CObjectClass(const QString& acronym) : m_code(Classes().FindAcronym(View(acronym))) {}

bool CObjectClass::IsKnown() const
{
    return Classes().Find(m_code) || Classes().FindExtension(m_code);
}

bool CObjectClass::IsInProduct(int product) const
{
    const SClassEntry* entry = Classes().Find(m_code);
    // A class that is neither a table row nor an extension belongs to no product, not even product
    // 2, which takes every known class.
    if (!entry && !Classes().FindExtension(m_code))
        return false;
    switch (product)
    {
    case 1:
        // Extension classes have no entry, so their codes are compared directly and entry is
        // tested before its flags are read.
        return m_code == 45001 || (entry && entry->enc);
    case 2:
        return true;
    case 10:
        return entry && entry->inland;
    case 20:
        return entry && entry->port;
    case 25:
        return m_code == 23 || m_code == 69 || m_code == 71 || m_code == 114 || m_code == 302 ||
               m_code == 45002;
    case 80:
        return m_code == 302 || m_code == 21384 || m_code == 21385 || m_code == 21386;
    case 100:
        return m_code == 136 || m_code == 137 || m_code == 140 || m_code == 141 || m_code == 401 ||
               m_code == 45001;
    case 200:
        return entry && entry->bathymetric;
    default:
        break;
    }
    // The remaining products depend on the AML flags, which extensions do not have.
    if (!entry)
        return false;
    // Product 51 reads flag 0 and product 56 reads flag 5.
    if (product >= 51 && product <= 56)
        return entry->aml[static_cast<std::size_t>(product - 51)];
    // These products accept a class that belongs to at least one of the six.
    if (product == 57 || (product >= 101 && product <= 117))
        return std::find(entry->aml.begin(), entry->aml.end(), true) != entry->aml.end();
    return false;
}

CAttribute::CAttribute(const QString& acronym)
{
    // An empty text or one that starts with a digit is not looked up, and m_code keeps its initial
    // value.
    if (!acronym.isEmpty() && !(acronym[0] >= u'0' && acronym[0] <= u'9'))
        m_code = Attributes().FindAcronym(View(acronym));
}

QString GetObjectClassAcronym(ObjectCode code)
{
    if (const SClassEntry* entry = Classes().Find(code))
        return CatalogueText(entry->acronym);
    if (const SExtension* extension = Classes().FindExtension(code))
        return extension->acronym;
    return {};
}

QString GetObjectClassName(ObjectCode code)
{
    if (const SClassEntry* entry = Classes().Find(code))
        return CatalogueText(entry->name);
    if (const SExtension* extension = Classes().FindExtension(code))
        return extension->title;
    return {};
}

bool GetObjectClassAttributes(ObjectCode code, std::set<int>& out, int attributeSet)
{
    // Cleared before the checks, so out is empty whenever the result is false.
    out.clear();
    const SClassEntry* entry = Classes().Find(code);
    if (!entry || attributeSet < 0 || attributeSet > 2)
        return false;
    // Merges the chosen set (0, 1 or 2 for A, B or C) from all three catalogues; the std::set
    // drops codes listed twice. A known class with an empty set still returns true.
    for (const auto& sets : entry->sets)
    {
        for (AttributeCode attribute : sets[static_cast<std::size_t>(attributeSet)])
            out.insert(attribute);
    }
    return true;
}

QString GetAttributeAcronym(AttributeCode code)
{
    if (const SAttributeEntry* entry = Attributes().Find(code))
        return CatalogueText(entry->acronym);
    if (const SExtension* extension = Attributes().FindExtension(code))
        return extension->acronym;
    return {};
}

QString GetAttributeName(AttributeCode code)
{
    if (const SAttributeEntry* entry = Attributes().Find(code))
        return CatalogueText(entry->name);
    if (const SExtension* extension = Attributes().FindExtension(code))
        return extension->title;
    return {};
}

int GetAttributeType(AttributeCode code)
{
    const SAttributeEntry* entry = Attributes().Find(code);
    // Extension attributes have no type, so they give eNoRow just as unknown codes do.
    return entry ? entry->type : eNoRow;
}

QString GetEnumValueText(AttributeCode code, int value)
{
    if (const SAttributeEntry* entry = Attributes().Find(code))
    {
        if (const SValueRow* row = FindValue(*entry, value))
            return CatalogueText(row->meaning);
    }
    else if (Attributes().FindExtension(code))
    {
        // An extension has no meanings to offer, so the number itself is shown in the user's
        // format.
        return pmx::FormatNumberWhole(value, LOCALE_USER_DEFAULT);
    }
    return QStringLiteral("<unknown enum value %1>").arg(value);
}

QString GetListValueText(AttributeCode code, const CListValue& list)
{
    const bool row = Attributes().Find(code) != nullptr;
    if (!row && !Attributes().FindExtension(code))
        return QStringLiteral("<unknown list value>");
    QString text;
    for (std::uint16_t value : list.GetValues())
    {
        // A number missing from a row's lists is not dropped: it appears as the <unknown enum
        // value> text.
        const QString item =
            row ? GetEnumValueText(code, value) : pmx::FormatNumberWhole(value, LOCALE_USER_DEFAULT);
        // Skipping empty meanings avoids doubled spaces between the others.
        if (item.isEmpty())
            continue;
        if (!text.isEmpty())
            text += u' ';
        text += item;
    }
    return text;
}

iso8211::AccessStatus FormatCodedStringValue(AttributeCode code, const QString& value, QString& out)
{
    // Lookups write to this local text, so a producer or nation that is not found leaves out as it
    // was.
    QString text;
    if (code == kAgency)
    {
        if (!ProducerName(value, text))
            return iso8211::eSubfieldNotFound;
        out = text;
        return iso8211::eDataValid;
    }
    if (IsIn(code, kDates))
    {
        pvc::CDateTime date;
        if (!pvc::ParseIso8601DateTime(date, value, pvcui::GetNow(), false))
        {
            // A date that cannot be parsed is still handed back as it stands, along with the
            // error. The periodic dates below leave out untouched on failure.
            out = value;
            return iso8211::eBadNumber;
        }
        out = FormatDate(date);
        return iso8211::eDataValid;
    }
    if (code == kNation || code == kProducingCountry)
    {
        if (!CountryName(value, text))
            return iso8211::eSubfieldNotFound;
        out = text;
        return iso8211::eDataValid;
    }
    if (code == kPeriodicDateStart || code == kPeriodicDateEnd)
    {
        // A yearly start is placed before now and a yearly end after it.
        const pvc::CDateTime now = pvcui::GetNow();
        pvc::CDateTime date;
        if (!pvc::ParseIso8601Date(date, now, value, code == kPeriodicDateEnd, now, true))
            return iso8211::eBadNumber;
        out = FormatDate(date);
        return iso8211::eDataValid;
    }
    if (code == kSourceIndication)
        return FormatSourceIndication(value, out);
    if (code == kBeachDataQuality)
    {
        out = BeachDataQuality(value);
        return iso8211::eDataValid;
    }
    if (IsIn(code, kCopiedCodedStrings))
    {
        out = value;
        return iso8211::eDataValid;
    }
    // A coded string with no rule above is reported as not found, and out is not written.
    return iso8211::eSubfieldNotFound;
}

iso8211::AccessStatus FormatAttributeValue(AttributeCode code, const QString& value, QString& out)
{
    if (value.isEmpty())
    {
        out.clear();
        return iso8211::eSubfieldEmpty;
    }
    const SAttributeEntry* entry = Attributes().Find(code);
    if (!entry)
    {
        // An extension's value is passed through unformatted; a code known to neither table nor
        // extensions is a field error.
        if (!Attributes().FindExtension(code))
            return iso8211::eFieldDataProblem;
        out = value;
        return iso8211::eDataValid;
    }
    switch (entry->type)
    {
    case eEnumerated:
    {
        int error = 0;
        // Text that is not a whole number is eBadNumber, while a number without a meaning is
        // eSubfieldNotFound. Neither case writes out.
        const int number = pvc::ParseIntegerChecked(value, 10, error);
        if (error != 0)
            return iso8211::eBadNumber;
        const SValueRow* row = FindValue(*entry, number);
        if (!row)
            return iso8211::eSubfieldNotFound;
        out = CatalogueText(row->meaning);
        return iso8211::eDataValid;
    }
    case eList:
    {
        const CListValue list(value);
        QStringList meanings;
        bool all = true;
        for (std::uint16_t member : list.GetValues())
        {
            // Unknown members are left out of the text but remembered. If 1 has a meaning and 9
            // has none, a list of both gives the meaning of 1 together with eSubfieldNotFound, so
            // out is usable even then.
            if (const SValueRow* row = FindValue(*entry, member))
                meanings.append(CatalogueText(row->meaning));
            else
                all = false;
        }
        out = meanings.join(QStringLiteral(", "));
        return all ? iso8211::eDataValid : iso8211::eSubfieldNotFound;
    }
    case eCodedString:
        return FormatCodedStringValue(code, value, out);
    // The remaining types, such as eFloat and eFreeText, are copied without checking their
    // content.
    default:
        out = value;
        return iso8211::eDataValid;
    }
}

// The addition is seen by the whole process and lasts until it ends, as there is no way to remove
// one. False means that the code or the acronym was already taken.
bool RegisterExtendedAttribute(AttributeCode code, const QString& acronym, const QString& title)
{
    return Attributes().AddExtended(code, acronym, title);
}
} // namespace s57
