/*
 * Builds the symbology table out of the text of a presentation library. ReadSymbologies walks the
 * lines with a state machine, keeps the records of the entry in progress and hands each full group
 * to MakeSymbology. That function filters the attribute conditions and, on request, sends the
 * instruction through AddObjectNameText, which leans on HasObjectName, HasObjectNameText and
 * FindWord to decide whether and where the name goes. The identification record is judged by
 * IsEdition4 at the start, but ReorderForEdition4 acts on the answer only once the list is
 * complete.
 */
#include "s57/PresLibFile_Symbologies.h"

#include "env/ContextScope.h"
#include "pmx/ProgressMonitor.h"
#include "s57/Catalogue.h"

#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <set>
#include <string>

namespace s57::PresLibFile
{
namespace
{
// S-57 catalogue codes: the object name attribute, and the three classes whose name text differs
// from the usual one of their primitive.
constexpr AttributeCode kObjnam = 116;
constexpr ObjectCode kLights = 75;
constexpr ObjectCode kSoundg = 129;
constexpr ObjectCode kMipare = 83;

// An empty text passes, so two words with nothing between them count as adjacent.
bool OnlyOf(QStringView text, QStringView allowed)
{
    for (const QChar c : text)
        if (!allowed.contains(c))
            return false;
    return true;
}

bool HasObjectName(ObjectCode code)
{
    // The attributes of a class come in three sets, and OBJNAM in one of them is enough. The
    // container is fresh in each pass, and a set that can't be read is passed over.
    for (int set = 0; set < 3; ++set)
    {
        std::set<int> attributes;
        if (GetObjectClassAttributes(code, attributes, set) && attributes.count(kObjnam) != 0)
            return true;
    }
    return false;
}

// The empty-instruction case is decided before the class, so a light without an instruction gets
// the general point text ending in 49, not the one for lights ending in 45. A primitive other than
// 1, 2 or 3 gives an empty string, which AddObjectNameText takes as nothing to add.
QString ObjectNameText(ObjectCode code, int primitive, bool empty)
{
    switch (primitive)
    {
    case 1:
        if (empty)
            return QStringLiteral("TX(OBJNAM,1,2,2,'15110',0,0,CHGRD,49)");
        if (code == kLights)
            return QStringLiteral("TX(OBJNAM,3,1,2,'15110',2,2,CHGRD,45)");
        if (code == kSoundg)
            return QStringLiteral("TX(OBJNAM,3,1,2,'15110',2,0,CHGRD,46)");
        return QStringLiteral("TX(OBJNAM,3,1,2,'15110',1,2,CHGRD,45)");
    case 2:
        return empty ? QStringLiteral("TX(OBJNAM,1,2,2,'15110',0,0,CHGRD,48)")
                     : QStringLiteral("TX(OBJNAM,1,2,2,'15110',0,0,CHGRD,44)");
    case 3:
        if (empty)
            return QStringLiteral("TX(OBJNAM,1,2,2,'15110',0,0,CHGRD,47)");
        // Must come before the suffix test: the acronym MIPARE ends in ARE as well and would get
        // the text ending in 42.
        if (code == kMipare)
            return QStringLiteral("TX(OBJNAM,1,2,2,'15112',0,-1,CHGRD,41)");
        if (GetObjectClassAcronym(code).endsWith(u"ARE"))
            return QStringLiteral("TX(OBJNAM,1,2,2,'15112',0,-1,CHGRD,42)");
        return QStringLiteral("TX(OBJNAM,1,2,2,'15110',0,0,CHGRD,43)");
    default:
        return QString();
    }
}

// A more specific entry of the same class, primitive and table goes before a less specific one.
void ReorderForEdition4(SymbologyList& list)
{
    // Swaps only the pointers, as the class texts are equal, and compares the new holder of place
    // p with the rest. Conditions {A}, {A,B}, {A,B,C} become {A,B}, {A}, {A,B,C} at the first swap
    // and {A,B,C}, {A}, {A,B} at the second; the pass for the next place then puts {A,B} before
    // {A}. Entries without conditions keep their places, since they are skipped here and can't
    // contain the conditions of another.
    for (std::size_t p = 0; p < list.size(); ++p)
    {
        if (list[p].second->GetAttributes().empty())
            continue;
        for (std::size_t q = p + 1; q < list.size(); ++q)
        {
            const CSymbology& a = *list[p].second;
            const CSymbology& b = *list[q].second;
            if (list[q].first == list[p].first && a.GetPrimitive() == b.GetPrimitive() &&
                a.IsPlainTable() == b.IsPlainTable() && IsAttributeSubset(a, b))
                std::swap(list[p].second, list[q].second);
        }
    }
}

// Names the last record accepted, so each state admits one tag as the next step.
enum class EState
{
    BeforeIdentification,
    Between,
    HaveLupt,
    HaveAttc,
    HaveInst,
    HaveDisc
};
} // namespace

SymbologyList ReadSymbologies(const CPresLibBuffer& text, pmx::CProgressMonitor& monitor,
                              const CPresentationLibrary* library, bool objectNames)
{
    const env::CContextScope scope(u"Building Symbology Table", u"", __FILE__, __LINE__);
    const int shift = PresLibProgressShift(text.GetLength());
    monitor.Start(int(text.GetLength() >> shift), QString::fromUtf16(env::TranslateText(
                                                      u"Importing Symbology Instructions", __FILE__, __LINE__)));
    SymbologyList list;
    bool edition4 = false;
    EState state = EState::BeforeIdentification;
    // Each is filled on the way into the state named after it, so all four hold the current
    // entry's records by the time HaveDisc dereferences them.
    std::optional<CPresLibRecord_LUPT> lupt;
    std::optional<CPresLibRecord_ATTC> attc;
    std::optional<CPresLibRecord_Text> inst;
    std::optional<CPresLibRecord_DISC> disc;
    CPresLibLine line;
    int lines = 0;
    for (std::uint32_t offset = 0; offset < text.GetLength();)
    {
        line.Parse(text, offset);
        const char* data = line.GetData();
        const std::uint32_t length = line.fieldLength;
        // A record out of sequence abandons the entry; it is not itself taken as a new LUPT.
        const auto next = [&](const char(&tag)[5], EState to) { state = line.HasTag(tag) ? to : EState::Between; };
        switch (state)
        {
        case EState::BeforeIdentification:
            if (line.HasTag("LBID"))
            {
                edition4 = IsEdition4(CPresLibRecord_Text(data, length).GetText());
                state = EState::Between;
            }
            break;
        case EState::Between:
            if (line.HasTag("LUPT"))
            {
                lupt.emplace(data, length);
                state = EState::HaveLupt;
            }
            break;
        case EState::HaveLupt:
            next("ATTC", EState::HaveAttc);
            if (state == EState::HaveAttc)
                attc.emplace(data, length);
            break;
        case EState::HaveAttc:
            next("INST", EState::HaveInst);
            if (state == EState::HaveInst)
                inst.emplace(data, length);
            break;
        case EState::HaveInst:
            next("DISC", EState::HaveDisc);
            if (state == EState::HaveDisc)
                disc.emplace(data, length);
            break;
        case EState::HaveDisc:
            // Set before the tag is looked at: whatever record follows DISC, the entry is over.
            state = EState::Between;
            if (line.HasTag("LUCM"))
            {
                const CPresLibRecord_LUCM lucm(data, length);
                const QString objectClass = lupt->GetSubfield(3);
                // The ###### class is accepted by its text, without asking the catalogue.
                if (objectClass == u"######" || CObjectClass(objectClass).IsKnown())
                    list.emplace_back(objectClass,
                                      MakeSymbology(*lupt, *attc, *inst, *disc, lucm, library, objectNames));
                else
                    monitor.Log(pmx::CLogger::eLevelTechnical, QStringLiteral("Not using Object ") + objectClass);
            }
            break;
        }
        // The loop relies on Parse reporting at least one byte for each line; otherwise it would
        // not end.
        offset += line.bytesRead;
        if (++lines > 999)
        {
            lines = 0;
            monitor.SetPosition(false, int(offset >> shift));
        }
    }
    // Waits for the whole table, because a more specific entry may stand any distance behind the
    // one it has to precede.
    if (edition4 && list.size() >= 2)
        ReorderForEdition4(list);
    monitor.SetPosition(false, int(text.GetLength() >> shift));
    return list;
}

std::shared_ptr<CSymbology> MakeSymbology(const CPresLibRecord_LUPT& lupt, const CPresLibRecord_ATTC& attc,
                                          const CPresLibRecord_Text& inst, const CPresLibRecord_DISC& disc,
                                          const CPresLibRecord_LUCM& lucm, const CPresentationLibrary* library,
                                          bool objectNames)
{
    CSymbology::AttributeCombination conditions;
    QString acronym, value;
    for (int i = 0; i < attc.GetPairCount(); ++i)
    {
        // Pairs that can't be read and acronyms without a code are dropped singly and the entry
        // stays, with fewer conditions. An empty value is kept as a condition.
        if (!attc.GetAttribute(i, acronym, value))
            continue;
        const AttributeCode code = CAttribute(acronym).GetCode();
        if (code != 0)
            conditions.push_back({code, value});
    }
    const int primitive = lupt.GetPrimitive();
    QString instruction = inst.GetText();
    if (objectNames)
        instruction = AddObjectNameText(instruction, CObjectClass(lupt.GetSubfield(3)).GetCode(), primitive);
    return std::make_shared<CSymbology>(primitive, lupt.IsPlainTable(), lupt.GetSubfieldInt(5),
                                        lupt.GetSubfield(6) == u"O", disc.GetDisplayCategory(), lucm.GetNumber(),
                                        std::move(conditions), instruction, library);
}

bool IsEdition4(QStringView lbid)
{
    const auto parts = lbid.split(u'\x1F');
    if (parts.size() < 3)
        return false;
    QStringView edition = parts[2];
    // Leading zeros go, but not the zero of a hexadecimal prefix, which the conversion reads.
    while (edition.startsWith(u'0') &&
           !(edition.size() > 1 && (edition[1] == u'x' || edition[1] == u'X')))
        edition = edition.mid(1);
    // The number must fill the whole part: 3.0.2 stops at its second point and fails, and 000 has
    // been stripped to nothing and fails too.
    const std::string bytes = edition.toString().toStdString();
    const char* begin = bytes.c_str();
    char* end = nullptr;
    const double value = std::strtod(begin, &end);
    // Written as a negated comparison so that NaN is refused along with infinity and values beyond
    // the float range.
    if (end == begin || *end != '\0' || !(std::abs(value) <= double(FLT_MAX)))
        return false;
    // Compared as float, so 3.99999999 rounds to 4 and counts as edition 4.
    return float(value) >= 4.0F;
}

bool IsAttributeSubset(const CSymbology& subset, const CSymbology& set)
{
    // Order plays no part, an empty subset fits every set, and equal sets are subsets of each
    // other.
    for (const auto& condition : subset.GetAttributes())
    {
        bool found = false;
        for (const auto& other : set.GetAttributes())
            found = found || other == condition;
        if (!found)
            return false;
    }
    return true;
}

std::optional<std::pair<qsizetype, qsizetype>> FindWord(QStringView text, QStringView word, qsizetype start)
{
    if (start < 0 || start > text.size())
        return std::nullopt;
    const qsizetype begin = text.indexOf(word, start);
    if (begin < 0)
        return std::nullopt;
    const qsizetype end = begin + word.size();
    // Only letters count as touching; digits, brackets and quotes may adjoin the word. The
    // positions returned count from the start of text, not from start.
    if ((begin > 0 && text[begin - 1].isLetter()) || (end < text.size() && text[end].isLetter()))
        return std::nullopt;
    return std::make_pair(begin, end);
}

bool HasObjectNameText(QStringView instruction)
{
    qsizetype from = 0;
    while (const auto tx = FindWord(instruction, u"TX", from))
    {
        // Just brackets and blanks may lie between, so an OBJNAM that belongs to a later
        // instruction does not count for this TX.
        const auto name = FindWord(instruction, u"OBJNAM", tx->second);
        if (name && OnlyOf(instruction.mid(tx->second, name->first - tx->second), u"( "))
            return true;
        from = tx->second;
    }
    from = 0;
    while (const auto te = FindWord(instruction, u"TE", from))
    {
        // The first quoted string after TE is its format. With no closed pair of quotes from here
        // on, no later TE can have one either, so the search ends.
        const qsizetype open = instruction.indexOf(u'\'', te->second);
        const qsizetype close = open < 0 ? -1 : instruction.indexOf(u'\'', open + 1);
        if (close < 0)
            return false;
        // The quotes belong to the word sought. In TE('%s','OBJNAM') the format closes at 6 and
        // the name is found at 8, leaving only the comma between them.
        const auto name = FindWord(instruction, u"'OBJNAM'", close + 1);
        if (name && OnlyOf(instruction.mid(te->second, open - te->second), u"( ,") &&
            OnlyOf(instruction.mid(close + 1, name->first - close - 1), u" ,"))
            return true;
        from = te->second;
    }
    return false;
}

QString AddObjectNameText(const QString& instruction, int objectCode, int primitive)
{
    if (!HasObjectName(objectCode) || HasObjectNameText(instruction))
        return instruction;
    const QString text = ObjectNameText(objectCode, primitive, instruction.isEmpty());
    if (text.isEmpty())
        return instruction;
    // The part before CS brings its own semicolon or is empty, so only one has to be added, after
    // the new text.
    if (const auto cs = FindWord(instruction, u"CS", 0))
        return instruction.left(cs->first) + text + u';' + instruction.mid(cs->first);
    return instruction.isEmpty() ? text : instruction + u';' + text;
}
} // namespace s57::PresLibFile
