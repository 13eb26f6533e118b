/*
 * Turns instruction text into lists of typed instruction objects and prints those objects back as
 * readable text. An entry's constructor hands its text to ParseInstructions, which cuts it at ';',
 * picks a class by the two-letter code and lets that object check its own arguments. The argument
 * readers build on ParseArgument, which decides between attribute, literal or both, and they add
 * checks of type, range and name list. A refused argument ends the parse, with the earlier
 * instructions kept. CS names are looked up in one process-wide registry, so a procedure has to be
 * registered before text that calls it is parsed.
 */
#include "s57/Symbology.h"

#include "iso8211/ClibNumbers.h"
#include "s57/Catalogue.h"
#include "s57/ColourTokens.h"

#include "pmx/NumberText.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cmath>
#include <limits>
#include <string>

namespace s57
{
namespace
{
// The procedure that draws a feature's own instructions; it must not call itself.
constexpr int kSymins02 = 14;

// The catalogue's code of an acronym; 0 when the text is no attribute.
int CodeOfAcronym(const QString& acronym)
{
    return CAttribute(acronym).GetCode();
}

// Names the mariner's own values, which stand in for an attribute when a text has none.
bool IsMarinerAcronym(QStringView text)
{
    return text == u"loctim" || text == u"usrmrk" || text == u"plndat" || text == u"curstr";
}

// White space as the C library's conversions skip it.
bool IsSpace(QChar c)
{
    return c == u' ' || (c >= u'\t' && c <= u'\r');
}

// The whole text as a real number: leading white space and a sign, then a decimal or exponent form
// that must reach the end. Independent of the process locale.
bool ParseReal(QStringView text, double& value)
{
    qsizetype i = 0;
    while (i < text.size() && IsSpace(text[i]))
        ++i;
    const QByteArray bytes = text.mid(i).toLatin1();
    const char* first = bytes.constData();
    const char* last = first + bytes.size();
    bool negative = false;
    // std::from_chars accepts a leading '-' but no '+', so the sign is read here. It would still
    // accept a '-' after the one removed, hence the second test: "+-5" is refused instead of being
    // read as -5.
    if (first != last && (*first == '+' || *first == '-'))
    {
        negative = *first == '-';
        ++first;
        // A second sign is not a number.
        if (first != last && (*first == '+' || *first == '-'))
            return false;
    }
    double parsed = 0;
    const auto [end, error] = std::from_chars(first, last, parsed, std::chars_format::general);
    // Empty text or a lone sign converts nothing (end == first) and is refused, and so is a number
    // with anything behind it, such as "12x". ParseInteger differs here: it reads empty text as 0.
    if (end == first || end != last || (error != std::errc() && error != std::errc::result_out_of_range))
        return false;
    // Latin-1 turns characters it cannot hold into '?', which no number contains, so a number that
    // reaches the end was all ASCII.
    value = negative ? -parsed : parsed;
    // from_chars leaves parsed untouched when the number is out of range, so it would still be 0.
    // An infinity takes its place, which the rotation check in CDrawInfoSY then refuses.
    if (error == std::errc::result_out_of_range)
        value = negative ? -HUGE_VAL : HUGE_VAL;
    return true;
}

QString Number(int value)
{
    return pmx::FormatNumberWhole(value, LOCALE_USER_DEFAULT);
}

// One printed argument: "*ACRONYM", "=" when a literal follows, then the literal's text.
template <typename T> QString ArgumentText(const CSymbology::SArgument<T>& argument, const QString& literal)
{
    QString text;
    if (argument.fromAttribute)
    {
        // With an attribute and the literal text "1" the result is "*ACRONYM=1"; with only one of
        // the two it is just that half. The literal's text comes from the caller, so coded values
        // can be shown as words.
        text += u'*' + GetAttributeAcronym(argument.attributeCode);
        if (argument.hasLiteral)
            text += u'=';
    }
    if (argument.hasLiteral)
        text += literal;
    return text;
}

QString Quoted(const QString& text)
{
    return u'"' + text + u'"';
}

QString Instruction(const char* code, const QStringList& arguments)
{
    return QString::fromLatin1(code) + u'(' + arguments.join(u", ") + u')';
}

// A colour argument: the index of its literal (empty when only an attribute is named), -1 when no
// palette defines the token.
bool ParseColour(const QString& text, CSymbology::SArgument<int>& colour)
{
    CSymbology::SArgument<QString> argument;
    if (!CSymbology::ParseArgument(text, argument))
        return false;
    colour.fromAttribute = argument.fromAttribute;
    colour.hasLiteral = argument.hasLiteral;
    colour.attributeCode = argument.attributeCode;
    // A token that is not found is stored as -1 and the call still succeeds, so AC and WC do not
    // refuse it. LS, SL, TX and TE go through ParseDefinedColour, which does.
    colour.value = FindColourToken(argument.value);
    return true;
}

bool ParseDefinedColour(const QString& text, CSymbology::SArgument<int>& colour)
{
    return ParseColour(text, colour) && colour.value != -1;
}

// An integer argument within [low, high]; attributeOnly is the value when only an attribute is named.
bool ParseIntegerIn(const QString& text, CSymbology::SArgument<int>& argument, int low, int high,
                    int attributeOnly)
{
    if (!CSymbology::ParseIntegerArgument(text, argument))
        return false;
    // The substitute passes through the same range check as a literal. hJust's substitute 3 lies
    // within 1 to 3 and is accepted, but a line width gets 0 against a range of 1 to 8, so a width
    // named by an attribute alone is refused.
    if (!argument.hasLiteral)
        argument.value = attributeOnly;
    return argument.value >= low && argument.value <= high;
}

// A symbol argument: its literal in a fixed name list. A name the list lacks falls back to QUESMRK1,
// which is refused unless QUESMRK1 was asked for.
template <typename Value, typename FindFn>
bool ParseSymbol(const QStringList& arguments, CSymbology::SArgument<Value>& symbol, FindFn find)
{
    if (arguments.size() != 1)
        return false;
    CSymbology::SArgument<QString> argument;
    if (!CSymbology::ParseArgument(arguments[0], argument))
        return false;
    symbol.fromAttribute = argument.fromAttribute;
    symbol.hasLiteral = argument.hasLiteral;
    symbol.attributeCode = argument.attributeCode;
    // An argument that names only an attribute keeps this value, so the symbol has a defined
    // fallback. The three result flags are already stored if the name is refused below, but
    // ParseInstructions then discards the whole object.
    symbol.value = Value::QUESMRK1;
    if (argument.hasLiteral)
    {
        symbol.value = find(argument.value);
        if (symbol.value == Value::QUESMRK1 && argument.value != u"QUESMRK1")
            return false;
    }
    return true;
}

template <typename Value> QString SymbolText(const CSymbology::SArgument<Value>& symbol)
{
    return ArgumentText(symbol, GetBuiltinName(symbol.value));
}

QString EnumText(int value, const char16_t* const (&texts)[4])
{
    // The index is checked against the fixed table size of 4, so a shorter list of texts has to be
    // padded to four entries, as the line styles are.
    return value >= 0 && value < 4 ? QString::fromUtf16(texts[value]) : QStringLiteral("?");
}
} // namespace

// --- entries ---

CSymbology::CSymbology(int primitive, bool plainTable, int displayPriority, bool overRadar,
                       int displayCategory, unsigned viewingGroup, AttributeCombination attributes,
                       const QString& instructions, const CPresentationLibrary* library)
    : m_primitive(primitive), m_plainTable(plainTable), m_displayPriority(displayPriority),
      m_overRadar(overRadar), m_attributes(std::move(attributes)), m_instructionText(instructions),
      m_displayCategory(displayCategory), m_viewingGroup(viewingGroup)
{
    m_parsed = ParseInstructions(m_instructions, m_instructionText, library, true);
    // This looks at the parsed list, not at the text. A text whose very first instruction is
    // malformed also leaves the list empty, so group 0 becomes 1 in that case too.
    if (m_viewingGroup == 0 && m_instructions.empty())
        m_viewingGroup = 1;
}

CSymbology::CSymbology(const CSymbology& source, const QString& extra, bool copySource,
                       const CPresentationLibrary* library, bool keepSymins)
    : m_primitive(source.m_primitive), m_plainTable(source.m_plainTable),
      m_displayPriority(source.m_displayPriority), m_overRadar(source.m_overRadar),
      m_attributes(source.m_attributes), m_displayCategory(source.m_displayCategory),
      m_viewingGroup(source.m_viewingGroup)
{
    if (!copySource)
        m_instructionText = extra;
    else if (source.m_instructionText.isEmpty())
        m_instructionText = extra;
    else if (extra.isEmpty())
        m_instructionText = source.m_instructionText;
    else
        m_instructionText = source.m_instructionText + u';' + extra;
    // Instruction objects cannot be copied, so the combined text is parsed afresh. Parsing stops
    // at the first malformed instruction, so one in the source's part keeps extra from being
    // reached. With keepSymins false the SYMINS02 call is missing from the list but still stands
    // in m_instructionText.
    m_parsed = ParseInstructions(m_instructions, m_instructionText, library, keepSymins);
}

CSymbology::~CSymbology() = default;

bool CSymbology::IsSameLookup(const CSymbology& a, const CSymbology& b)
{
    if (a.m_primitive != b.m_primitive)
        return false;
    if (a.m_primitive != 2 && a.m_plainTable != b.m_plainTable)
        return false;
    return a.m_attributes == b.m_attributes;
}

// --- parsing ---

QStringList CSymbology::SplitInstructions(QStringView text)
{
    QStringList instructions;
    qsizetype start = 0;
    int depth = 0;
    // Null means outside quotes; otherwise this holds the character that opened the quote, and
    // only the same one closes it. In "TX('a;b',...)" the ';' is therefore plain text, and so is a
    // double quote between single ones.
    QChar quote;
    for (qsizetype i = 0; i < text.size(); ++i)
    {
        const QChar c = text[i];
        if (!quote.isNull())
        {
            if (c == quote)
                quote = QChar();
        }
        else if (c == u'\'' || c == u'"')
            quote = c;
        else if (c == u'(')
            ++depth;
        else if (c == u')')
            --depth;
        else if (c == u';' && depth == 0)
        {
            // Nothing lies between two adjacent separators when i equals start, so "A;;B" gives
            // two pieces, not three. Pieces are not trimmed: a space after ';' stays in front of
            // the code and makes ParseInstructions refuse the instruction.
            if (i > start)
                instructions.append(text.mid(start, i - start).toString());
            start = i + 1;
        }
    }
    if (start < text.size())
        instructions.append(text.mid(start).toString());
    return instructions;
}

QStringList CSymbology::SplitArguments(QStringView text)
{
    QStringList arguments;
    qsizetype start = 0;
    QChar quote;
    for (qsizetype i = 0; i < text.size(); ++i)
    {
        const QChar c = text[i];
        if (!quote.isNull())
        {
            if (c == quote)
                quote = QChar();
        }
        else if (c == u'\'' || c == u'"')
            quote = c;
        else if (c == u',')
        {
            arguments.append(text.mid(start, i - start).toString());
            start = i + 1;
        }
    }
    // The rest is appended even when it is empty, so a trailing comma adds an empty last argument.
    // The callers check the argument count, which makes "SOLD,1,CHGRD" three arguments and
    // "SOLD,1,CHGRD," four, too many for LS.
    arguments.append(text.mid(start).toString());
    return arguments;
}

bool CSymbology::ParseArgument(const QString& text, SArgument<QString>& argument)
{
    argument = SArgument<QString>();
    const qsizetype equals = text.indexOf(u'=');
    if (equals >= 0)
    {
        const QString name = text.left(equals);
        // Code 0 means the name is no attribute. One of the mariner's names is still accepted
        // before "=", but then fromAttribute stays false and only the literal behind the "=" is
        // kept.
        argument.attributeCode = CodeOfAcronym(name);
        if (argument.attributeCode != 0)
            argument.fromAttribute = true;
        else if (!IsMarinerAcronym(name))
            return false;
        argument.value = text.mid(equals + 1);
        argument.hasLiteral = true;
        return true;
    }
    argument.attributeCode = CodeOfAcronym(text);
    if (argument.attributeCode != 0)
    {
        argument.fromAttribute = true;
        return true;
    }
    // Text that is no attribute counts as a literal without further checks, so a misspelt acronym
    // is not noticed here; the caller's own check of number, name or quotes has to refuse it. A
    // mariner's name standing alone has no value to give and becomes the literal "0".
    argument.hasLiteral = true;
    argument.value = IsMarinerAcronym(text) ? QStringLiteral("0") : text;
    return true;
}

bool CSymbology::ParseInteger(QStringView text, int& value)
{
    // Latin-1 turns characters it cannot hold into '?', which no number contains.
    const QByteArray bytes = text.toLatin1();
    std::size_t consumed = 0;
    const std::int32_t parsed =
        iso8211::Strtol32(std::string_view(bytes.constData(), std::size_t(bytes.size())), 10, consumed);
    if (consumed == 0)
    {
        // Nothing converted: only the empty text counts as complete.
        value = 0;
        return text.isEmpty();
    }
    // Characters left over after the number refuse the text, so "12x" fails although 12 was read.
    // value is not written in that case and keeps what the caller had in it.
    if (consumed != std::size_t(bytes.size()))
        return false;
    value = parsed;
    return true;
}

bool CSymbology::ParseIntegerArgument(const QString& text, SArgument<int>& argument)
{
    SArgument<QString> read;
    if (!ParseArgument(text, read))
        return false;
    argument.fromAttribute = read.fromAttribute;
    argument.hasLiteral = read.hasLiteral;
    argument.attributeCode = read.attributeCode;
    argument.value = 0;
    if (read.hasLiteral && !ParseInteger(read.value, argument.value))
        return false;
    if (read.fromAttribute)
    {
        // The type is checked even when a literal is present, because the attribute's value may
        // replace that literal at drawing time and has to be an integer as well.
        const int type = GetAttributeType(read.attributeCode);
        if (type != eEnumerated && type != eInteger)
            return false;
    }
    return true;
}

bool CSymbology::Unquote(const QString& text, QString& inner, bool doubleQuote)
{
    const QChar quote = doubleQuote ? u'"' : u'\'';
    // The length test keeps a lone quote character from serving as both the opening and the
    // closing one. On failure inner is not changed.
    if (text.size() < 2 || text.front() != quote || text.back() != quote)
        return false;
    // mid builds a new string before the assignment, so text and inner may be the same object, as
    // they are in the calls for TX.
    inner = text.mid(1, text.size() - 2);
    return true;
}

bool CSymbology::ParseInstructions(DrawInfoList& list, QStringView text, const CPresentationLibrary* library,
                                   bool keepSymins)
{
    list.clear();
    for (const QString& instruction : SplitInstructions(text))
    {
        // The shortest accepted form is four characters: a two-letter code, "(" and ")". The size
        // test comes first, so that reading index 2 stays within the string.
        if (instruction.size() < 4 || instruction[2] != u'(' || instruction.back() != u')')
            return false;
        const QStringView code = QStringView(instruction).left(2);
        std::unique_ptr<CDrawInfo> info;
        if (code == u"AC")
            info = std::make_unique<CDrawInfoAC>(library);
        else if (code == u"AP")
            info = std::make_unique<CDrawInfoAP>(library);
        else if (code == u"LC")
            info = std::make_unique<CDrawInfoLC>(library);
        else if (code == u"LS")
            info = std::make_unique<CDrawInfoLS>(library);
        else if (code == u"SY")
            info = std::make_unique<CDrawInfoSY>(library);
        else if (code == u"TE")
            info = std::make_unique<CDrawInfoTE>(library);
        else if (code == u"TX")
            info = std::make_unique<CDrawInfoTX>(library);
        else if (code == u"CS")
            info = std::make_unique<CDrawInfoCS>(library);
        else if (code == u"SL")
            info = std::make_unique<CDrawInfoSL>(library);
        else if (code == u"WC")
            info = std::make_unique<CDrawInfoWC>(library);
        else
            return false;
        // Drops the code and "(" in front and the ")" at the end: "AC(DEPVS)" has 9 characters,
        // and the 5 from index 3 are "DEPVS". An instruction with nothing inside still passes one
        // empty argument on.
        const QStringView inside = QStringView(instruction).mid(3, instruction.size() - 4);
        if (!info->ParseArguments(SplitArguments(inside)))
            return false;

        if (info->GetKind() == CDrawInfo::CS)
        {
            const auto& cs = static_cast<const CDrawInfoCS&>(*info);
            const int procedure = cs.procedure.value;
            // Only numbers 0 to 22 given by a literal are treated as built-in. A CS naming just an
            // attribute holds 23 and a registered procedure holds 24 or more, so both stay at
            // their place in the text.
            if (cs.procedure.hasLiteral && procedure >= 0 && procedure < kNoProcedure)
            {
                // Built-in procedures run before everything else the entry draws.
                if (!keepSymins && procedure == kSymins02)
                    continue;
                // Each call goes in front of those already moved, so several built-in calls end up
                // in reverse text order: "AC(..);CS(DEPARE03);CS(RESTRN01)" is stored as RESTRN01,
                // DEPARE03, AC.
                list.insert(list.begin(), std::move(info));
                continue;
            }
        }
        list.push_back(std::move(info));
    }
    return true;
}

// --- the instruction kinds ---

bool CSymbology::CDrawInfoAC::ParseArguments(const QStringList& arguments)
{
    if (arguments.size() != 1 && arguments.size() != 2)
        return false;
    if (!ParseColour(arguments[0], colour))
        return false;
    // A missing second argument is read as "0", opaque, through the same path as a written one.
    const QString transparencyText = arguments.size() == 2 ? arguments[1] : QStringLiteral("0");
    if (!ParseIntegerIn(transparencyText, transparency, 0, 3, 0))
        return false;
    // Marks the value as usable even when the text named only an attribute. ParseIntegerIn has
    // then stored 0, so opaque is the fallback for a feature without that attribute, and it is
    // printed after the "=".
    transparency.hasLiteral = true;
    return true;
}

QString CSymbology::CDrawInfoAC::GetInstructionText() const
{
    return Instruction("AC", {ArgumentText(colour, GetColourTokenName(colour.value)),
                              ArgumentText(transparency, GetTransparencyText(transparency.value))});
}

bool CSymbology::CDrawInfoAP::ParseArguments(const QStringList& arguments)
{
    return ParseSymbol(arguments, pattern, FindBuiltinPattern);
}

QString CSymbology::CDrawInfoAP::GetInstructionText() const
{
    return Instruction("AP", {SymbolText(pattern)});
}

bool CSymbology::CDrawInfoLC::ParseArguments(const QStringList& arguments)
{
    return ParseSymbol(arguments, lineStyle, FindBuiltinLineStyle);
}

QString CSymbology::CDrawInfoLC::GetInstructionText() const
{
    return Instruction("LC", {SymbolText(lineStyle)});
}

bool CSymbology::CDrawInfoLS::ParseArguments(const QStringList& arguments)
{
    if (arguments.size() != 3)
        return false;
    SArgument<QString> styleText;
    if (!ParseArgument(arguments[0], styleText))
        return false;
    style.fromAttribute = styleText.fromAttribute;
    style.hasLiteral = styleText.hasLiteral;
    style.attributeCode = styleText.attributeCode;
    // With an attribute alone the style stays 0, the same number as SOLD. The numbers set below
    // are the indexes into the table of GetLineStyleText, so the two have to change together.
    style.value = 0;
    if (styleText.hasLiteral)
    {
        if (styleText.value == u"SOLD")
            style.value = 0;
        else if (styleText.value == u"DASH")
            style.value = 1;
        else if (styleText.value == u"DOTT")
            style.value = 2;
        else
            return false;
    }
    return ParseIntegerIn(arguments[1], width, 1, 8, 0) && ParseDefinedColour(arguments[2], colour);
}

QString CSymbology::CDrawInfoLS::GetInstructionText() const
{
    return Instruction("LS", {ArgumentText(style, GetLineStyleText(style.value)),
                              ArgumentText(width, Number(width.value)),
                              ArgumentText(colour, GetColourTokenName(colour.value))});
}

bool CSymbology::CDrawInfoSY::ParseArguments(const QStringList& arguments)
{
    if (arguments.size() != 1 && arguments.size() != 2)
        return false;
    // ParseSymbol insists on exactly one argument, so the symbol name is passed in a list of its
    // own, without the rotation.
    if (!ParseSymbol(QStringList{arguments[0]}, symbol, FindBuiltinPointSymbol))
        return false;
    SArgument<QString> angle;
    if (!ParseArgument(arguments.size() == 2 ? arguments[1] : QStringLiteral("0"), angle))
        return false;
    rotation.fromAttribute = angle.fromAttribute;
    rotation.hasLiteral = angle.hasLiteral;
    rotation.attributeCode = angle.attributeCode;
    rotation.value = 0;
    if (angle.hasLiteral && !ParseReal(angle.value, rotation.value))
        return false;
    // A rotation read from the feature has to be a real number, so an attribute of another type is
    // refused even if its literal is fine.
    if (angle.fromAttribute && GetAttributeType(angle.attributeCode) != eFloat)
        return false;
    // Also refuses NaN.
    if (!(rotation.value >= 0 && rotation.value <= 360))
        return false;
    // A full turn is the same direction as none. Folding 360 to 0 keeps the stored angle below
    // 360; negative angles such as -90 were refused above and are not wrapped.
    if (rotation.value == 360)
        rotation.value = 0;
    return true;
}

QString CSymbology::CDrawInfoSY::GetInstructionText() const
{
    return Instruction("SY",
                       {SymbolText(symbol),
                        ArgumentText(rotation, pmx::FormatNumber(rotation.value, 6, LOCALE_USER_DEFAULT))});
}

bool CSymbology::CDrawInfoTX::ParseTextArguments(const QStringList& arguments)
{
    // The order is fixed: text, horizontal and vertical justification, spacing, CHARS, x and y
    // offset, colour, display group. GetTextArgumentsText prints the last eight in the same order.
    if (arguments.size() != 9)
        return false;
    if (!ParseArgument(arguments[0], text))
        return false;
    // A literal has to stand in single quotes, which are removed in place. An attribute alone has
    // no literal to unquote and is accepted whatever its type.
    if (text.hasLiteral && !Unquote(text.value, text.value))
        return false;

    if (!ParseIntegerIn(arguments[1], hJust, 1, 3, 3))
        return false;
    // The fallback for an attribute without a literal was 3 here, Left, and is 1 for vJust below,
    // Bottom. Setting the flag turns it into a regular literal for the case where the feature
    // lacks the attribute.
    hJust.hasLiteral = true;
    if (!ParseIntegerIn(arguments[2], vJust, 1, 3, 1))
        return false;
    vJust.hasLiteral = true;
    if (!ParseIntegerIn(arguments[3], space, 1, 3, 2))
        return false;

    if (!ParseArgument(arguments[4], chars))
        return false;
    if (chars.hasLiteral)
    {
        int digits = 0;
        // The number is only a check; the text itself is kept, because its digits are read by
        // position and leading zeros count. The length is not checked: '' reads as 0 and passes,
        // and GetCharsBodySize and GetCharsWeight then answer with their defaults.
        if (!Unquote(chars.value, chars.value) || !ParseInteger(chars.value, digits) || digits < 0 ||
            digits > 99999)
            return false;
    }
    if (chars.fromAttribute && GetAttributeType(chars.attributeCode) != eFreeText)
        return false;

    // The bounds span the whole int range, so the check refuses nothing by size and only the
    // integer and attribute type rules apply. Negative offsets are valid.
    if (!ParseIntegerIn(arguments[5], xOffset, std::numeric_limits<int>::min(),
                        std::numeric_limits<int>::max(), 0))
        return false;
    if (!ParseIntegerIn(arguments[6], yOffset, std::numeric_limits<int>::min(),
                        std::numeric_limits<int>::max(), 0))
        return false;
    if (!ParseDefinedColour(arguments[7], colour))
        return false;
    return ParseIntegerIn(arguments[8], displayGroup, 0, std::numeric_limits<int>::max(), 0);
}

bool CSymbology::CDrawInfoTX::ParseArguments(const QStringList& arguments)
{
    return ParseTextArguments(arguments);
}

QString CSymbology::CDrawInfoTX::GetTextArgumentsText() const
{
    return QStringList{ArgumentText(hJust, GetHJustText(hJust.value)),
                       ArgumentText(vJust, GetVJustText(vJust.value)),
                       ArgumentText(space, GetSpaceText(space.value)),
                       ArgumentText(chars, Quoted(chars.value)),
                       ArgumentText(xOffset, Number(xOffset.value)),
                       ArgumentText(yOffset, Number(yOffset.value)),
                       ArgumentText(colour, GetColourTokenName(colour.value)),
                       ArgumentText(displayGroup, Number(displayGroup.value))}
        .join(u", ");
}

QString CSymbology::CDrawInfoTX::GetInstructionText() const
{
    return Instruction("TX", {ArgumentText(text, Quoted(text.value)), GetTextArgumentsText()});
}

bool CSymbology::CDrawInfoTE::ParseArguments(const QStringList& arguments)
{
    if (arguments.size() < 9)
        return false;
    // TE is TX with a run of attribute names after the format, so whatever exceeds nine arguments
    // belongs to that run. With 11 arguments there are two names, at positions 1 and 2.
    const qsizetype attributeCount = arguments.size() - 9;
    attributes.clear();
    for (qsizetype i = 1; i <= attributeCount; ++i)
    {
        QString acronym;
        // A name has to be six characters long, which with its two quotes makes 8. The size is
        // tested before the quotes are removed.
        if (arguments[i].size() != 8 || !Unquote(arguments[i], acronym))
            return false;
        const int code = CodeOfAcronym(acronym);
        if (code == 0)
            return false;
        attributes.push_back(code);
    }
    // Joins the format with the eight arguments behind the names to give the nine that
    // ParseTextArguments expects: with two names those are argument 0 and arguments 3 to 10.
    QStringList textArguments{arguments[0]};
    textArguments.append(arguments.mid(1 + attributeCount));
    return ParseTextArguments(textArguments);
}

QString CSymbology::CDrawInfoTE::GetInstructionText() const
{
    QStringList parts{ArgumentText(text, Quoted(text.value))};
    for (const int code : attributes)
        parts.append(u'*' + GetAttributeAcronym(code));
    parts.append(GetTextArgumentsText());
    return Instruction("TE", parts);
}

bool CSymbology::CDrawInfoCS::ParseArguments(const QStringList& arguments)
{
    if (arguments.size() != 1)
        return false;
    SArgument<QString> name;
    if (!ParseArgument(arguments[0], name))
        return false;
    procedure.fromAttribute = name.fromAttribute;
    procedure.hasLiteral = name.hasLiteral;
    procedure.attributeCode = name.attributeCode;
    procedure.value = kNoProcedure;
    if (name.hasLiteral)
    {
        // An unknown name refuses the instruction and so ends the parse of the whole text. The
        // sentinel cannot be mistaken for a real procedure, because built-in numbers end at 22 and
        // registered ones start at 24.
        procedure.value = FindProcedure(name.value);
        if (procedure.value == kNoProcedure)
            return false;
    }
    return true;
}

QString CSymbology::CDrawInfoCS::GetInstructionText() const
{
    return Instruction("CS", {ArgumentText(procedure, GetProcedureText(procedure.value))});
}

bool CSymbology::CDrawInfoSL::ParseArguments(const QStringList& arguments)
{
    return arguments.size() == 2 && ParseIntegerIn(arguments[0], width, 1, 8, 0) &&
           ParseDefinedColour(arguments[1], colour);
}

QString CSymbology::CDrawInfoSL::GetInstructionText() const
{
    return Instruction("SL", {ArgumentText(width, Number(width.value)),
                              ArgumentText(colour, GetColourTokenName(colour.value))});
}

bool CSymbology::CDrawInfoWC::ParseArguments(const QStringList& arguments)
{
    // The attribute test also refuses "ACRONYM=token", although that form carries a usable
    // literal.
    return arguments.size() == 1 && ParseColour(arguments[0], colour) && !colour.fromAttribute;
}

QString CSymbology::CDrawInfoWC::GetInstructionText() const
{
    return Instruction("WC", {ArgumentText(colour, GetColourTokenName(colour.value))});
}

// --- small texts ---

int CSymbology::GetCharsBodySize(QStringView chars)
{
    if (chars.size() != 5)
        return 8;
    // For "15110" the characters at index 3 and 4 are '1' and '0', which gives 10 * 1 + 0 = 10.
    // GetCharsWeight takes index 1 of the same text, '5', and gives 5.
    return 10 * (chars[3].unicode() - u'0') + (chars[4].unicode() - u'0');
}

int CSymbology::GetCharsWeight(QStringView chars)
{
    return chars.size() == 5 ? chars[1].unicode() - u'0' : 5;
}

QString CSymbology::GetHJustText(int value)
{
    // Values start at 1, so slot 0 is only padding. The index is the number used in the
    // instruction text, as it is for the vertical justification and the spacing below.
    static const char16_t* const texts[4] = {u"?", u"Centre", u"Right", u"Left"};
    return EnumText(value, texts);
}

QString CSymbology::GetVJustText(int value)
{
    static const char16_t* const texts[4] = {u"?", u"Bottom", u"Centre", u"Top"};
    return EnumText(value, texts);
}

QString CSymbology::GetSpaceText(int value)
{
    static const char16_t* const texts[4] = {u"?", u"Elastic", u"NoWrap", u"Wrap"};
    return EnumText(value, texts);
}

QString CSymbology::GetLineStyleText(int value)
{
    static const char16_t* const texts[4] = {u"SOLD", u"DASH", u"DOTT", u"?"};
    return EnumText(value, texts);
}

QString CSymbology::GetTransparencyText(int value)
{
    // Transparency 2 fills at half opacity.
    static const char16_t* const texts[4] = {u"Opaque", u"25%", u"50%", u"75%"};
    return EnumText(value, texts);
}

// --- conditional procedures ---

QString CSymbology::GetBuiltInProcedureName(unsigned number)
{
    // The position in this table is the procedure's number, which ParseInstructions and the
    // registry rely on. kSymins02 has to stay the index of SYMINS02, and kNoProcedure the number
    // of names, if an entry is added or moved.
    static const char* const names[kNoProcedure] = {
        "CLRLIN01", "DATCVR03", "DEPARE03", "DEPCNT03", "LEGLIN01", "LIGHTS06", "OBSTRN07", "OWNSHP02",
        "PASTRK01", "QUAPOS01", "RESARE04", "RESTRN01", "SLCONS04", "SOUNDG03", "SYMINS02", "TOPMAR01",
        "TOPMAR02", "VESSEL02", "VRMEBL02", "WRECKS05", "bio___01", "sdd___01", "dismar01"};
    return number < unsigned(kNoProcedure) ? QString::fromLatin1(names[number]) : QString();
}

CSymbology::CProcedureRegistry::CProcedureRegistry()
{
    // Built-in names enter the same map as registered ones, so FindProcedure needs a single
    // look-up and RegisterProcedure cannot take a built-in name.
    for (unsigned n = 0; n < unsigned(kNoProcedure); ++n)
        m_numbers[GetBuiltInProcedureName(n)] = int(n);
}

CSymbology::CProcedureRegistry& CSymbology::CProcedureRegistry::Instance()
{
    // Built on first use, so the built-in names are present whichever caller comes first. No lock
    // guards the tables afterwards, so registrations must not overlap with look-ups on other
    // threads.
    static CProcedureRegistry registry;
    return registry;
}

QString CSymbology::GetProcedureName(int number)
{
    // Names built-in procedures only: a negative number, 23 and registered numbers all give an
    // empty string. GetProcedureText also covers the registered ones.
    return number >= 0 ? GetBuiltInProcedureName(unsigned(number)) : QString();
}

int CSymbology::FindProcedure(QStringView name)
{
    const auto& numbers = CProcedureRegistry::Instance().m_numbers;
    // The map's transparent comparison lets the view be looked up without building a QString.
    // Upper and lower case count as different.
    const auto it = numbers.find(name);
    return it == numbers.end() ? kNoProcedure : it->second;
}

QString CSymbology::GetProcedureText(int number)
{
    if (number >= 0 && number < kNoProcedure)
        return GetBuiltInProcedureName(unsigned(number));
    const auto& names = CProcedureRegistry::Instance().m_registeredNames;
    // Undoes the shift made at registration: number 28 is slot 5. The wider type keeps the
    // subtraction from overflowing for very negative numbers, and kNoProcedure itself gives 0,
    // which falls through to the placeholder text.
    const long long n = (long long)number - kNoProcedure;
    if (n >= 1 && n < (long long)names.size())
        return names[std::size_t(n)];
    return QStringLiteral("CSP?????");
}

bool CSymbology::RegisterProcedure(int n, const QString& name)
{
    if (n < 1 || n > 1000)
        return false;
    // A name can be registered once, under one number. This test and the slot test below come
    // before any write, so a refused call leaves both tables as they were.
    if (FindProcedure(name) != kNoProcedure)
        return false;
    auto& registry = CProcedureRegistry::Instance();
    if (std::size_t(n) < registry.m_registeredNames.size() &&
        !registry.m_registeredNames[std::size_t(n)].isEmpty())
        return false;
    // The shift by 23 puts n = 1 at 24, past the built-in numbers and the sentinel. For n = 5 the
    // map gets 28, and a shorter vector grows to 6 slots so that index 5 exists.
    registry.m_numbers[name] = n + kNoProcedure;
    if (registry.m_registeredNames.size() <= std::size_t(n))
        registry.m_registeredNames.resize(std::size_t(n) + 1);
    registry.m_registeredNames[std::size_t(n)] = name;
    return true;
}
} // namespace s57
