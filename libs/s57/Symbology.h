#pragma once
// One look-up entry of the presentation library: for an object class, primitive and attribute
// combination, the S-52 instruction text ("AC(DEPVS);LS(SOLD,1,CHGRD)") with its display properties.
// The text is parsed once, when the entry is made, into typed instruction objects, so drawing never
// parses text. Instruction texts come from library files and from chart data (a feature's own SYMINS);
// a malformed one never throws: parsing answers false and keeps the instructions before it.

#include "s57/SymbolNames.h"

#include <QString>
#include <QStringList>
#include <QStringView>

#include <map>
#include <memory>
#include <vector>

namespace s57
{
class CPresentationLibrary;

class CSymbology
{
public:
    // One attribute condition of the entry: the attribute's code and the value text it must have.
    struct SAttributeCondition
    {
        int code = 0;
        QString value;
        bool operator==(const SAttributeCondition&) const = default;
    };
    using AttributeCombination = std::vector<SAttributeCondition>;

    // One stored argument of an instruction. The attribute, when named and present on the feature, wins
    // at drawing time; the literal is used otherwise.
    template <typename T> struct SArgument
    {
        bool fromAttribute = false;
        bool hasLiteral = false;
        int attributeCode = 0;
        T value{};
    };

    class CDrawInfo;
    using DrawInfoList = std::vector<std::unique_ptr<CDrawInfo>>;

    // The procedure number of a CS instruction that names none (also "named by an attribute").
    static constexpr int kNoProcedure = 23;

    // An entry from its fields. Viewing group 0 becomes 1 when no instruction comes out of the text.
    CSymbology(int primitive, bool plainTable, int displayPriority, bool overRadar, int displayCategory,
               unsigned viewingGroup, AttributeCombination attributes, const QString& instructions,
               const CPresentationLibrary* library);
    // An entry derived from another: the source's text and then extra (joined by ";" when both are
    // non-empty) with copySource, else extra alone; the viewing group is copied as it is.
    CSymbology(const CSymbology& source, const QString& extra, bool copySource,
               const CPresentationLibrary* library, bool keepSymins);
    ~CSymbology();
    CSymbology(const CSymbology&) = delete;
    CSymbology& operator=(const CSymbology&) = delete;

    int GetPrimitive() const { return m_primitive; }
    bool IsPlainTable() const { return m_plainTable; }
    int GetDisplayPriority() const { return m_displayPriority; }
    bool IsOverRadar() const { return m_overRadar; }
    const AttributeCombination& GetAttributes() const { return m_attributes; }
    const QString& GetInstructionText() const { return m_instructionText; }
    int GetDisplayCategory() const { return m_displayCategory; }
    unsigned GetViewingGroup() const { return m_viewingGroup; }
    const DrawInfoList& GetInstructions() const { return m_instructions; }
    bool IsParsed() const { return m_parsed; }

    // Replaces list by the instructions of text. Built-in procedure calls (CS with a literal name of
    // 0-22) go to the front; with keepSymins false a literal CS(SYMINS02) is dropped. False at the first
    // malformed instruction, keeping those before it.
    static bool ParseInstructions(DrawInfoList& list, QStringView text, const CPresentationLibrary* library,
                                  bool keepSymins);
    // Instructions split at ";" outside quotes and at parenthesis depth 0; empty ones are skipped.
    static QStringList SplitInstructions(QStringView text);
    // Arguments split at "," outside quotes; empty arguments count, so "" gives one empty argument.
    static QStringList SplitArguments(QStringView text);
    // An argument: an attribute acronym, a literal, or "acronym=literal" (also one of the mariner's
    // acronyms loctim, usrmrk, plndat, curstr before the "="). False only for an unknown name before "=".
    static bool ParseArgument(const QString& text, SArgument<QString>& argument);
    // As ParseArgument with the literal read as an integer (0 without one); a named attribute must be
    // enumerated or integer.
    static bool ParseIntegerArgument(const QString& text, SArgument<int>& argument);
    // The whole text as a base-10 integer (leading white space and a sign allowed); "" reads as 0.
    static bool ParseInteger(QStringView text, int& value);
    // The text inside a pair of single (or, with doubleQuote, double) quotes.
    static bool Unquote(const QString& text, QString& inner, bool doubleQuote = false);

    // The digits of a five-character CHARS text: body size in points (digits 4 and 5; 8 otherwise) and
    // weight (digit 2; 5 otherwise).
    static int GetCharsBodySize(QStringView chars);
    static int GetCharsWeight(QStringView chars);

    // Same primitive, same table variant (except for lines), same conditions in the same order.
    static bool IsSameLookup(const CSymbology& a, const CSymbology& b);

    static QString GetHJustText(int value);
    static QString GetVJustText(int value);
    static QString GetSpaceText(int value);
    static QString GetLineStyleText(int value);
    static QString GetTransparencyText(int value);

    // Conditional procedures: the built-in ones are 0-22; one registered under n (1-1000) is n + 23.
    static QString GetBuiltInProcedureName(unsigned number);
    static QString GetProcedureName(int number);
    static int FindProcedure(QStringView name);
    static QString GetProcedureText(int number);
    static bool RegisterProcedure(int n, const QString& name);

    // The process-wide procedure names. Filled with the built-in names before any library is read;
    // registrations come while the application sets up, before any instruction naming them is parsed.
    class CProcedureRegistry
    {
    public:
        CProcedureRegistry();
        static CProcedureRegistry& Instance();

        // Slot n holds the name registered under n; slot 0 is never used.
        std::vector<QString> m_registeredNames;
        std::map<QString, int, std::less<>> m_numbers;
    };

    class CDrawInfoAC;
    class CDrawInfoAP;
    class CDrawInfoLC;
    class CDrawInfoLS;
    class CDrawInfoSY;
    class CDrawInfoTX;
    class CDrawInfoTE;
    class CDrawInfoCS;
    class CDrawInfoSL;
    class CDrawInfoWC;

private:
    int m_primitive = 0;
    bool m_plainTable = false;
    int m_displayPriority = 0;
    bool m_overRadar = false;
    AttributeCombination m_attributes;
    QString m_instructionText;
    int m_displayCategory = 0;
    unsigned m_viewingGroup = 0;
    DrawInfoList m_instructions;
    bool m_parsed = false;
};

// An instruction. The drawing dispatches on the kind number, not on the class.
class CSymbology::CDrawInfo
{
public:
    enum Kind
    {
        AC = 0,
        AP = 1,
        LC = 2,
        LS = 3,
        SY = 4,
        TE = 5,
        TX = 6,
        CS = 7,
        SL = 8,
        WC = 9,
    };

    CDrawInfo(const CPresentationLibrary* library, int kind) : m_library(library), m_kind(kind) {}
    virtual ~CDrawInfo() = default;
    CDrawInfo(const CDrawInfo&) = delete;
    CDrawInfo& operator=(const CDrawInfo&) = delete;

    // Checks and stores the arguments between the parentheses; false rejects the instruction.
    virtual bool ParseArguments(const QStringList& arguments) = 0;
    // The instruction for people to read: arguments joined by ", ", attributes as "*ACRONYM". Not meant
    // to be parsed again.
    virtual QString GetInstructionText() const = 0;

    int GetKind() const { return m_kind; }
    const CPresentationLibrary* GetLibrary() const { return m_library; }

private:
    const CPresentationLibrary* m_library; // not owned; names the library's symbols
    int m_kind;
};

// Area colour: colour index (-1 for a token no palette defines) and transparency 0-3.
class CSymbology::CDrawInfoAC : public CDrawInfo
{
public:
    explicit CDrawInfoAC(const CPresentationLibrary* library) : CDrawInfo(library, AC) { colour.value = -1; }
    bool ParseArguments(const QStringList& arguments) override;
    QString GetInstructionText() const override;

    SArgument<int> colour;
    SArgument<int> transparency;
};

// Area pattern: a value of the fixed pattern list.
class CSymbology::CDrawInfoAP : public CDrawInfo
{
public:
    explicit CDrawInfoAP(const CPresentationLibrary* library) : CDrawInfo(library, AP) {}
    bool ParseArguments(const QStringList& arguments) override;
    QString GetInstructionText() const override;

    SArgument<SymbolArea> pattern;
};

// Complex line: a value of the fixed line-style list.
class CSymbology::CDrawInfoLC : public CDrawInfo
{
public:
    explicit CDrawInfoLC(const CPresentationLibrary* library) : CDrawInfo(library, LC) {}
    bool ParseArguments(const QStringList& arguments) override;
    QString GetInstructionText() const override;

    SArgument<SymbolLine> lineStyle;
};

// Simple line: style 0 SOLD, 1 DASH, 2 DOTT; width 1-8; a defined colour.
class CSymbology::CDrawInfoLS : public CDrawInfo
{
public:
    explicit CDrawInfoLS(const CPresentationLibrary* library) : CDrawInfo(library, LS) { colour.value = -1; }
    bool ParseArguments(const QStringList& arguments) override;
    QString GetInstructionText() const override;

    SArgument<int> style;
    SArgument<int> width;
    SArgument<int> colour;
};

// Point symbol: a value of the fixed symbol list and a rotation in degrees, 0 to below 360.
class CSymbology::CDrawInfoSY : public CDrawInfo
{
public:
    explicit CDrawInfoSY(const CPresentationLibrary* library) : CDrawInfo(library, SY) {}
    bool ParseArguments(const QStringList& arguments) override;
    QString GetInstructionText() const override;

    SArgument<SymbolPoint> symbol;
    SArgument<double> rotation;
};

// Plain text: the text, justification 1-3 each way, spacing 1-3, the CHARS text, offsets, colour and
// display group.
class CSymbology::CDrawInfoTX : public CDrawInfo
{
public:
    explicit CDrawInfoTX(const CPresentationLibrary* library) : CDrawInfoTX(library, TX) {}
    bool ParseArguments(const QStringList& arguments) override;
    QString GetInstructionText() const override;

    SArgument<QString> text;
    SArgument<int> hJust;
    SArgument<int> vJust;
    SArgument<int> space;
    SArgument<QString> chars;
    SArgument<int> xOffset;
    SArgument<int> yOffset;
    SArgument<int> colour;
    SArgument<int> displayGroup;

protected:
    CDrawInfoTX(const CPresentationLibrary* library, int kind) : CDrawInfo(library, kind)
    {
        colour.value = -1;
    }
    // The nine TX arguments from the first and the last eight of arguments.
    bool ParseTextArguments(const QStringList& arguments);
    // The eight arguments after the text, printed and joined.
    QString GetTextArgumentsText() const;
};

// Formatted text: the text argument holds the format, filled from the listed attributes.
class CSymbology::CDrawInfoTE : public CDrawInfoTX
{
public:
    explicit CDrawInfoTE(const CPresentationLibrary* library) : CDrawInfoTX(library, TE) {}
    bool ParseArguments(const QStringList& arguments) override;
    QString GetInstructionText() const override;

    std::vector<int> attributes;
};

// Conditional procedure: its number (kNoProcedure when named by an attribute).
class CSymbology::CDrawInfoCS : public CDrawInfo
{
public:
    explicit CDrawInfoCS(const CPresentationLibrary* library) : CDrawInfo(library, CS)
    {
        procedure.value = kNoProcedure;
    }
    bool ParseArguments(const QStringList& arguments) override;
    QString GetInstructionText() const override;

    SArgument<int> procedure;
};

// Outline box around the feature's symbols: width 1-8 and a defined colour.
class CSymbology::CDrawInfoSL : public CDrawInfo
{
public:
    explicit CDrawInfoSL(const CPresentationLibrary* library) : CDrawInfo(library, SL) { colour.value = -1; }
    bool ParseArguments(const QStringList& arguments) override;
    QString GetInstructionText() const override;

    SArgument<int> width;
    SArgument<int> colour;
};

// Area fill colour, never from an attribute; -1 for a token no palette defines.
class CSymbology::CDrawInfoWC : public CDrawInfo
{
public:
    explicit CDrawInfoWC(const CPresentationLibrary* library) : CDrawInfo(library, WC) { colour.value = -1; }
    bool ParseArguments(const QStringList& arguments) override;
    QString GetInstructionText() const override;

    SArgument<int> colour;
};
} // namespace s57
