#include "mfcx/widgets/BrowserX.h"

#include "mfcx/CommandIds.h"
#include "mfcx/widgets/WindowFacts.h"
#include "testing/widgets/GoldenImage.h"
#include "testing/widgets/ScriptedInteraction.h"
#include "testing/widgets/WidgetTest.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextBrowser>
#include <QVBoxLayout>

using namespace mfcx;

namespace
{
class BrowserX : public zvtest::WidgetTest
{
protected:
    // Records the message boxes in boxes and the addresses given to the desktop in opened. Setting
    // openSucceeds to false makes the desktop report a failure.
    zvtest::CScriptedInteraction m_interaction;
};

// Records what the host hands its owner.
class CRecordingBrowser : public CBrowserX
{
public:
    using CBrowserX::CBrowserX;
    bool OnContextMenuRequest(int x, int y, const QString& tag, const QString& menuId) override
    {
        // A request without a menu id leaves the blank after the tag, so "BODY " means a body
        // element with no menu.
        menus << QStringLiteral("%1 %2").arg(tag, menuId);
        menuPoint = QPoint(x, y);
        // True claims the request, which keeps the control from showing its own menu during the
        // test.
        return true;
    }
    void OnClickEvent(const QString& text) override { clicks << text; }
    void OnAppCommandEvent(int command) override { commands << command; }
    void OnOpenLink(const QString& url) override { links << url; }

    QStringList menus;
    QPoint menuPoint;
    QStringList clicks;
    QList<int> commands;
    QStringList links;
};

// The viewport point at the middle of the first occurrence of a text.
QPoint PointOf(const QTextBrowser& control, const QString& text)
{
    // The search starts at the top and ignores case, so the text must be on the page and its first
    // occurrence must be the one wanted.
    const QTextCursor found = control.document()->find(text);
    QTextCursor middle(control.document());
    // The middle keeps a click well inside a link: "Le Havre" at positions 0 to 8 gives position
    // 4. The point is relative to the viewport, so it can lie outside the visible part when the
    // page is scrolled elsewhere.
    middle.setPosition((found.selectionStart() + found.selectionEnd()) / 2);
    return control.cursorRect(middle).center();
}

// Puts 200 paragraphs above the anchor, so that reaching it takes real scrolling in a small
// window.
QString LongPage(const QString& anchor)
{
    QString html = QStringLiteral("<p>top</p>");
    for (int i = 0; i < 200; ++i)
        html += QStringLiteral("<p>line %1</p>").arg(i);
    return html + anchor + QStringLiteral("<p>after</p>");
}

TEST_F(BrowserX, LinksAreCancelledAndHandedToTheOwnerOrTheDesktopAsTheirKindSays)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString notice = dir.filePath(QStringLiteral("notice 12.pdf"));
    const QString script = dir.filePath(QStringLiteral("update.sh"));
    const QString marked = dir.filePath(QStringLiteral("plain.txt"));
    for (const QString& path : {notice, script, marked})
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    // The name looks like a harmless text file, but the execute bit alone must be enough to have
    // it refused as a program.
    QFile::setPermissions(marked, QFile::permissions(marked) | QFile::ExeOwner);
    const QString noticeUrl = QUrl::fromLocalFile(notice).toString();

    // Both open and ask end at the desktop, but ask needs a Yes first. A refused link shows one
    // box and opens nothing, while nothing means the link is dropped without a word.
    enum EWhat
    {
        nothing,
        click,
        open,
        ask,
        refused,
    };
    struct SCase
    {
        QString url;
        bool cancel;
        EWhat what;
        QString text; // the click text or the opened address
    };
    // Every case is cancelled, as the control itself must not follow these links. Schemes match in
    // any letter case, and the web address is passed on as written. In click texts only %20
    // becomes a blank: "a%2520b%20c" arrives as "a%2520b c", because %25 is left alone. The mid(5)
    // cuts off "file:", so a "filedl:" link must come out as the matching file address, and a bare
    // folder path must be turned into one too.
    const SCase cases[] = {
        {QStringLiteral("clickevent:Port%20Ch\u00e2teau%20\"Nord\""), true, click, QStringLiteral("Port Ch\u00e2teau \"Nord\"")},
        {QStringLiteral("ClickEvent:a%2520b%20c"), true, click, QStringLiteral("a%2520b c")},
        {QStringLiteral("clickevent:"), true, click, QString()},
        {QStringLiteral("about:blank"), true, nothing, {}},
        {QStringLiteral("javascript:void(0)"), true, nothing, {}},
        {QStringLiteral("javascript:alert(1)"), true, nothing, {}},
        {QStringLiteral("https://example.org/n?a=1"), true, open, QStringLiteral("https://example.org/n?a=1")},
        {QStringLiteral("HTTP://example.org/"), true, open, QStringLiteral("HTTP://example.org/")},
        {QStringLiteral("mailto:office@example.org"), true, open, QStringLiteral("mailto:office@example.org")},
        {QStringLiteral("res://browse.dll/error.htm"), true, nothing, {}},
        {QStringLiteral("ftp://example.org/x"), true, nothing, {}},
        {QStringLiteral("C:\\Windows\\notepad.exe"), true, nothing, {}},
        {noticeUrl, true, ask, noticeUrl},
        {QStringLiteral("filedl:") + noticeUrl.mid(5), true, ask, noticeUrl},
        {dir.path(), true, ask, QUrl::fromLocalFile(dir.path()).toString()},
        {QUrl::fromLocalFile(script).toString(), true, refused, {}},
        {QStringLiteral("filedl:") + QUrl::fromLocalFile(script).toString().mid(5), true, refused, {}},
        {marked, true, refused, {}},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.url.toStdString());
        // A new browser starts each case with empty records; the fixture's lists outlive the case
        // and are cleared by hand.
        CRecordingBrowser browser;
        m_interaction.boxes.clear();
        m_interaction.opened.clear();
        // The question is asked and answered inside OnBeforeNavigate, so the answer has to be
        // waiting before the call.
        if (c.what == ask)
            m_interaction.Answer(IDYES);
        EXPECT_EQ(browser.OnBeforeNavigate(c.url), c.cancel);
        EXPECT_EQ(browser.clicks, c.what == click ? QStringList{c.text} : QStringList{});
        const bool opened = c.what == open || c.what == ask;
        // The hook and the desktop must get the same address, and neither may hear of a link that
        // was not opened.
        EXPECT_EQ(browser.links, opened ? QStringList{c.text} : QStringList{});
        EXPECT_EQ(m_interaction.opened, opened ? QList<QUrl>{QUrl(c.text)} : QList<QUrl>{});
        // This has to stop the test on failure, since the checks below read boxes[0].
        ASSERT_EQ(m_interaction.boxes.size(), c.what == ask || c.what == refused ? 1 : 0);
        if (c.what == ask)
        {
            // The mask leaves only the button set, so the icon and default button may change
            // without breaking the test.
            EXPECT_EQ(m_interaction.boxes[0].type & MB_TYPEMASK, MB_YESNO);
        }
        if (c.what == refused)
        {
            EXPECT_TRUE(m_interaction.boxes[0].text.contains(QStringLiteral("not opened")));
        }
    }
}

TEST_F(BrowserX, ALocalDocumentRefusedAtTheQuestionOrAFailedOpenTellsTheReader)
{
    QTemporaryDir dir;
    const QString notice = dir.filePath(QStringLiteral("notice.pdf"));
    QFile file(notice);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    CRecordingBrowser browser;
    // After a No, neither the desktop nor the OnOpenLink hook may be called, and the question must
    // have named the file.
    m_interaction.Answer(IDNO);
    EXPECT_TRUE(browser.OnBeforeNavigate(QUrl::fromLocalFile(notice).toString()));
    EXPECT_TRUE(m_interaction.opened.isEmpty());
    EXPECT_TRUE(browser.links.isEmpty());
    ASSERT_EQ(m_interaction.boxes.size(), 1);
    EXPECT_TRUE(m_interaction.boxes[0].text.contains(notice));

    m_interaction.boxes.clear();
    m_interaction.openSucceeds = false;
    EXPECT_TRUE(browser.OnBeforeNavigate(QStringLiteral("https://example.org/")));
    ASSERT_EQ(m_interaction.boxes.size(), 1);
    EXPECT_TRUE(m_interaction.boxes[0].text.startsWith(QStringLiteral("Unable to open link\n\n")));
    // The fixed start is 21 characters long, so a size above 22 proves that a reason follows it.
    EXPECT_GT(m_interaction.boxes[0].text.size(), 22);

    // A host that lets the control follow web links opens nothing itself.
    m_interaction.boxes.clear();
    // Here openSucceeds is still false, so the mail link below fails to open and is listed all the
    // same: opened holds the requests, not the successes.
    m_interaction.opened.clear();
    CRecordingBrowser inside(false);
    EXPECT_FALSE(inside.OnBeforeNavigate(QStringLiteral("http://example.org/")));
    // The constructor flag covers web links only; a mail link still goes to the desktop and is
    // cancelled in the control.
    EXPECT_TRUE(inside.OnBeforeNavigate(QStringLiteral("mailto:a@example.org")));
    EXPECT_EQ(m_interaction.opened, QList<QUrl>{QUrl(QStringLiteral("mailto:a@example.org"))});
}

// An owner of two browsers, told apart by overloads on the index type. Each index needs all four
// hooks, even empty ones, because the overrides in CBrowserWithCustomEvents call them and would
// not compile without them.
struct SOwner
{
    bool OnBrowserContextMenu(BrowserIndex<0>, int, int, const QString&, const QString&) { return true; }
    bool OnBrowserContextMenu(BrowserIndex<1>, int, int, const QString&, const QString&) { return true; }
    void OnBrowserClickEvent(BrowserIndex<0>, const QString& text) { first << text; }
    void OnBrowserClickEvent(BrowserIndex<1>, const QString& text) { second << text; }
    void OnBrowserAppCommand(BrowserIndex<0>, int) {}
    void OnBrowserAppCommand(BrowserIndex<1>, int command) { commands << command; }
    void OnBrowserOpenLink(BrowserIndex<0>, const QString&) {}
    void OnBrowserOpenLink(BrowserIndex<1>, const QString&) {}
    QStringList first;
    QStringList second;
    QList<int> commands;
};

TEST_F(BrowserX, ClickedPortLinksReachTheHookOfTheirBrowsersIndex)
{
    // Declared before the browsers, which keep a bare pointer to it, so that it is destroyed after
    // them.
    SOwner owner;
    // Never shown or clicked; it is there so that an event sent to the wrong index would show up
    // in owner.first.
    CBrowserWithCustomEvents<0, SOwner> notices(&owner);
    CBrowserWithCustomEvents<1, SOwner> ports(&owner);
    ports.resize(400, 200);
    ports.show();
    ports.Navigate(QStringLiteral("<p><a href=\"clickevent:Le Havre\">Le Havre</a> and "
                                  "<a href=\"clickevent:Saint-Malo%20(Port)\">Saint-Malo</a> and "
                                  "<a href=\"clickevent:\u00c5lesund &quot;Nord&quot;\">\u00c5lesund</a></p>"));
    QTextBrowser* control = ports.GetControl();
    // The three links write their text with a raw blank, with %20 and with an HTML entity, and
    // each must reach the hook as plain text.
    for (const QString& name : {QStringLiteral("Le Havre"), QStringLiteral("Saint-Malo"), QStringLiteral("\u00c5lesund")})
        QTest::mouseClick(control->viewport(), Qt::LeftButton, {}, PointOf(*control, name));
    EXPECT_EQ(owner.second, (QStringList{QStringLiteral("Le Havre"), QStringLiteral("Saint-Malo (Port)"),
                                         QStringLiteral("\u00c5lesund \"Nord\"")}));
    EXPECT_TRUE(owner.first.isEmpty());
    // The page stays as it was.
    EXPECT_TRUE(control->toPlainText().startsWith(QStringLiteral("Le Havre and")));

    // The Back key and the mouse's Forward button must arrive as commands 1 and 2 and not move the
    // page.
    QTest::keyClick(control, Qt::Key_Back);
    QTest::mouseClick(control->viewport(), Qt::ForwardButton, {}, QPoint(5, 5));
    EXPECT_EQ(owner.commands, (QList<int>{APPCOMMAND_BROWSER_BACKWARD, APPCOMMAND_BROWSER_FORWARD}));
}

TEST_F(BrowserX, AnchorLinksScrollAndAReloadRestoresTheScrollPosition)
{
    CRecordingBrowser browser;
    browser.resize(300, 150);
    browser.show();
    const QString page = QStringLiteral("<p><a href=\"#far\">down</a> <a href=\"about:blank#far\">again</a></p>") +
                         LongPage(QStringLiteral("<p><a name=\"far\">far</a></p>"));
    browser.Navigate(page);
    QTextBrowser* control = browser.GetControl();
    QScrollBar* bar = control->verticalScrollBar();
    // Makes sure there is room to scroll, as the checks below expect positions beyond 1000.
    ASSERT_GT(bar->maximum(), 1000);
    EXPECT_EQ(bar->value(), 0);
    for (const QString& link : {QStringLiteral("down"), QStringLiteral("again")})
    {
        SCOPED_TRACE(link.toStdString());
        // Back to the top, because the links are there and a click needs them in view; it also
        // makes the second link do its own scrolling.
        bar->setValue(0);
        QTest::mouseClick(control->viewport(), Qt::LeftButton, {}, PointOf(*control, link));
        EXPECT_GT(bar->value(), 1000);
        EXPECT_TRUE(control->viewport()->rect().contains(PointOf(*control, QStringLiteral("far"))));
        EXPECT_TRUE(browser.clicks.isEmpty());
    }

    browser.Navigate(page, 120);
    // Read straight after the call, so Navigate must have the layout ready and the position
    // restored before it returns.
    EXPECT_EQ(bar->value(), 120);
    browser.Navigate(page);
    // Without a position the page starts at the top; the 120 of the previous load must not linger.
    EXPECT_EQ(bar->value(), 0);
    // A byte-order mark in front of the content is not shown.
    browser.Navigate(QStringLiteral("\ufeff<p>x</p>"));
    EXPECT_EQ(control->toPlainText(), QStringLiteral("x"));
}

TEST_F(BrowserX, FindBarFindsGoesRoundAndSaysWhenNothingIsFound)
{
    CRecordingBrowser browser;
    browser.resize(300, 150);
    browser.show();
    browser.Navigate(QStringLiteral("<p>Nord one</p><p>middle</p><p>nord two</p>"));
    QTextBrowser* control = browser.GetControl();
    EXPECT_FALSE(browser.GetFindBar()->isVisible());

    // The lower-case text must match "Nord" at the very start, so the search ignores case.
    browser.Find(QStringLiteral("nord"));
    ASSERT_TRUE(browser.GetFindBar()->isVisible());
    EXPECT_EQ(control->textCursor().selectionStart(), 0);
    QTest::keyClick(browser.GetFindEdit(), Qt::Key_Return);
    EXPECT_EQ(control->textCursor().selectedText(), QStringLiteral("nord"));
    QTest::keyClick(browser.GetFindEdit(), Qt::Key_Return);
    EXPECT_EQ(control->textCursor().selectedText(), QStringLiteral("Nord")); // round to the top
    // Going backward from the first match wraps to the last one, just as going forward wrapped to
    // the top.
    QTest::keyClick(browser.GetFindEdit(), Qt::Key_Return, Qt::ShiftModifier);
    EXPECT_EQ(control->textCursor().selectedText(), QStringLiteral("nord"));

    // The bar's text is still selected, so the x replaces "nord" instead of making "nordx". No
    // Return follows: typing alone must start the search, and the page has no x.
    QTest::keyClicks(browser.GetFindEdit(), QStringLiteral("x"));
    bool saysNotFound = false;
    // The status label has no accessor, so it is looked for among the bar's labels by its text.
    for (const QLabel* label : browser.GetFindBar()->findChildren<QLabel*>())
        saysNotFound = saysNotFound || label->text() == QStringLiteral("Not found");
    EXPECT_TRUE(saysNotFound);

    QTest::keyClick(browser.GetFindEdit(), Qt::Key_Escape);
    EXPECT_FALSE(browser.GetFindBar()->isVisible());
    // Ctrl+F in the page opens the bar again with the last text.
    QTest::keyClick(control, Qt::Key_F, Qt::ControlModifier);
    EXPECT_TRUE(browser.GetFindBar()->isVisible());
    EXPECT_EQ(browser.GetFindEdit()->text(), QStringLiteral("x"));
}

TEST_F(BrowserX, CopyTakesTheWholePageWhenNothingIsSelectedAndF5ReloadsNothing)
{
    CRecordingBrowser browser;
    browser.resize(300, 150);
    browser.show();
    browser.Navigate(QStringLiteral("<p>High water 06:12</p><p>Low water 12:30</p>"));
    QTextBrowser* control = browser.GetControl();
    // Emptied first, so that the text found later can only come from the copy.
    QApplication::clipboard()->clear();
    QTest::keyClick(control, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("High water 06:12\nLow water 12:30"));
    // Copying the whole page must not leave it selected in front of the reader.
    EXPECT_FALSE(control->textCursor().hasSelection());

    control->setTextCursor(control->document()->find(QStringLiteral("Low")));
    QTest::keyClick(control, Qt::Key_Insert, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("Low"));
    QTest::keyClick(control, Qt::Key_A, Qt::ControlModifier);
    // The count includes the closing paragraph mark, which cannot be selected: 16 and 15
    // characters plus one break make 32 selected, against a count of 33.
    EXPECT_EQ(control->textCursor().selectedText().size(), control->document()->characterCount() - 1);

    // F5 must neither empty the page nor reach the owner as a refresh command.
    QTest::keyClick(control, Qt::Key_F5);
    EXPECT_TRUE(control->toPlainText().startsWith(QStringLiteral("High water")));
    EXPECT_TRUE(browser.commands.isEmpty());
}

TEST_F(BrowserX, TheContextMenuIdComesFromTheElementUnderThePointerEachTime)
{
    CRecordingBrowser browser;
    browser.resize(400, 200);
    browser.show();
    browser.Navigate(QStringLiteral("<p><a name=\"ctx:812\">Brest</a> harbour</p>"
                                    "<p>plain <a href=\"clickevent:x\">link</a></p>"
                                    "<table><tr><td><a name=\"ctx:31\"></a>cell <a name=\"ctx:\"></a>end</td>"
                                    "<td>other</td></tr></table>"));
    QTextBrowser* control = browser.GetControl();
    const auto rightClick = [&](const QString& text) {
        // The event carries both the viewport point, which picks the element, and the screen
        // point, which the hook must receive.
        QContextMenuEvent event(QContextMenuEvent::Mouse, PointOf(*control, text),
                                control->viewport()->mapToGlobal(PointOf(*control, text)));
        QApplication::sendEvent(control->viewport(), &event);
    };
    // Brest is asked twice with an unmarked paragraph between, which shows that the id is neither
    // carried over nor lost. In the table, "cell" gets 31, "end" follows the empty mark and gets
    // none, and "other" gets none because a mark ends with its cell.
    for (const char* text : {"Brest", "harbour", "plain", "Brest", "link", "cell", "end", "other"})
        rightClick(QString::fromLatin1(text));
    EXPECT_EQ(browser.menus,
              (QStringList{QStringLiteral("BODY 812"), QStringLiteral("BODY 812"), QStringLiteral("BODY "),
                           QStringLiteral("BODY 812"), QStringLiteral("A "), QStringLiteral("TD 31"),
                           QStringLiteral("TD "), QStringLiteral("TD ")}));
    EXPECT_EQ(browser.menuPoint, control->viewport()->mapToGlobal(PointOf(*control, QStringLiteral("other"))));
}

// Tables nested a few dozen deep never finished their layout, and a picture of /dev/zero never loaded.
TEST_F(BrowserX, HostileMarkupAndHugeTablesLoad)
{
    CRecordingBrowser browser;
    browser.resize(300, 150);
    browser.show();
    QString nested;
    for (int i = 0; i < 300; ++i)
        nested += QStringLiteral("<table><tr><td>");
    // The 300 tables are left open, and around the text stand an endless file as a picture, an
    // oversized font and absurd cell spans; loading must still come to an end.
    nested += QStringLiteral("deep<a href=\"clickevent:<script>\">x</a><img src=\"file:///dev/zero\">"
                             "<a name=\"ctx:\"></a><font size=\"99999999999\">big</font><td rowspan=-5 colspan=999999>");
    QString wide = QStringLiteral("<table>");
    for (int row = 0; row < 2000; ++row)
        wide += QStringLiteral("<tr><td>%1</td><td colspan=\"3\">Notice &amp; <b>text</td>").arg(row);
    // The empty page comes last, so the check after the loop also shows that nothing of the
    // earlier pages remains.
    for (const QString& html : {nested, wide, QStringLiteral("<<<>>>&#xFFFFFFFF;&bogus;<p"), QString()})
    {
        // The position lies far beyond what a short page can scroll, and must be taken without
        // trouble.
        browser.Navigate(html, 99999);
        EXPECT_GE(browser.GetControl()->verticalScrollBar()->value(), 0);
        if (html == nested)
        {
            // However the nesting is cut down, the text inside the innermost table must survive.
            EXPECT_TRUE(browser.GetControl()->toPlainText().contains(QStringLiteral("deep")));
        }
    }
    EXPECT_TRUE(browser.GetControl()->toPlainText().isEmpty());
}

TEST_F(BrowserX, TakesThePlaceOfADialogsPlaceholder)
{
    QDialog dialog;
    auto* layout = new QVBoxLayout(&dialog);
    auto* placeholder = new QLabel(QStringLiteral("placeholder"), &dialog);
    SetDlgCtrlID(placeholder, 1042);
    layout->addWidget(placeholder);
    dialog.resize(300, 200);
    dialog.show();
    CRecordingBrowser missing;
    // With no control of that id the call must fail, leaving the browser without a place in the
    // dialog.
    EXPECT_FALSE(missing.CreateFromDlgItem(1043, &dialog));
    // Made with new because the dialog becomes its parent and deletes it.
    auto* browser = new CRecordingBrowser;
    ASSERT_TRUE(browser->CreateFromDlgItem(1042, &dialog));
    // The id must now lead to the browser, so code that looks up 1042 keeps working after the
    // exchange.
    EXPECT_EQ(GetDlgItem(&dialog, 1042), browser);
    EXPECT_EQ(browser->parentWidget(), &dialog);
    EXPECT_FALSE(placeholder->isVisible());
    // The index is -1 for a widget outside the layout, so this proves that the browser took over
    // the slot.
    EXPECT_GE(layout->indexOf(browser), 0);
    EXPECT_TRUE(browser->isVisible());
}

TEST_F(BrowserX, ASmallNoticePageIsDrawnAsGenerated)
{
    CRecordingBrowser browser;
    browser.resize(320, 160);
    browser.show();
    browser.Navigate(QStringLiteral(
        "<h3>Notices to mariners</h3>"
        "<table border=\"1\" cellspacing=\"0\" cellpadding=\"3\">"
        "<tr><th>Port</th><th>Notice</th></tr>"
        "<tr><td><a href=\"clickevent:Le%20Havre\">Le Havre</a></td><td>Dredging in the approach</td></tr>"
        "<tr><td><a href=\"clickevent:Brest\">Brest</a></td><td>Buoy <b>B4</b> moved</td></tr>"
        "</table><p>See <a href=\"https://example.org/\">the source</a>.</p>"));
    // The search brings the find bar and a highlighted match into the picture, so both are
    // compared as well.
    browser.Find(QStringLiteral("Buoy"));
    // Lets pending layout and paint events run before the picture is taken.
    QCoreApplication::processEvents();
    EXPECT_TRUE(zvtest::MatchesGolden(browser.grab().toImage(), QStringLiteral("libs/mfcx/widgets/golden/NoticePage.png")));
}
} // namespace
