/*
 * Checks how terx::CTerPrint zooms, scrolls, runs commands, reports links, stores itself and
 * prints. A test builds RTF with Document or rtf::Document, hands it to a control through SetRTF
 * and reads the outcome from the Qt view, the archive's bytes or the text of a printed PDF. Wheel
 * turns either go straight to OnMouseWheel, which shows its answer alone, or are sent to the
 * viewport, where the view can scroll as well. No control is shared between tests, but the
 * process-wide wheel flags outlive a test, so the one that counts on them resets them first.
 */
#include "terx/widgets/TerPrint.h"

#include "archive/Archive.h"
#include "rtf/Document.h"
#include "testing/widgets/PdfPrinting.h"
#include "testing/widgets/WidgetTest.h"
#include "win/FrameworkException.h"

#include <QApplication>
#include <QClipboard>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTextCursor>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <sstream>

using namespace Qt::StringLiterals;

namespace
{
class TerPrint : public zvtest::WidgetTest
{
};

std::string Document(int paragraphs, const QString& word = u"Line"_s)
{
    rtf::Document doc(true, true);
    for (int i = 0; i < paragraphs; ++i)
        doc.AddParagraph(rtf::Paragraph(rtf::Text(u"%1 %2"_s.arg(word).arg(i)), 0));
    return doc.Write();
}

QWheelEvent Wheel(int delta, Qt::KeyboardModifiers modifiers)
{
    // The pixel delta stays empty and the turn is given as a vertical angle, where 120 is one
    // notch of a usual wheel.
    return QWheelEvent(QPointF(10, 10), QPointF(10, 10), QPoint(), QPoint(0, delta), Qt::NoButton, modifiers,
                       Qt::NoScrollPhase, false);
}

TEST_F(TerPrint, CtrlWheelZoomsInTenPercentStepsWithinItsBounds)
{
    struct SCase
    {
        int zoom;
        int delta;
        bool control;
        int expected;
        bool handled;
    };
    // The bounds are tested before the step is added, not after: 195 is below 200 and so goes to
    // 205, while 200 itself is refused. Several notches in one event count together, so -360 takes
    // 60 down to 30, past the 50. Half a notch (60) makes no whole step and is left unhandled, as
    // is a turn without Ctrl.
    const SCase cases[] = {
        {195, 120, true, 205, true}, {200, 120, true, 200, false}, {60, -360, true, 30, true},
        {50, -120, true, 50, false}, {100, 60, true, 100, false},  {100, 120, false, 100, false},
        {190, 240, true, 210, true}, {10, 120, true, 20, true},
    };
    terx::CTerPrint control;
    control.SetRTF(Document(3));
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << c.zoom << " " << c.delta << " " << c.control);
        control.SetZoom(c.zoom);
        QWheelEvent event = Wheel(c.delta, c.control ? Qt::ControlModifier : Qt::NoModifier);
        EXPECT_EQ(control.OnMouseWheel(&event), c.handled);
        EXPECT_EQ(control.GetZoom(), c.expected);
    }
}

TEST_F(TerPrint, ZoomScalesTheDefaultFontAndRunsWithASizeOfTheirOwn)
{
    rtf::Document doc(true, true);
    rtf::Text big(u"Big"_s);
    big.size = 40; // 20 points
    doc.AddParagraph(rtf::Paragraph(big, 0));
    doc.AddParagraph(rtf::Paragraph(rtf::Text(u"Plain"_s), 0));
    terx::CTerPrint control;
    control.SetRTF(doc.Write());
    QTextDocument* document = control.GetView()->document();
    const auto sizeAt = [&](const QString& text)
    {
        QTextCursor at(document);
        // A cursor's charFormat is that of the character before it, so the position is moved one
        // past the start of the match to read its first letter.
        at.setPosition(document->find(text).selectionStart() + 1);
        return at.charFormat().fontPointSize();
    };
    EXPECT_DOUBLE_EQ(document->defaultFont().pointSizeF(), 10);
    // Sizes are worked out from those at 100 %, not from the last zoom: 20 points become 30 at 150
    // % and then 10 at 50 %. Halving the 30 would leave 15.
    control.SetZoom(150);
    EXPECT_DOUBLE_EQ(document->defaultFont().pointSizeF(), 15);
    EXPECT_DOUBLE_EQ(sizeAt(u"Big"_s), 30);
    control.SetZoom(50);
    EXPECT_DOUBLE_EQ(sizeAt(u"Big"_s), 10);
    // A new text keeps the zoom.
    control.SetRTF(doc.Write());
    // The pointer is fetched again because SetRTF may have given the view another document. sizeAt
    // captures it by reference and so follows the change.
    document = control.GetView()->document();
    EXPECT_DOUBLE_EQ(sizeAt(u"Big"_s), 10);
    EXPECT_DOUBLE_EQ(document->defaultFont().pointSizeF(), 5);
}

TEST_F(TerPrint, CtrlWheelThroughTheViewNeverZoomsTheViewItself)
{
    terx::CTerPrint control;
    control.resize(300, 100);
    control.SetRTF(Document(200));
    control.show();
    control.SetZoom(200);
    const qreal size = control.GetView()->document()->defaultFont().pointSizeF();
    QScrollBar* bar = control.GetView()->verticalScrollBar();
    const int before = bar->value();
    QWheelEvent event = Wheel(-120, Qt::ControlModifier);
    QCoreApplication::sendEvent(control.GetView()->viewport(), &event);
    EXPECT_EQ(control.GetZoom(), 190);
    // At 50 the downward turn is refused and passes on to the view, which must scroll. A read-only
    // Qt text view would also change its own font size on Ctrl+wheel, and the comparison with
    // small catches that.
    control.SetZoom(50);
    const qreal small = control.GetView()->document()->defaultFont().pointSizeF();
    QWheelEvent down = Wheel(-120, Qt::ControlModifier);
    QCoreApplication::sendEvent(control.GetView()->viewport(), &down);
    EXPECT_EQ(control.GetZoom(), 50);
    EXPECT_DOUBLE_EQ(control.GetView()->document()->defaultFont().pointSizeF(), small);
    EXPECT_GT(bar->value(), before); // it scrolled instead
    (void)size;
}

TEST_F(TerPrint, TheFirstTurnEachWayNudgesTheScrollPositionOnce)
{
    // An earlier test in the same process may already have turned the wheel both ways, after which
    // nothing is nudged any more.
    terx::CTerPrint::ResetWheelFlags();
    terx::CTerPrint control;
    control.resize(300, 100);
    control.SetRTF(Document(200));
    control.show();
    QScrollBar* bar = control.GetView()->verticalScrollBar();
    bar->setValue(50);
    // Every turn nudges until both ways have turned once.
    const std::pair<int, int> turns[] = {{120, 49}, {120, 48}, {-120, 49}, {-120, 49}, {120, 49}};
    // Up takes one from the scroll position and down adds one: 50, 49, 48, then 49 with the first
    // downward turn. From there both ways have turned, so the last two leave 49. The events never
    // reach the view, so any movement is the nudge alone.
    for (const auto& [delta, expected] : turns)
    {
        QWheelEvent event = Wheel(delta, Qt::NoModifier);
        EXPECT_FALSE(control.OnMouseWheel(&event));
        EXPECT_EQ(bar->value(), expected) << delta;
    }
}

TEST_F(TerPrint, ReplacingTheTextLeavesOneDocumentLaidOutAtTheViewsWidth)
{
    terx::CTerPrint control;
    control.resize(300, 200);
    control.show();
    for (int i = 0; i < 3; ++i)
        control.SetRTF(Document(5 + i));
    QTextBrowser* view = control.GetView();
    // Three texts were set in turn; a replaced document left behind as a child of the view would
    // raise this count.
    EXPECT_EQ(view->findChildren<QTextDocument*>(Qt::FindDirectChildrenOnly).size(), 1);
    EXPECT_EQ(view->document()->pageSize().width(), view->viewport()->width());
    EXPECT_TRUE(view->document()->toPlainText().endsWith(u"Line 6"_s));
}

TEST_F(TerPrint, SettingTheSameTextKeepsScrollPositionAndSelection)
{
    terx::CTerPrint control;
    control.resize(300, 100);
    const std::string text = Document(200);
    control.SetRTF(text);
    control.show();
    QScrollBar* bar = control.GetView()->verticalScrollBar();
    bar->setValue(bar->maximum() / 2);
    const int scrolled = bar->value();
    QTextCursor selection(control.GetView()->document());
    selection.setPosition(40);
    selection.setPosition(55, QTextCursor::KeepAnchor);
    control.GetView()->setTextCursor(selection);
    // setTextCursor scrolls to bring the cursor into view, so the position under test is set again
    // after it.
    bar->setValue(scrolled);

    control.SetRTF(text);
    EXPECT_EQ(bar->value(), scrolled);
    EXPECT_EQ(control.GetView()->textCursor().anchor(), 40);
    EXPECT_EQ(control.GetView()->textCursor().position(), 55);
    EXPECT_EQ(control.GetRTF(), text);

    // A shorter text clamps the selection to its end.
    control.SetRTF(Document(1));
    EXPECT_LE(control.GetView()->textCursor().position(), control.GetView()->document()->characterCount());
}

TEST_F(TerPrint, OnlyTheListedCommandsRunAndOnlyWhenPossible)
{
    terx::CTerPrint control;
    control.SetRTF(Document(2, u"Copy me"_s));
    struct SCase
    {
        int id;
        bool enabled;
        bool runs;
    };
    // 710 is the kit's own link-cursor command, not in the list; 628 (Cut) is listed but never possible.
    const SCase before[] = {{710, false, false}, {0, false, false}, {628, false, true},
                            {629, false, true},  {625, true, true}, {643, true, true}};
    for (const SCase& c : before)
    {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(control.IsCommandEnabled(c.id), c.enabled);
    }
    // A known text is put on the clipboard first, so that a copy of an empty selection would show
    // as a change.
    QApplication::clipboard()->setText(u"old"_s);
    EXPECT_TRUE(control.RunCommand(629)); // listed, nothing selected: nothing copied
    EXPECT_EQ(QApplication::clipboard()->text(), u"old"_s);
    EXPECT_FALSE(control.RunCommand(710));
    // Selecting all is what makes Copy possible: 629 was listed but disabled above, and is enabled
    // from here on.
    EXPECT_TRUE(control.RunCommand(625));
    EXPECT_TRUE(control.IsCommandEnabled(629));
    EXPECT_TRUE(control.RunCommand(629));
    EXPECT_EQ(QApplication::clipboard()->text(), u"Copy me 0\nCopy me 1"_s);
}

// Records both notifications side by side, so a link reported through the wrong one leaves the
// expected record empty.
class CLinkTer : public terx::CTerPrint
{
public:
    using CTerPrint::CTerPrint;
    void OnHyperlinkW(const QString& text, const QString& target) override { wide << text << target; }
    void OnHyperlink(std::string text, std::string target) override { narrow << text << "|" << target; }
    QStringList wide;
    std::ostringstream narrow;
};

TEST_F(TerPrint, LinkClicksReachTheNotificationOfTheChosenWidth)
{
    rtf::Document doc(true, true);
    rtf::Text link(u"Notices"_s);
    // The target carries its own quotation marks here, as in an RTF field instruction; the
    // notification is expected to give it without them.
    link.hyperlink = "\"https://example.org/n\"";
    doc.AddParagraph(rtf::Paragraph(link, 0));
    for (const bool wide : {true, false})
    {
        // The width is chosen in the constructor, so each round needs a control of its own.
        CLinkTer control(wide, false);
        control.SetRTF(doc.Write());
        // Emitting the view's signal stands in for a mouse click. It carries the address only, so
        // the control has to look up "Notices" in the document.
        emit control.GetView()->anchorClicked(QUrl(u"https://example.org/n"_s));
        if (wide)
            EXPECT_EQ(control.wide, (QStringList{u"Notices"_s, u"https://example.org/n"_s}));
        else
            EXPECT_EQ(control.narrow.str(), "Notices|https://example.org/n");
    }
}

TEST_F(TerPrint, StoresAsALengthAndTheBytesAndLoadsThemBack)
{
    // Longer than one piece of 16 KiB.
    const std::string text = Document(2000);
    // More than two pieces, so that storing and loading must go round their loop several times and
    // not just handle a first and a last piece.
    ASSERT_GT(text.size(), 2 * terx::CTer::kChunk);
    terx::CTerPrint stored;
    stored.SetRTF(text);
    QByteArray bytes;
    {
        arch::CArchive ar(bytes, arch::CArchive::store);
        stored.Serialize(ar);
        ar.Close();
    }
    ASSERT_EQ(bytes.size(), qsizetype(4 + text.size()));
    // The length comes first, lowest byte first. Each byte goes through quint8 because a plain
    // char may be signed, and one above 127 would then fill the higher bits with ones.
    EXPECT_EQ(
        quint32(quint8(bytes[0]) | quint8(bytes[1]) << 8 | quint8(bytes[2]) << 16 | quint8(bytes[3]) << 24),
        text.size());
    EXPECT_EQ(bytes.mid(4).toStdString(), text);

    terx::CTerPrint loaded;
    arch::CArchive in(bytes, arch::CArchive::load);
    loaded.Serialize(in);
    EXPECT_EQ(loaded.GetRTF(), text);
    EXPECT_EQ(loaded.GetView()->toPlainText(), stored.GetView()->toPlainText());
}

TEST_F(TerPrint, ATruncatedOrOverlongStoreIsRefusedAndChangesNothing)
{
    const std::string kept = Document(1, u"Kept"_s);
    QByteArray whole;
    {
        terx::CTerPrint source;
        source.SetRTF(Document(3));
        arch::CArchive ar(whole, arch::CArchive::store);
        source.Serialize(ar);
        ar.Close();
    }
    // The length claims 4294967295 bytes while 9 follow: 4 + 9 makes the 13 given here. The count
    // is passed explicitly, so the array's size does not hang on finding a terminator.
    const QByteArray huge = QByteArray("\xFF\xFF\xFF\xFF{\\rtf1 x}", 13);
    // Three ways to run out: one byte short in the text, cut inside the four bytes of the length,
    // and a length far beyond the data.
    for (const QByteArray& bytes : {whole.left(whole.size() - 1), whole.left(3), huge})
    {
        terx::CTerPrint control;
        control.SetRTF(kept);
        QByteArray copy = bytes;
        arch::CArchive ar(copy, arch::CArchive::load);
        try
        {
            control.Serialize(ar);
            ADD_FAILURE() << "loaded " << bytes.size() << " bytes";
        }
        catch (const win::CArchiveException& e)
        {
            EXPECT_EQ(e.GetCause(), win::CArchiveException::endOfFile);
        }
        // The old text must survive a failed load, so a control may take the new one only after
        // reading it in full.
        EXPECT_EQ(control.GetRTF(), kept);
    }
}

TEST_F(TerPrint, PrintsTheHeaderLinesAndAPageNumberOnlyForSeveralPages)
{
    if (!zvtest::HasPoppler())
        GTEST_SKIP() << "poppler-utils (pdftotext) are not installed";
    QTemporaryDir temp;
    // With the variable set, the PDF goes to that folder and outlives the test, for looking at by
    // eye; otherwise it vanishes with the temporary folder.
    const QString keep = qEnvironmentVariable("ZV_KEEP_PRINT_PDFS");
    const QString pdf = keep.isEmpty() ? temp.filePath(u"out.pdf"_s) : keep + u"/ter.pdf"_s;
    zvtest::CScopedPdfPrinter printer(pdf);
    // Print hands the focus to the parent window when it is done, so the control is given one.
    QWidget parent;
    terx::CTerPrint control(true, false, &parent);

    control.SetRTF(Document(3, u"Body"_s));
    control.Print(u"pdf"_s, u"Port One\r\n51N 1W  Region\r\n"_s, u"Second"_s,
                  u"Datum line\r\nPrinted by Zelvane"_s);
    EXPECT_EQ(zvtest::PdfPageCount(pdf), 1);
    // pdftotext spaces words as it measures them.
    QString text = zvtest::PdfText(pdf).simplified();
    // The double space and the line ends of the header are gone after simplified(), hence "51N 1W
    // Region" with single spaces. "Body 2" is the last of the three paragraphs.
    for (const QString& line : {u"Port One"_s, u"51N 1W Region"_s, u"Second"_s, u"Body 2"_s, u"Datum line"_s,
                                u"Printed by Zelvane"_s})
        EXPECT_TRUE(text.contains(line)) << line.toStdString();
    EXPECT_FALSE(text.contains(u"Page"_s));

    // Enough paragraphs to need a second page. The job writes to the same path, so the counts
    // below are those of the second print.
    control.SetRTF(Document(150, u"Body"_s));
    control.Print(u"pdf"_s, u"Port One"_s, QString(), u"Printed by Zelvane"_s);
    const int pages = zvtest::PdfPageCount(pdf);
    EXPECT_GE(pages, 2);
    // pdftotext ends each page with a form feed, so element 0 is page 1. The size is asserted
    // before the first two are indexed.
    const QStringList pageTexts = zvtest::PdfText(pdf).split(u'\f');
    ASSERT_GE(pageTexts.size(), 2);
    EXPECT_TRUE(pageTexts[0].contains(u"Page 1"_s));
    EXPECT_TRUE(pageTexts[1].contains(u"Page 2"_s));
    EXPECT_TRUE(pageTexts[1].contains(u"Port One"_s));
    EXPECT_TRUE(pageTexts[1].contains(u"Printed by Zelvane"_s));
    // The last paragraph shows that the text was not cut off at a page end.
    EXPECT_TRUE(zvtest::PdfText(pdf).contains(u"Body 149"_s));
}
} // namespace
