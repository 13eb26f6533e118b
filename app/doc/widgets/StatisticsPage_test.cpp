/*
 * Drives a statistics page through the routes a user has, the context menu, command ids, the wheel
 * and the refresh message, and checks the effect on the menu, the clipboard, the scroll position
 * and a printed PDF. The page under test has no predictor; it fills its text with two fixed lines
 * and records its refreshes and menus. It sits in a shown property sheet, as being the active page
 * or a hidden one decides when it refreshes.
 */
#include "doc/widgets/StatisticsPage.h"

#include "doc/widgets/SimplePrintText.h"
#include "doc/widgets/StationPages.h"
#include "mfcx/widgets/Message.h"
#include "mfcx/widgets/XPropSheet.h"
#include "rtf/Document.h"
#include "testing/widgets/PdfPrinting.h"
#include "testing/widgets/WidgetTest.h"

#include <QApplication>
#include <QClipboard>
#include <QMenu>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QWheelEvent>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace
{
class StatisticsPage : public zvtest::WidgetTest
{
};

// Makes one paragraph of each line, so the copied text has one line break between two entries.
std::string RtfOfLines(const QStringList& lines)
{
    rtf::Document doc(true, true);
    for (const QString& line : lines)
        doc.AddParagraph(rtf::Paragraph(rtf::Text(line), 0));
    return doc.Write();
}

// Replaces the two steps that need the outside world: the refresh, which writes fixed lines
// instead of predictions, and the showing of the menu, which would wait for a user.
class CTrackingPage : public hv::CPortPageExtremeStats
{
public:
    using CPortPageExtremeStats::CPortPageExtremeStats;
    void RefreshFromModel() override
    {
        ++refreshes;
        GetRichText()->SetRTF(RtfOfLines({u"Highest 5.2 m"_s, u"Lowest 0.1 m"_s}));
    }
    std::map<int, bool> states; // the menu's command items as tracked
    int tracked = 0;
    int refreshes = 0;

protected:
    void TrackPopupMenu(QMenu& menu, const QPoint&) override
    {
        ++tracked;
        states.clear();
        // Separators are left out, as they would all fall under the id 0 and add an entry to the
        // map.
        for (QAction* action : menu.actions())
            if (!action->isSeparator())
                states[action->data().toInt()] = action->isEnabled();
    }
};

TEST_F(StatisticsPage, MenuItemsFollowTheSelectionAndThePrinter)
{
    mfcx::CXPropSheet sheet;
    auto page = std::make_shared<CTrackingPage>(nullptr);
    sheet.AddSharedPage(page);
    sheet.show();
    const QPoint inside = page->GetRichText()->mapToGlobal(QPoint(5, 5));

    struct SCase
    {
        const char* name;
        bool select;
        bool printer;
        bool copy;
    };
    // Copy follows the selection and Print the printer, independently of each other; Select All
    // and the scroll command are enabled in all three rows.
    const SCase cases[] = {
        {"nothing selected, no printer", false, false, false},
        {"selected, no printer", true, false, true},
        {"nothing selected, a printer", false, true, false},
    };
    QTemporaryDir temp;
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        zvtest::CScopedPdfPrinter printer(c.printer ? temp.filePath(u"x.pdf"_s) : QString());
        // textCursor() returns a copy, so clearing the selection takes effect only when the cursor
        // is set back. Without this the selection of the second row would carry over into the
        // third.
        QTextCursor cursor = page->GetRichText()->GetView()->textCursor();
        cursor.clearSelection();
        page->GetRichText()->GetView()->setTextCursor(cursor);
        if (c.select)
            page->OnSelectAll();
        page->OnContextMenu(page.get(), inside);
        const std::map<int, bool> expected = {{629, c.copy}, {625, true}, {32810, c.printer}, {32866, true}};
        EXPECT_EQ(page->states, expected);
    }
    EXPECT_EQ(page->tracked, 3);

    // Outside the rich text, and the keyboard's (-1, -1): no menu.
    page->OnContextMenu(page.get(), page->GetRichText()->mapToGlobal(QPoint(-3, -3)));
    page->OnContextMenu(page.get(), QPoint(-1, -1));
    EXPECT_EQ(page->tracked, 3);
}

TEST_F(StatisticsPage, CopyPutsThePlainTextOnTheClipboard)
{
    mfcx::CXPropSheet sheet;
    auto page = std::make_shared<CTrackingPage>(nullptr);
    sheet.AddSharedPage(page);
    sheet.show();
    QApplication::clipboard()->setText(u"old"_s);
    // Copy without a selection must leave the clipboard as it was, which the "old" text makes
    // visible.
    page->OnCmdMsg(629, mfcx::ECmdCode::command, nullptr); // nothing selected yet
    EXPECT_EQ(QApplication::clipboard()->text(), u"old"_s);
    page->OnCmdMsg(625, mfcx::ECmdCode::command, nullptr);
    page->OnCmdMsg(629, mfcx::ECmdCode::command, nullptr);
    EXPECT_EQ(QApplication::clipboard()->text(), u"Highest 5.2 m\nLowest 0.1 m"_s);
}

TEST_F(StatisticsPage, TheWheelScrollsButCtrlWheelNeitherScrollsNorZooms)
{
    hv::CPortPageSafe::CMyTer control;
    control.resize(300, 80);
    QStringList lines;
    // A hundred lines are far more than the 80 pixels of height can show, so there is something to
    // scroll and an unmoved bar means that the wheel was ignored.
    for (int i = 0; i < 100; ++i)
        lines << u"Line %1"_s.arg(i);
    control.SetRTF(RtfOfLines(lines));
    control.show();
    terx::CTerPrint::ResetWheelFlags();
    QScrollBar* bar = control.GetView()->verticalScrollBar();
    const qreal size = control.GetView()->document()->defaultFont().pointSizeF();
    // An angle of -120 is one notch towards the user, which scrolls down. The same notch is sent
    // again below without Ctrl, so the modifier alone makes the difference.
    QWheelEvent ctrl(QPointF(5, 5), QPointF(5, 5), QPoint(), QPoint(0, -120), Qt::NoButton,
                     Qt::ControlModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(control.GetView()->viewport(), &ctrl);
    EXPECT_EQ(bar->value(), 0);
    EXPECT_EQ(control.GetZoom(), 100);
    // Zoom is checked twice, as the control's own figure and as the font size, in case one changed
    // without the other.
    EXPECT_DOUBLE_EQ(control.GetView()->document()->defaultFont().pointSizeF(), size);
    QWheelEvent plain(QPointF(5, 5), QPointF(5, 5), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(control.GetView()->viewport(), &plain);
    EXPECT_GT(bar->value(), 1);
}

TEST_F(StatisticsPage, TheRefreshMessageRefreshesAnActivePageAndMarksAHiddenOne)
{
    mfcx::CXPropSheet sheet;
    auto first = std::make_shared<CTrackingPage>(nullptr);
    auto second = std::make_shared<CTrackingPage>(nullptr);
    sheet.AddSharedPage(first);
    sheet.AddSharedPage(second);
    sheet.show();
    // Each page is shown once first, so that its initial refresh is over before the counters are
    // set to zero.
    sheet.SetActivePage(1);
    sheet.SetActivePage(0);
    first->refreshes = second->refreshes = 0;
    EXPECT_EQ(mfcx::SendMessage(first.get(), 2024), 0);
    EXPECT_EQ(mfcx::SendMessage(second.get(), 2024), 0);
    EXPECT_EQ(first->refreshes, 1);
    // The hidden page has taken the request but not yet acted on it; activating it below brings
    // the one refresh due.
    EXPECT_EQ(second->refreshes, 0);
    sheet.SetActivePage(1);
    EXPECT_EQ(second->refreshes, 1);
}

TEST_F(StatisticsPage, PrintGoesToTheDefaultPrinterWithTheStationTexts)
{
    if (!zvtest::HasPoppler())
        GTEST_SKIP() << "poppler-utils (pdftotext) are not installed";
    QTemporaryDir temp;
    const QString pdf = temp.filePath(u"stats.pdf"_s);
    zvtest::CScopedPdfPrinter printer(pdf);
    EXPECT_EQ(GetDefaultPrinterName(), pdf);
    mfcx::CXPropSheet sheet;
    auto page = std::make_shared<CTrackingPage>(nullptr);
    sheet.AddSharedPage(page);
    sheet.show();
    page->OnCmdMsg(32810, mfcx::ECmdCode::command, nullptr);
    // Runs of white space become single blanks, so the layout of the page cannot break up the
    // words looked for.
    const QString text = zvtest::PdfText(pdf).simplified();
    EXPECT_TRUE(text.contains(u"Highest 5.2 m"_s)) << text.toStdString();
    // Without a predictor the footer is empty; one page shows no page number.
    EXPECT_FALSE(text.contains(u"Page"_s));

    // Declared after the first printer and so destroyed before it, which puts the settings back in
    // the reverse order.
    zvtest::CScopedPdfPrinter none{QString()};
    EXPECT_EQ(GetDefaultPrinterName(), QString());
}
} // namespace
