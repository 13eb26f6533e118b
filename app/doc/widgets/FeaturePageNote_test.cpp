// The note page: the station's note text as the record holds it, in a fixed-pitch font, with nothing
// selected whenever the page comes up.

#include "doc/widgets/FeaturePageNote.h"
#include "doc/widgets/PortPageTesting.h"

#include "mfcx/widgets/WindowFacts.h"
#include "mfcx/widgets/XPropSheet.h"
#include "testing/widgets/WidgetTest.h"

#include <QFontInfo>
#include <QPlainTextEdit>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace
{
using FeaturePageNote = zvtest::WidgetTest;

// Runs each record through a fresh port and page and compares the edit's plain text. The note is
// the part between the first and second tilde, so neither "England" nor "Remarks" may show up.
TEST_F(FeaturePageNote, ShowsTheRecordsNoteWithItsLineBreaksInAFixedPitchFont)
{
    struct SCase
    {
        QString inform;
        QString shown;
    };
    // The last case holds an escaped carriage return and line feed; together they come back as one
    // line break, since toPlainText() separates lines with a single \n.
    const SCase cases[] = {
        {u"England~Enter on the flood.~Remarks"_s, u"Enter on the flood."_s},
        // Escaped line breaks and tabs in the record become real ones; the remarks are not the note.
        {u"England~Bar: 1.2 m\\nChannel:\\t3 m~Remarks"_s, u"Bar: 1.2 m\nChannel:\t3 m"_s},
        {u"England~Line one\\r\\nLine two~"_s, u"Line one\nLine two"_s},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.inform.toStdString());
        // The port takes a raw pointer to the station and the page one to the port, so they are
        // declared in this order and destroyed in reverse.
        const auto station = zvtest::MakePortStation(u"100,DOVER"_s, c.inform);
        zvtest::CScriptedPortPredictor port(station.get());
        hv::CFeaturePageNote page(&port);
        page.EnsureInitialised();
        EXPECT_EQ(page.GetEdit()->toPlainText(), c.shown);
        EXPECT_TRUE(page.GetEdit()->isReadOnly());
        EXPECT_TRUE(QFontInfo(page.GetEdit()->font()).fixedPitch());
        EXPECT_EQ(mfcx::GetDlgCtrlID(page.GetEdit()), hv::CFeaturePageNote::kTextId);
    }
}

TEST_F(FeaturePageNote, ComingBackToThePageLeavesNothingSelected)
{
    const auto station = zvtest::MakePortStation(u"100,DOVER"_s, u"England~First line\\nSecond line~"_s);
    zvtest::CScriptedPortPredictor port(station.get());
    auto note = std::make_shared<hv::CFeaturePageNote>(&port);
    auto other = std::make_shared<hv::CFeaturePageNote>(&port);
    mfcx::CXPropSheet sheet;
    sheet.AddSharedPage(note);
    sheet.AddSharedPage(other);
    sheet.show();
    sheet.SetActivePage(0);
    note->GetEdit()->selectAll();
    // Without a real selection here the final check would pass even if the page cleared nothing.
    ASSERT_TRUE(note->GetEdit()->textCursor().hasSelection());
    // Leaving and returning makes the page show again, and its show handler drops the selection;
    // the text must survive.
    sheet.SetActivePage(1);
    sheet.SetActivePage(0);
    EXPECT_FALSE(note->GetEdit()->textCursor().hasSelection());
    EXPECT_EQ(note->GetEdit()->toPlainText(), u"First line\nSecond line"_s);
}
} // namespace
