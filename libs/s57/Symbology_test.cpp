/*
 * Holds the instruction parser, the look-up entries built on it and the table of procedure numbers
 * to their expected results. Most parser cases go through Parse, which keeps the success flag
 * beside the list, and Printed, which turns that list into one text to compare, so a single string
 * checks kind, order and argument values together. Further tests read the stored arguments
 * directly, or call the splitting and converting steps on their own. The entry tests then cover
 * viewing groups, derived entries and look-up equality. Procedure registration changes state
 * shared by the whole process, so its steps depend on their order.
 */
#include "s57/Symbology.h"

#include "s57/Catalogue.h"
#include "s57/ColourTokens.h"

#include "testing/DecimalCommaLocale.h"
#include "testing/TestData.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

namespace
{
using s57::CSymbology;
using DrawInfo = CSymbology::CDrawInfo;

// The printed instructions of a list, joined by "; ".
QString Printed(const CSymbology::DrawInfoList& list)
{
    QStringList texts;
    for (const auto& info : list)
        texts.append(info->GetInstructionText());
    // An empty list gives an empty string, which is what a case expects when its first instruction
    // is refused.
    return texts.join(u"; ");
}

// The flag and the list are checked separately because a failed parse can still have kept
// instructions: "AC(CHBLK);LS(SOLD,9,CHBLK)" gives false and a list of one.
struct CParsed
{
    bool ok = false;
    CSymbology::DrawInfoList list;
};

// Each call starts with an empty list, so what a case sees comes from its own text alone. With
// keepSymins at its default, a literal call of SYMINS02 stays in the list.
CParsed Parse(const QString& text, bool keepSymins = true)
{
    CParsed parsed;
    parsed.ok = CSymbology::ParseInstructions(parsed.list, text, nullptr, keepSymins);
    return parsed;
}

struct CInstructionCase
{
    const char* text;
    bool ok;
    // What was kept, printed.
    const char* printed;
};

// Every row gives the flag and the printed list for one text. In the printed form "*" marks an
// argument taken from an attribute, and "=" after it gives the literal stored with it, so
// "AC(CHBLK,CATCOA)" prints "*CATCOA=Opaque". Parsing stops at the first refused instruction: in
// "AC(CHBLK);LS(SOLD,9,CHBLK);AP(PRTSUR01)" the width 9 is refused, AC stays and the valid AP is
// not reached.
TEST(SymbologyInstructions, ParseAsTheRulesSayAndKeepWhatCameBeforeAFailure)
{
    // Several rows sit on either side of a limit: transparency 3 passes and 4 fails, line width 8
    // passes and 9 fails, rotation 360 passes and 361 fails, display group 0 passes and -1 fails.
    // A rotation of 360 is stored as 0, so it prints the same as a symbol with no rotation given.
    const CInstructionCase cases[] = {
        {"", true, ""},
        {";;", true, ""},
        {"AC(CHBLK);", true, "AC(CHBLK, Opaque)"},
        {"AC(CHBLK", false, ""},
        {"A(CHBLK)", false, ""},
        {"AC(CHBLK,3)", true, "AC(CHBLK, 75%)"},
        {"AC(CHBLK,4)", false, ""},
        // An empty integer literal reads as 0.
        {"AC(CHBLK,)", true, "AC(CHBLK, Opaque)"},
        // Tokens no palette defines: fills keep -1, lines refuse them.
        {"AC(XXXXX)", true, "AC(Unknown, Opaque)"},
        {"WC(XXXXX)", true, "WC(Unknown)"},
        {"SL(1,XXXXX)", false, ""},
        {"LS(SOLD,1,XXXXX)", false, ""},
        {"WC(OBJNAM)", false, ""},
        // A blank before the colour makes it no token; a blank before an integer is allowed.
        {"LS(SOLD, 1, CHBLK)", false, ""},
        {"LS(SOLD, 1,CHBLK)", true, "LS(SOLD, 1, CHBLK)"},
        {"LS(SOLD,1 ,CHBLK)", false, ""},
        {"LS(SOLD,1,CHBLK)", true, "LS(SOLD, 1, CHBLK)"},
        {"LS(DOTT,8,CHBLK)", true, "LS(DOTT, 8, CHBLK)"},
        {"LS(DASH,9,CHBLK)", false, ""},
        {"LS(SOLD,1)", false, ""},
        {"LS(BOLD,1,CHBLK)", false, ""},
        {"SY(LIGHTS82,ORIENT)", true, "SY(LIGHTS82, *ORIENT)"},
        {"SY(QUESMRK1,360)", true, "SY(QUESMRK1, 0.000000)"},
        {"SY(QUESMRK1,90.5)", true, "SY(QUESMRK1, 90.500000)"},
        {"SY(QUESMRK1,361)", false, ""},
        {"SY(QUESMRK1,-1)", false, ""},
        {"SY(QUESMRK1,nan)", false, ""},
        {"SY(QUESMRK1,1x)", false, ""},
        {"SY(QUESMRK1,OBJNAM)", false, ""},
        {"SY(NOTASYM1)", false, ""},
        {"SY(QUESMRK1)", true, "SY(QUESMRK1, 0.000000)"},
        {"SY(QUESMRK1,1,2)", false, ""},
        {"AP(PRTSUR01)", true, "AP(PRTSUR01)"},
        {"AP(NOTAPAT1)", false, ""},
        {"AP()", false, ""},
        {"LC(QUESMRK1)", true, "LC(QUESMRK1)"},
        {"LC(DWRUTE51,x)", false, ""},
        // Built-in procedures go to the front, so later ones end up first.
        {"AC(DEPVS);CS(DEPARE03);CS(LIGHTS06)", true, "CS(LIGHTS06); CS(DEPARE03); AC(DEPVS, Opaque)"},
        {"CS(NOTAPROC)", false, ""},
        {"CS(lights06)", false, ""},
        {"CS(OBJNAM)", true, "CS(*OBJNAM)"},
        {"TX(OBJNAM,1,2,2,'15110',0,0,CHBLK,26)", true,
         "TX(*OBJNAM, Centre, Centre, NoWrap, \"15110\", 0, 0, CHBLK, 26)"},
        {"TX(OBJNAM,1,2,2,15110,0,0,CHBLK,26)", false, ""},
        {"TX('a;b',3,3,3,'15110',-5,7,CHBLK,0)", true,
         "TX(\"a;b\", Left, Top, Wrap, \"15110\", -5, 7, CHBLK, 0)"},
        {"TX(OBJNAM,1,2,2,OBJNAM,0,0,CHBLK,26)", true,
         "TX(*OBJNAM, Centre, Centre, NoWrap, *OBJNAM, 0, 0, CHBLK, 26)"},
        {"TX(OBJNAM,1,2,2,ORIENT,0,0,CHBLK,26)", false, ""},
        // Justification named by an attribute alone: horizontal Left (3), vertical Bottom (1).
        {"TX(OBJNAM,CATCOA,CATCOA,2,'15110',0,0,CHBLK,26)", true,
         "TX(*OBJNAM, *CATCOA=Left, *CATCOA=Bottom, NoWrap, \"15110\", 0, 0, CHBLK, 26)"},
        // Quotes keep a closing parenthesis and a semicolon in the text.
        {"TX('a);b',3,3,3,'15110',-5,7,CHBLK,0);AC(CHBLK)", true,
         "TX(\"a);b\", Left, Top, Wrap, \"15110\", -5, 7, CHBLK, 0); AC(CHBLK, Opaque)"},
        {"TX(OBJNAM,1,2,2,'100000',0,0,CHBLK,26)", false, ""},
        {"TX(OBJNAM,1,2,2,'15110',0,0,CHBLK,-1)", false, ""},
        {"TX(OBJNAM,4,2,2,'15110',0,0,CHBLK,26)", false, ""},
        {"TX(text,1,2,2,'15110',0,0,CHBLK,26)", false, ""},
        {"TE('%s','OBJNAM',1,2,2,'15110',0,0,CHBLK,26)", true,
         "TE(\"%s\", *OBJNAM, Centre, Centre, NoWrap, \"15110\", 0, 0, CHBLK, 26)"},
        {"TE('%s %s','OBJNAM','INFORM',1,2,2,'15110',0,0,CHBLK,26)", true,
         "TE(\"%s %s\", *OBJNAM, *INFORM, Centre, Centre, NoWrap, \"15110\", 0, 0, CHBLK, 26)"},
        {"TE('%s','OBJNAM,INFORM',1,2,2,'15110',0,0,CHBLK,26)", false, ""},
        {"TE('%s','NOTANA',1,2,2,'15110',0,0,CHBLK,26)", false, ""},
        {"TE('%s',1,2,2,'15110',0,0,CHBLK)", false, ""},
        // An integer argument may name an enumerated attribute, not a text one.
        {"AC(CHBLK,CATCOA)", true, "AC(CHBLK, *CATCOA=Opaque)"},
        {"AC(CHBLK,OBJNAM)", false, ""},
        {"SL(2,CHBLK)", true, "SL(2, CHBLK)"},
        {"XX(CHBLK)", false, ""},
        {"ac(CHBLK)", false, ""},
        // The instructions before the failing one stay.
        {"AC(CHBLK);LS(SOLD,9,CHBLK);AP(PRTSUR01)", false, "AC(CHBLK, Opaque)"},
        {"AC(CHBLK);;;AP(PRTSUR01)", true, "AC(CHBLK, Opaque); AP(PRTSUR01)"},
        // A semicolon inside parentheses does not end an instruction: one colour literal "CHBLK;1".
        {"AC(CHBLK;1)", true, "AC(Unknown, Opaque)"},
    };
    for (const CInstructionCase& c : cases)
    {
        SCOPED_TRACE(c.text);
        const CParsed parsed = Parse(QString::fromUtf8(c.text));
        // Both checks are EXPECT, so a wrong flag still lets the list be compared and the
        // remaining rows run.
        EXPECT_EQ(parsed.ok, c.ok);
        EXPECT_EQ(Printed(parsed.list), QString::fromUtf8(c.printed));
    }
}

// Looks behind the printed form at the fields themselves: whether an argument came from an
// attribute, whether it has a literal, and which number a name was turned into.
TEST(SymbologyInstructions, StoredArgumentsCarryTheirSourceAndValue)
{
    const CParsed sy = Parse("SY(LIGHTS82,ORIENT)");
    // These two must stop the test on failure: indexing an empty list is undefined, and the
    // static_cast below does not check that the object really is a CDrawInfoSY.
    ASSERT_EQ(sy.list.size(), 1u);
    ASSERT_EQ(sy.list[0]->GetKind(), DrawInfo::SY);
    const auto& symbol = static_cast<const CSymbology::CDrawInfoSY&>(*sy.list[0]);
    EXPECT_EQ(symbol.symbol.value, s57::SymbolPoint::LIGHTS82);
    // An attribute named without "=" has no literal to fall back on, so the two flags differ. The
    // attribute is stored by its code, not by its acronym.
    EXPECT_TRUE(symbol.rotation.fromAttribute);
    EXPECT_FALSE(symbol.rotation.hasLiteral);
    EXPECT_EQ(symbol.rotation.attributeCode, s57::CAttribute(QStringLiteral("ORIENT")).GetCode());

    const CParsed ls = Parse("LS(SOLD,1,CHBLK)");
    // The reference points into the parsed list, so the CParsed object has to stay alive as long
    // as it is used. at() throws on an empty list, which GoogleTest reports as a failure of this
    // test.
    const auto& line = static_cast<const CSymbology::CDrawInfoLS&>(*ls.list.at(0));
    // The style name is stored as a number, 0 for SOLD, while the width keeps the number written
    // in the text.
    EXPECT_EQ(line.style.value, 0);
    EXPECT_EQ(line.width.value, 1);
    EXPECT_EQ(line.colour.value, s57::FindColourToken(u"CHBLK"));

    const CParsed ac = Parse("AC(XXXXX)");
    // A colour that no palette defines is kept as -1 in a fill, and this is the value that prints
    // as "Unknown".
    EXPECT_EQ(static_cast<const CSymbology::CDrawInfoAC&>(*ac.list.at(0)).colour.value, -1);

    const CParsed cs = Parse("CS(OBJNAM)");
    const auto& procedure = static_cast<const CSymbology::CDrawInfoCS&>(*cs.list.at(0));
    // With the procedure named by an attribute there is no number yet at parse time, so the value
    // holds kNoProcedure and fromAttribute tells this apart from a literal call.
    EXPECT_EQ(procedure.procedure.value, CSymbology::kNoProcedure);
    EXPECT_TRUE(procedure.procedure.fromAttribute);

    const CParsed te = Parse("TE('%s','OBJNAM',1,2,2,'15110',0,0,CHBLK,26)");
    const auto& format = static_cast<const CSymbology::CDrawInfoTE&>(*te.list.at(0));
    EXPECT_EQ(format.GetKind(), DrawInfo::TE);
    // The quoted acronym is resolved while parsing: OBJNAM is stored as code 116. The format and
    // the character digits below are stored without their quotes.
    EXPECT_EQ(format.attributes, std::vector<int>{116});
    EXPECT_EQ(format.text.value, u"%s");
    EXPECT_EQ(format.chars.value, u"15110");
    EXPECT_EQ(format.displayGroup.value, 26);
}

// An argument is split at its first "=", so "OBJNAM=x=y" has the literal "x=y", and the part
// before it must be a known name: "NOTANATT=5" and "=5" are refused. Without "=", a text that
// names nothing known is a literal itself. Names are case-sensitive, so "objnam" is plain text.
TEST(SymbologyInstructions, ArgumentsNameAttributesMarinerValuesOrLiterals)
{
    struct CCase
    {
        const char* text;
        bool ok;
        bool fromAttribute;
        const char* literal; // nullptr: no literal
    };
    // The usrmrk rows are not attributes: fromAttribute stays false, the literal is "0" when none
    // is written and "5" when the text gives it.
    const CCase cases[] = {
        {"usrmrk", true, false, "0"},          {"usrmrk=5", true, false, "5"},
        {"NOTANATT=5", false, false, nullptr}, {"=5", false, false, nullptr},
        {"OBJNAM=x=y", true, true, "x=y"},     {"OBJNAM", true, true, nullptr},
        {"objnam", true, false, "objnam"},     {"", true, false, ""},
    };
    for (const CCase& c : cases)
    {
        SCOPED_TRACE(c.text);
        CSymbology::SArgument<QString> argument;
        ASSERT_EQ(CSymbology::ParseArgument(QString::fromUtf8(c.text), argument), c.ok);
        // For a refused argument only the return value is tested, so nothing here fixes what its
        // fields hold afterwards.
        if (!c.ok)
            continue;
        EXPECT_EQ(argument.fromAttribute, c.fromAttribute);
        // The flag tells a missing literal from an empty one: "OBJNAM" has none, while the empty
        // text has a literal that is an empty string.
        EXPECT_EQ(argument.hasLiteral, c.literal != nullptr);
        if (c.literal)
        {
            EXPECT_EQ(argument.value, QString::fromUtf8(c.literal));
        }
    }
}

// A leading blank or sign is accepted, but the number must then run to the end of the text: " 12"
// gives 12 and "12 " fails. The empty text is 0, yet a blank or a minus sign alone fails. Too
// large a number is no failure; it becomes the nearest int.
TEST(SymbologyInstructions, IntegersConvertWholeAndSaturate)
{
    struct CCase
    {
        const char* text;
        bool ok;
        int value;
    };
    // The lowest int is written as a subtraction because 2147483648 does not fit an int, so its
    // negation would have a wider type.
    const CCase cases[] = {
        {"", true, 0},
        {"0", true, 0},
        {" 12", true, 12},
        {"+7", true, 7},
        {"-7", true, -7},
        {"12 ", false, 0},
        {" ", false, 0},
        {"-", false, 0},
        {"1.5", false, 0},
        {"99999999999", true, 2147483647},
        {"-99999999999", true, -2147483647 - 1},
    };
    for (const CCase& c : cases)
    {
        SCOPED_TRACE(c.text);
        // No row expects -1, so a conversion that reports success without writing its result is
        // caught, also for the empty text, where 0 must be written.
        int value = -1;
        ASSERT_EQ(CSymbology::ParseInteger(QString::fromUtf8(c.text), value), c.ok);
        if (c.ok)
        {
            EXPECT_EQ(value, c.value);
        }
    }
}

// Splitting only cuts the text and leaves quotes in the pieces. Empty arguments count, as their
// position has a meaning, whereas empty instructions are dropped.
TEST(SymbologyInstructions, SplittingCountsEmptyArgumentsAndKeepsQuotes)
{
    // The result is a list of one empty argument, not an empty list.
    EXPECT_EQ(CSymbology::SplitArguments(u""), QStringList{QString()});
    EXPECT_EQ(CSymbology::SplitArguments(u"a,,b"), (QStringList{"a", "", "b"}));
    EXPECT_EQ(CSymbology::SplitArguments(u"'a,b',\"c,d\",e"), (QStringList{"'a,b'", "\"c,d\"", "e"}));
    // The semicolons at both ends leave no empty piece. "(;)" stays whole because of its
    // parentheses, and the double quote within single quotes is an ordinary character, so it does
    // not open a quotation that would swallow the rest.
    EXPECT_EQ(CSymbology::SplitInstructions(u";AC(A);(;);TX('x;\"',y);\"'\";"),
              (QStringList{"AC(A)", "(;)", "TX('x;\"',y)", "\"'\""}));
    // An unclosed quote runs to the end.
    EXPECT_EQ(CSymbology::SplitInstructions(u"TX('a;b"), QStringList{"TX('a;b"});
    // Inside quotes ")" does not close and ";" does not end; a quote of the other kind does not close them.
    EXPECT_EQ(CSymbology::SplitInstructions(u"TX('a);b');SY(\"c);d\");A('\"');B(\"'\")"),
              (QStringList{"TX('a);b')", "SY(\"c);d\")", "A('\"')", "B(\"'\")"}));
}

// Dropping the call is not a failure: the parse still succeeds and the instruction after it is
// kept.
TEST(SymbologyInstructions, KeepSyminsFalseDropsOnlyTheLiteralCall)
{
    const CParsed dropped = Parse("CS(SYMINS02);AC(CHBLK)", false);
    EXPECT_TRUE(dropped.ok);
    EXPECT_EQ(Printed(dropped.list), u"AC(CHBLK, Opaque)");
    const CParsed kept = Parse("CS(SYMINS02);AC(CHBLK)", true);
    EXPECT_EQ(Printed(kept.list), u"CS(SYMINS02); AC(CHBLK, Opaque)");
}

// A fixture needs a suite name of its own, since GoogleTest does not let TEST and TEST_F share
// one.
class SymbologyInstructionsDecimalComma : public zvtest::DecimalCommaLocale
{
};

TEST_F(SymbologyInstructionsDecimalComma, RotationReadsAPointWhateverTheLocale)
{
    const CParsed parsed = Parse("SY(QUESMRK1,90.5)");
    ASSERT_TRUE(parsed.ok);
    // 90.5 has an exact binary form, so comparing for equality is sound here. A reader that took
    // the comma as decimal sign would stop at the point.
    EXPECT_EQ(static_cast<const CSymbology::CDrawInfoSY&>(*parsed.list.at(0)).rotation.value, 90.5);
}

// Every instruction of the program's own routeing library, and what it prints.
struct CLibraryInstruction
{
    const char* text;
    const char* printed;
};

// Two rules shape the printed column: a built-in procedure call moves to the front, and a symbol
// without a rotation prints 0.000000. So "SY(MORFAC03);CS(SLCONS04)" prints as "CS(SLCONS04);
// SY(MORFAC03, 0.000000)". The empty text is a valid entry that draws nothing.
const CLibraryInstruction kRouteingInstructions[] = {
    {"AP(QUESMRK1);LS(DASH,1,CHMGD)", "AP(QUESMRK1); LS(DASH, 1, CHMGD)"},
    {"CS(DEPARE03)", "CS(DEPARE03)"},
    {"AC(NODTA);AP(PRTSUR01);LS(SOLD,2,CHGRD)", "AC(NODTA, Opaque); AP(PRTSUR01); LS(SOLD, 2, CHGRD)"},
    {"SY(TSLDEF51);LS(DASH,3,TRFCD);CS(RESTRN01)",
     "CS(RESTRN01); SY(TSLDEF51, 0.000000); LS(DASH, 3, TRFCD)"},
    {"SY(TSSLPT51,ORIENT);LS(DASH,3,TRFCD);CS(RESTRN01)",
     "CS(RESTRN01); SY(TSSLPT51, *ORIENT); LS(DASH, 3, TRFCD)"},
    {"SY(DWRUTE51,ORIENT);LS(DASH,3,TRFCD);CS(RESTRN01)",
     "CS(RESTRN01); SY(DWRUTE51, *ORIENT); LS(DASH, 3, TRFCD)"},
    {"LS(DASH,1,TRFCD);CS(RESTRN01)", "CS(RESTRN01); LS(DASH, 1, TRFCD)"},
    {"AC(DEPVS);LS(SOLD,1,CHGRD)", "AC(DEPVS, Opaque); LS(SOLD, 1, CHGRD)"},
    {"LS(DASH,2,TRFCD);CS(RESTRN01)", "CS(RESTRN01); LS(DASH, 2, TRFCD)"},
    {"AC(TRFCF,3)", "AC(TRFCF, 75%)"},
    {"CS(SLCONS04)", "CS(SLCONS04)"},
    {"SY(TSLDEF51);LC(DWRUTE51);CS(RESTRN01)", "CS(RESTRN01); SY(TSLDEF51, 0.000000); LC(DWRUTE51)"},
    {"SY(TSSLPT51,ORIENT);LC(DWRUTE51);CS(RESTRN01)", "CS(RESTRN01); SY(TSSLPT51, *ORIENT); LC(DWRUTE51)"},
    {"SY(DWRUTE51,ORIENT);LC(DWRUTE51);CS(RESTRN01)", "CS(RESTRN01); SY(DWRUTE51, *ORIENT); LC(DWRUTE51)"},
    {"LC(RESARE51);CS(RESTRN01)", "CS(RESTRN01); LC(RESARE51)"},
    {"AP(TSSJCT02);LC(PRCARE51);CS(RESTRN01)", "CS(RESTRN01); AP(TSSJCT02); LC(PRCARE51)"},
    {"LC(QUESMRK1)", "LC(QUESMRK1)"},
    {"LS(DASH,4,TRFCD)", "LS(DASH, 4, TRFCD)"},
    {"CS(QUAPOS01)", "CS(QUAPOS01)"},
    {"LS(DASH,1,CSTLN)", "LS(DASH, 1, CSTLN)"},
    {"", ""},
    {"CS(DEPCNT03)", "CS(DEPCNT03)"},
    {"SY(MORFAC03);CS(SLCONS04)", "CS(SLCONS04); SY(MORFAC03, 0.000000)"},
    {"SY(QUESMRK1)", "SY(QUESMRK1, 0.000000)"},
    {"SY(PRCARE12)", "SY(PRCARE12, 0.000000)"},
};

TEST(SymbologyInstructions, EveryInstructionOfTheRouteingLibraryParsesAndPrints)
{
    for (const CLibraryInstruction& c : kRouteingInstructions)
    {
        SCOPED_TRACE(c.text);
        const CParsed first = Parse(QString::fromUtf8(c.text));
        EXPECT_TRUE(first.ok);
        EXPECT_EQ(Printed(first.list), QString::fromUtf8(c.printed));
        // Parsing the same text again must give the same result, so no call may leave behind state
        // that alters the next one.
        const CParsed again = Parse(QString::fromUtf8(c.text));
        EXPECT_EQ(Printed(again.list), Printed(first.list));
    }
}

// The acronyms the instructions above and the condition lists of the built-in libraries use, held
// against the committed copy of gdal-data's attribute list: code and type letter.
TEST(SymbologyInstructions, AttributeAcronymsAgreeWithTheAttributeList)
{
    const QString csv =
        QString::fromUtf8(zvtest::ReadSourceFile(QStringLiteral("libs/s57/tables/gdal/s57attributes.csv")));
    // Stops here when the table could not be read, instead of failing once for each acronym below.
    ASSERT_FALSE(csv.isEmpty());
    // The position of a letter in this string is the number GetAttributeType must return: E is 0,
    // L is 1, and so on to S, which is 5. The order of the letters therefore matters.
    const QString typeLetters = QStringLiteral("ELFIAS");
    for (const char* acronym :
         {"ORIENT", "OBJNAM", "INFORM", "CATCOA", "TRAFIC", "DRVAL1", "DRVAL2", "SYMINS"})
    {
        SCOPED_TRACE(acronym);
        // The first capture is the code at the start of a row and the second the type letter right
        // after the acronym. MultilineOption lets "^" match at every row, and excluding line
        // breaks from the middle part keeps a match from running into the next row.
        const QRegularExpression row(
            QStringLiteral("^(\\d+),[^\\n]*,%1,([A-Z]),").arg(QLatin1String(acronym)),
            QRegularExpression::MultilineOption);
        const QRegularExpressionMatch match = row.match(csv);
        // Without a match both captures would be empty and the code would read as 0, so the checks
        // below would mean nothing.
        ASSERT_TRUE(match.hasMatch());
        const int code = s57::CAttribute(QString::fromLatin1(acronym)).GetCode();
        EXPECT_EQ(code, match.captured(1).toInt());
        EXPECT_EQ(s57::GetAttributeType(code), typeLetters.indexOf(match.captured(2)));
        // Closes the circle from acronym to code and back, so both directions of the table must
        // agree.
        EXPECT_EQ(s57::GetAttributeAcronym(code), QLatin1String(acronym));
    }
}

// The second digit is the weight and the digits after the third are the body size: "16120" gives
// size 20 and "14110" gives weight 4. A text of another length still gets an answer: "1511" has
// size 8, and "151100" keeps weight 5.
TEST(SymbologyInstructions, CharsDigitsGiveBodySizeAndWeight)
{
    EXPECT_EQ(CSymbology::GetCharsBodySize(u"15110"), 10);
    EXPECT_EQ(CSymbology::GetCharsWeight(u"15110"), 5);
    EXPECT_EQ(CSymbology::GetCharsBodySize(u"16120"), 20);
    EXPECT_EQ(CSymbology::GetCharsWeight(u"14110"), 4);
    EXPECT_EQ(CSymbology::GetCharsBodySize(u"1511"), 8);
    EXPECT_EQ(CSymbology::GetCharsWeight(u"151100"), 5);
}

// The same number means different things in different enumerations, and the ranges differ too: 3
// is Left for horizontal justification but lies outside the line styles. The functions take
// unchecked numbers, including negative ones, and answer "?".
TEST(SymbologyInstructions, EnumerationTextsAnswerQuestionMarksOutsideTheirRange)
{
    EXPECT_EQ(CSymbology::GetHJustText(3), u"Left");
    EXPECT_EQ(CSymbology::GetVJustText(1), u"Bottom");
    EXPECT_EQ(CSymbology::GetSpaceText(0), u"?");
    EXPECT_EQ(CSymbology::GetLineStyleText(3), u"?");
    EXPECT_EQ(CSymbology::GetTransparencyText(2), u"50%");
    EXPECT_EQ(CSymbology::GetTransparencyText(-1), u"?");
    EXPECT_EQ(CSymbology::GetTransparencyText(4), u"?");
}

// --- entries ---

CSymbology MakeEntry(const QString& text, unsigned viewingGroup, int primitive = 3, bool plain = true,
                     CSymbology::AttributeCombination attributes = {})
{
    // The fixed values are display priority 5, not over radar, and display category 1; tests that
    // care about them build the entry themselves.
    return CSymbology(primitive, plain, 5, false, 1, viewingGroup, std::move(attributes), text, nullptr);
}

// What decides is whether the list is empty, not whether the parse succeeded.
// "AC(CHBLK);SY(QUESMRK1" fails but keeps one instruction, so its group stays 0, while the empty
// text succeeds and gets 1. A group other than 0 is left alone.
TEST(SymbologyEntry, ViewingGroupZeroBecomesOneOnlyWhenNothingParsed)
{
    struct CCase
    {
        const char* text;
        unsigned viewingGroup;
        bool parsed;
        std::size_t instructions;
        unsigned expectedGroup;
    };
    const CCase cases[] = {
        {"", 0, true, 0, 1},
        {"", 21060, true, 0, 21060},
        {"SY(QUESMRK1", 0, false, 0, 1},
        {"SY(QUESMRK1)", 0, true, 1, 0},
        {"AC(CHBLK);SY(QUESMRK1", 0, false, 1, 0},
    };
    for (const CCase& c : cases)
    {
        SCOPED_TRACE(c.text);
        const CSymbology entry = MakeEntry(QString::fromUtf8(c.text), c.viewingGroup);
        EXPECT_EQ(entry.IsParsed(), c.parsed);
        EXPECT_EQ(entry.GetInstructions().size(), c.instructions);
        EXPECT_EQ(entry.GetViewingGroup(), c.expectedGroup);
        // The entry keeps its text in full, even the part that could not be parsed.
        EXPECT_EQ(entry.GetInstructionText(), QString::fromUtf8(c.text));
    }
}

// A semicolon is put between the two texts only if neither is empty, and the source's text takes
// part only when copySource is set.
TEST(SymbologyEntry, DerivedEntryJoinsTextsOnlyWhenBothAreThere)
{
    struct CCase
    {
        const char* source;
        const char* extra;
        bool copySource;
        const char* text;
    };
    const CCase cases[] = {
        {"LS(SOLD,2,CHGRN)", "SY(QUESMRK1)", true, "LS(SOLD,2,CHGRN);SY(QUESMRK1)"},
        {"LS(SOLD,2,CHGRN)", "SY(QUESMRK1)", false, "SY(QUESMRK1)"},
        {"", "SY(QUESMRK1)", true, "SY(QUESMRK1)"},
        {"LS(SOLD,2,CHGRN)", "", true, "LS(SOLD,2,CHGRN)"},
    };
    for (const CCase& c : cases)
    {
        SCOPED_TRACE(c.text);
        // These values differ from the ones MakeEntry uses. The checks below run for every row, so
        // the properties must come from the source even when its text is not copied.
        const CSymbology source(2, true, 7, true, 2, 12345, {{116, "x"}}, QString::fromUtf8(c.source),
                                nullptr);
        const CSymbology derived(source, QString::fromUtf8(c.extra), c.copySource, nullptr, true);
        EXPECT_EQ(derived.GetInstructionText(), QString::fromUtf8(c.text));
        EXPECT_TRUE(derived.IsParsed());
        EXPECT_EQ(derived.GetPrimitive(), 2);
        EXPECT_EQ(derived.GetDisplayPriority(), 7);
        EXPECT_TRUE(derived.IsOverRadar());
        EXPECT_EQ(derived.GetDisplayCategory(), 2);
        EXPECT_EQ(derived.GetViewingGroup(), 12345u);
        EXPECT_EQ(derived.GetAttributes(), source.GetAttributes());
    }
}

// The rule that turns group 0 into 1 does not apply to a derived entry. The source keeps 0 because
// its one instruction parses; the derived entry drops that call, ends with an empty list and still
// has 0.
TEST(SymbologyEntry, DerivedEntryKeepsViewingGroupZeroAndCanDropSymins)
{
    const CSymbology source = MakeEntry("CS(SYMINS02)", 0);
    EXPECT_EQ(source.GetViewingGroup(), 0u);
    const CSymbology derived(source, "CS(SYMINS02)", false, nullptr, false);
    EXPECT_TRUE(derived.IsParsed());
    EXPECT_TRUE(derived.GetInstructions().empty());
    EXPECT_EQ(derived.GetViewingGroup(), 0u);
}

TEST(SymbologyEntry, SameLookupComparesPrimitiveTableAndConditionsInOrder)
{
    const CSymbology::AttributeCombination ab = {{117, ""}, {172, "1"}};
    const CSymbology::AttributeCombination ba = {{172, "1"}, {117, ""}};
    // Viewing group and instruction text take no part in the comparison: here they differ, and the
    // entries still count as the same look-up.
    EXPECT_TRUE(
        CSymbology::IsSameLookup(MakeEntry("", 1, 3, true, ab), MakeEntry("AC(CHBLK)", 2, 3, true, ab)));
    EXPECT_FALSE(CSymbology::IsSameLookup(MakeEntry("", 1, 3, true, ab), MakeEntry("", 1, 3, true, ba)));
    EXPECT_FALSE(CSymbology::IsSameLookup(MakeEntry("", 1, 3, true, ab), MakeEntry("", 1, 3, false, ab)));
    EXPECT_FALSE(CSymbology::IsSameLookup(MakeEntry("", 1, 3, true, ab), MakeEntry("", 1, 1, true, ab)));
    // Lines have one table, so the variant does not count.
    EXPECT_TRUE(CSymbology::IsSameLookup(MakeEntry("", 1, 2, true, ab), MakeEntry("", 1, 2, false, ab)));
    // The other rules still hold for lines: the value for attribute 117 is empty on one side and
    // "x" on the other, so the look-ups differ.
    EXPECT_FALSE(CSymbology::IsSameLookup(MakeEntry("", 1, 2, true, ab),
                                          MakeEntry("", 1, 2, true, {{117, "x"}, {172, "1"}})));
}

// --- procedures ---

TEST(SymbologyProcedures, BuiltInNamesAreCaseSensitive)
{
    // Built-in procedures are numbered 0 to 22, and 23 is the answer for a name that is not found.
    // Some built-in names are in lower case, so folding the case would break the search:
    // "dismar01" is 22, but "DISMAR01" is unknown.
    EXPECT_EQ(CSymbology::FindProcedure(u"LIGHTS06"), 5);
    EXPECT_EQ(CSymbology::FindProcedure(u"lights06"), 23);
    EXPECT_EQ(CSymbology::FindProcedure(u"SYMINS02"), 14);
    EXPECT_EQ(CSymbology::FindProcedure(u"bio___01"), 20);
    EXPECT_EQ(CSymbology::FindProcedure(u"dismar01"), 22);
    EXPECT_EQ(CSymbology::FindProcedure(u"DISMAR01"), 23);
    for (int n = 0; n < 23; ++n)
    {
        SCOPED_TRACE(n);
        EXPECT_EQ(CSymbology::FindProcedure(CSymbology::GetProcedureName(n)), n);
        EXPECT_EQ(CSymbology::GetProcedureText(n), CSymbology::GetProcedureName(n));
    }
    // Outside the table the name is empty while the text is a visible placeholder, so a caller can
    // test the first and print the second.
    EXPECT_EQ(CSymbology::GetProcedureName(23), QString());
    EXPECT_EQ(CSymbology::GetProcedureName(-1), QString());
    EXPECT_EQ(CSymbology::GetProcedureText(23), u"CSP?????");
    EXPECT_EQ(CSymbology::GetProcedureText(-23), u"CSP?????");
}

// Registrations last for the process, so the whole sequence is one test.
TEST(SymbologyProcedures, RegisteredProceduresAreNumberedAfterTheBuiltInOnes)
{
    // Number 0 would land on 23, the answer for an unknown name. 1001 is above the accepted range,
    // and DEPARE03 already belongs to a built-in procedure.
    EXPECT_FALSE(CSymbology::RegisterProcedure(0, "zzproc00"));
    EXPECT_FALSE(CSymbology::RegisterProcedure(1001, "zzproc00"));
    EXPECT_FALSE(CSymbology::RegisterProcedure(5, "DEPARE03"));

    ASSERT_TRUE(CSymbology::RegisterProcedure(3, "hvarea01"));
    // The number found is 23 plus the one registered, so 3 becomes 26.
    EXPECT_EQ(CSymbology::FindProcedure(u"hvarea01"), 26);
    EXPECT_EQ(CSymbology::GetProcedureText(26), u"hvarea01");
    // 25 lies below the highest registered number but has no procedure yet, so its text is empty;
    // 27 lies beyond it and gives the placeholder.
    EXPECT_EQ(CSymbology::GetProcedureText(25), QString());
    EXPECT_EQ(CSymbology::GetProcedureText(27), u"CSP?????");
    // A number and a name can each be taken only once: 3 is refused with a new name, and hvarea01
    // with a new number.
    EXPECT_FALSE(CSymbology::RegisterProcedure(3, "hvother1"));
    EXPECT_FALSE(CSymbology::RegisterProcedure(4, "hvarea01"));

    // Numbers may be registered in any order. Filling the gap at 2 gives 25 its text and leaves 26
    // as it was.
    ASSERT_TRUE(CSymbology::RegisterProcedure(2, "hvstrm01"));
    EXPECT_EQ(CSymbology::GetProcedureText(25), u"hvstrm01");
    EXPECT_EQ(CSymbology::GetProcedureText(26), u"hvarea01");

    // A registered procedure parses and keeps its place in the text.
    const CParsed parsed = Parse("AC(CHBLK);CS(hvarea01);CS(DEPARE03)");
    EXPECT_TRUE(parsed.ok);
    EXPECT_EQ(Printed(parsed.list), u"CS(DEPARE03); AC(CHBLK, Opaque); CS(hvarea01)");
}
} // namespace
