/*
 * Writes raw "Page" entries into a test profile, reads them through CPrintPageInfo and compares
 * margins, orientation and units. The later tests follow the orientation both ways between a
 * record and the application's printer settings, and then take those settings away. Records live
 * for the whole process, so each test keeps to section names of its own.
 */
#include "mfcx/widgets/PrintPageInfo.h"

#include "mfcx/widgets/PrintTesting.h"
#include "testing/ScopedProfile.h"
#include "testing/widgets/PdfPrinting.h"
#include "testing/widgets/ScriptedInteraction.h"
#include "testing/widgets/WidgetTest.h"

#include <QPrinter>
#include <QTemporaryDir>

#include <climits>

using namespace mfcx;
using namespace mfcx::testing;
using namespace Qt::StringLiterals;

namespace
{
class PrintPageInfo : public zvtest::WidgetTest
{
protected:
    zvtest::CScopedProfile m_profile;
    zvtest::CScriptedInteraction m_interaction;
    QTemporaryDir m_temp;
    // Must stay declared after m_temp: members are initialised in declaration order, and this
    // one's file name comes from m_temp.
    zvtest::CScopedPdfPrinter m_printer{m_temp.filePath(u"out.pdf"_s)};
};
} // namespace

TEST_F(PrintPageInfo, EntryReadsAsMarginsOrientationAndUnits)
{
    struct CCase
    {
        const char* name;
        QString entry; // null: no entry
        // Runs left, top, right, bottom, while the entry runs left, right, top, bottom. In
        // thousandths of an inch, "1000,1000,500,500" thus gives 1000 * 2.54 = 2540 at the sides
        // and 500 * 2.54 = 1270 at top and bottom.
        SMargins margins;
        bool landscape;
        bool metric;
    } cases[] = {
        {"no entry", QString(), {2000, 1000, 2000, 1000}, false, true},
        {"inches", u"1000,1000,500,500,1,0"_s, {2540, 1270, 2540, 1270}, true, false},
        {"metric token missing reads as metric",
         u"1000,1000,500,500,1"_s,
         {1000, 500, 1000, 500},
         true,
         true},
        {"negative margin gives the defaults",
         u"1000,-1,500,500,1,0"_s,
         {2000, 1000, 2000, 1000},
         false,
         true},
        {"landscape missing gives the defaults",
         u"1000,1000,500,500"_s,
         {2000, 1000, 2000, 1000},
         false,
         true},
        {"landscape not a number gives the defaults",
         u"1,1,1,1,x,0"_s,
         {2000, 1000, 2000, 1000},
         false,
         true},
        {"unreadable margin reads as 0", u"abc,1000,500,500,0,1"_s, {0, 500, 1000, 500}, false, true},
        {"margin beyond int reads as 0", u"99999999999,1000,500,500,0,1"_s, {0, 500, 1000, 500}, false, true},
        {"inches beyond int are held at its largest",
         u"2147483647,0,0,0,0,0"_s,
         {INT_MAX, 0, 0, 0},
         false,
         false},
        {"empty entry gives the defaults", u""_s, {2000, 1000, 2000, 1000}, false, true},
    };
    for (const CCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The row with a null entry has to come first: from the second row on, the section has an
        // entry written by the row before.
        if (!c.entry.isNull())
            WritePageEntry(u"Case"_s, c.entry);
        CPrintPageInfo info(u"Case"_s);
        EXPECT_EQ(info.GetMargins(), c.margins);
        EXPECT_EQ(info.GetSettings().landscape, c.landscape);
        EXPECT_EQ(info.GetSettings().metric, c.metric);
        WritePageEntry(u"Case"_s, u"-1"_s); // back to the defaults for the next row
    }
}

TEST_F(PrintPageInfo, StoredOrderIsLeftRightTopBottomLandscapeMetric)
{
    WritePageEntry(u"Store"_s, u"100,200,300,400,0,0"_s);
    CPrintPageInfo info(u"Store"_s);
    // Four different values, so that any two margins swapped on reading or storing would show.
    EXPECT_EQ(info.GetSettings().margins, (SMargins{100, 300, 200, 400}));
    info.Store();
    EXPECT_EQ(ReadPageEntry(u"Store"_s), u"100,200,300,400,0,0");
}

TEST_F(PrintPageInfo, PrinterLandscapeOverridesTheEntryAndEveryHandleSeesIt)
{
    WritePageEntry(u"General Page Setup"_s, u"2000,2000,1000,1000,0,1"_s);
    CPrintPageInfo first(u"General Page Setup"_s);
    CPrintPageInfo second(u"General Page Setup"_s);
    CPrinterSettings::Get().SetOrientation(QPageLayout::Landscape);
    first.ReadOrientationFromPrinter();
    // The second handle was made before the change and is not loaded again, so it can see
    // landscape only through the shared record.
    EXPECT_TRUE(second.GetSettings().landscape);
    // No Store call is needed here: reading the orientation wrote the record back, turning the
    // landscape token from 0 to 1.
    EXPECT_EQ(ReadPageEntry(u"General Page Setup"_s), u"2000,2000,1000,1000,1,1");
    EXPECT_TRUE(m_interaction.boxes.isEmpty());
}

TEST_F(PrintPageInfo, ApplyOrientationTurnsThePrinterSettings)
{
    WritePageEntry(u"Turn"_s, u"2000,2000,1000,1000,1,1"_s);
    EXPECT_TRUE(CPrintPageInfo(u"Turn"_s).ApplyOrientation());
    EXPECT_EQ(CPrinterSettings::Get().GetOrientation(), QPageLayout::Landscape);
    EXPECT_EQ(CPrinterSettings::Get().CreatePrinter()->pageLayout().orientation(), QPageLayout::Landscape);
}

TEST_F(PrintPageInfo, WithoutPrinterSettingsTheUserIsWarnedAndNothingChanges)
{
    // Replaces the fixture's PDF file for this test; the checks below depend on the application
    // then having no printer settings.
    zvtest::CScopedPdfPrinter none{QString()};
    WritePageEntry(u"None"_s, u"2000,2000,1000,1000,1,1"_s);
    CPrintPageInfo info(u"None"_s);
    EXPECT_FALSE(info.ApplyOrientation());
    EXPECT_TRUE(m_interaction.boxes.isEmpty());
    info.ReadOrientationFromPrinter();
    EXPECT_TRUE(info.GetSettings().landscape);
    EXPECT_FALSE(CPrintPageInfo::CheckPrinterInstalled());
    // One box comes from ReadOrientationFromPrinter and one from CheckPrinterInstalled;
    // ApplyOrientation fails silently.
    ASSERT_EQ(m_interaction.boxes.size(), 2);
    for (const zvtest::SShownBox& box : m_interaction.boxes)
    {
        EXPECT_EQ(box.text, CPrintPageInfo::GetNoPrinterWarning());
        EXPECT_EQ(box.type & MB_ICONMASK, MB_ICONWARNING);
    }
    EXPECT_TRUE(CPrintPageInfo::GetNoPrinterWarning().contains(u"printer settings of your desktop"));
}
