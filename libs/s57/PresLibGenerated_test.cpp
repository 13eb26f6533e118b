// A library of a published one's size, written by testing/preslib, read by our importers; counts and spot
// values must equal what tools/make_preslib_dump.py read from the same text with a parser of its own.
#include "env/Exception.h"
#include "pmx/ProgressMonitor.h"
#include "s57/PresLibFile_Palettes.h"
#include "s57/PresLibFile_Symbols.h"
#include "testing/TestData.h"
#include "testing/TemporaryRegistry.h"
#include "testing/preslib/GeneratedLibrary.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace
{
using namespace s57;

class CNoPointSymbols : public CPointSymbolFinder
{
public:
    bool ArePointSymbolsLoaded() const override { return false; }
    int FindPointSymbol(const QString&) const override { return -1; }
};

struct SImported
{
    std::vector<SPresLibColour> colours;
    std::vector<CSymbol> points, lines, patterns;
};

// The four imports run in the order written, since a braced list is evaluated from left to right,
// and they share one monitor. An exception from one of them leaves the function, so the caller
// sees either a whole library or none.
SImported Import(const std::string& text)
{
    zvtest::TemporaryRegistry registry; // the colour conversion writes its settings back
    const CPresLibBuffer buffer(text);
    pmx::CProgressMonitor monitor;
    const CNoPointSymbols none;
    return {ImportPalettes(buffer, monitor), ImportPointSymbols(buffer, monitor, none),
            ImportLineSymbols(buffer, monitor, none), ImportAreaSymbols(buffer, monitor, none)};
}

// Writes the library as text in the form of the committed dump, so one string comparison covers
// counts and samples. A change to the wording, order or sampling steps here needs the same change
// in the tool and a new dump.
std::string Dump(std::size_t bytes, const SImported& library)
{
    std::ostringstream out;
    out << "bytes " << bytes << "\ncolours " << library.colours.size() << '\n';
    // Every 37th colour is listed; the count above covers the rest.
    for (std::size_t i = 0; i < library.colours.size(); i += 37)
        out << "colour " << i << ' ' << library.colours[i].tableIndex << ' '
            << library.colours[i].token.toStdString() << '\n';
    const auto symbols = [&out](const char* label, const std::vector<CSymbol>& listed)
    {
        out << label << "s " << listed.size() << '\n';
        // Samples every 97th symbol and the last one: a list of 200 gives 0, 97, 194 and 199. The
        // last shows that the end of the table was read correctly. The sizes and the number of
        // semicolons stand for the full texts, so a lost or doubled vector field shows up without
        // dumping it.
        for (std::size_t i = 0; i < listed.size(); ++i)
            if (i % 97 == 0 || i + 1 == listed.size())
            {
                const CSymbol& s = listed[i];
                out << label << ' ' << i << ' ' << s.GetName().toStdString() << ' ' << s.GetDescription().size()
                    << ' ' << s.GetVectorText().size() << ' ' << s.GetVectorText().count(u';') << '\n';
            }
    };
    symbols("point", library.points);
    symbols("line", library.lines);
    symbols("pattern", library.patterns);
    return out.str();
}

TEST(GeneratedPresLib, ImportsAsAnIndependentParserReadsIt)
{
    const std::string expected =
        zvtest::ReadSourceFile("libs/s57/testdata/generated_preslib_dump.txt").toStdString();
    ASSERT_FALSE(expected.empty());
    for (const char* lineEnd : {"\n", "\r\n"})
    {
        SCOPED_TRACE(lineEnd[0] == '\r' ? "CR LF" : "LF");
        const std::string text = zvtest::GenerateLibrary(lineEnd);
        std::string dump = Dump(text.size(), Import(text));
        // With CR LF each line is a byte longer, so only the first line of the dump can differ. It
        // is replaced by the expected one up to its LF, and everything after it is still compared.
        if (lineEnd[0] == '\r') // the committed dump counts the LF text's bytes
            dump.replace(0, dump.find('\n'), expected.substr(0, expected.find('\n')));
        EXPECT_EQ(dump, expected);
    }
}

// Each damage is refused with the line parser's message; a last module without its end still counts.
TEST(GeneratedPresLib, DamagedTexts)
{
    const std::string text = zvtest::GenerateLibrary();
    struct SCase
    {
        const char* what;
        std::string damaged;
        const char* message; // empty: loads
    };
    // A length one too large makes the parser look for the line end one byte late, where the next
    // tag already begins. A CR counts as a line end only with an LF behind it.
    const SCase cases[] = {
        {"a colour record one byte too long", zvtest::BreakRecordLength(text, "CCIE", 100),
         "Unexpected presentation library line ending"},
        {"a vector record one byte too long", zvtest::BreakRecordLength(text, "SVCT", 500),
         "Unexpected presentation library line ending"},
        {"a lone carriage return", zvtest::MakeLoneCarriageReturn(text, "SYMD", 10),
         "Unexpected presentation library line ending"},
        {"the last module never ends", zvtest::DropLastModuleEnd(text), ""},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        try
        {
            const SImported library = Import(c.damaged);
            // Reached only when the import did not throw. A damage that should be refused has a
            // message, so this line fails if the text was accepted.
            EXPECT_STREQ(c.message, "");
            // Full counts show that no module was lost, the unfinished last one included.
            EXPECT_EQ(library.points.size(), std::size_t(zvtest::SGeneratedLibrary::kPointSymbols));
            EXPECT_EQ(library.patterns.size(), std::size_t(zvtest::SGeneratedLibrary::kPatterns));
        }
        catch (const env::CExceptionUser& e)
        {
            // For the case that should load the message is empty, so an unexpected exception fails
            // here and shows its description.
            EXPECT_EQ(e.GetDescription().toStdString(), c.message);
        }
    }
}
} // namespace
