/*
 * Checks the notices dialog at two levels. The NoticesHtml tests, and part of the markup test,
 * call the static page builders and read the result back through Show, which gives the plain text
 * and link addresses a text document makes of it. The NoticesDlgTest tests write a small XML file,
 * load it into the fixture's notices and look at the panes, the label, the clipboard and the
 * recorded hook calls. CTestNoticesDlg answers the context menu in place of a user, so no test
 * waits on a popup.
 */
#include "shell/widgets/NoticesDlg.h"

#include "doc/Notices.h"
#include "mfcx/BrowserLinks.h"
#include "mfcx/widgets/HyperLinkCtrl.h"
#include "pmx/LocaleProvider.h"
#include "testing/ScopedProfile.h"
#include "testing/widgets/WidgetTest.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace Qt::StringLiterals;

namespace
{
// The page as the pane shows it: its text and the addresses of its links in order.
struct SShown
{
    QString text;
    std::vector<QString> links;
};

// Collects each link's address by walking the text fragments. One link may be split over several
// fragments, so an address equal to the last one is not added again; two different links side by
// side must therefore have different addresses, as distinct port names do.
SShown Show(const QString& html)
{
    QTextDocument document;
    document.setHtml(html);
    SShown shown{document.toPlainText(), {}};
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it)
            if (const QString href = it.fragment().charFormat().anchorHref(); !href.isEmpty())
                if (shown.links.empty() || shown.links.back() != href)
                    shown.links.push_back(href);
    return shown;
}

// The dialog, with the menu's choice answered by the test and the ports it was asked to open recorded.
class CTestNoticesDlg : public CNoticesDlg
{
public:
    // Both pointers are kept by the hooks and written to on later clicks, so they must outlive the
    // dialog.
    CTestNoticesDlg(CNotices* notices, std::vector<QString>* opened, int* updates)
        : CNoticesDlg(
              notices, nullptr, [updates] { ++*updates; },
              [opened](const QString& name) { opened->push_back(name); })
    {
    }
    bool chooseCopy = false;
    // Written on each TrackMenu call, so a test can see how "Copy" was offered even when nothing
    // is chosen.
    bool copyWasEnabled = false;

private:
    QAction* TrackMenu(QMenu& menu, QPoint) override
    {
        // value(0) gives null for an empty menu, which the next line allows for.
        QAction* copy = menu.actions().value(0);
        copyWasEnabled = copy && copy->isEnabled();
        return chooseCopy ? copy : nullptr;
    }
};

// The pages are read back through a text document, which needs the application's fonts.
class NoticesHtml : public zvtest::WidgetTest
{
};

class NoticesDlgTest : public zvtest::WidgetTest
{
protected:
    // The file is closed before loading so that everything written is on disk. A failed assertion
    // leaves only this helper, not the test that called it.
    void Load(const QByteArray& xml)
    {
        const QString path = m_dir.filePath(u"Notices.xml"_s);
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(xml);
        file.close();
        m_notices.Load(path);
    }
    // The dialog is shown, not just built, because it subscribes and fills its panes in
    // OnInitDialog.
    CTestNoticesDlg& Open()
    {
        m_dialog = std::make_unique<CTestNoticesDlg>(&m_notices, &m_opened, &m_updates);
        m_dialog->show();
        return *m_dialog;
    }
    static QString PaneText(mfcx::CBrowserX* pane) { return pane->GetControl()->toPlainText(); }

    zvtest::CScopedProfile m_profile;
    // Dates are shown in a fixed locale, whatever the machine's.
    pmx::CScopedLocaleProvider m_locale{pmx::CFixedLocaleProvider::EnglishUS()};
    QTemporaryDir m_dir;
    CNotices m_notices;
    std::vector<QString> m_opened;
    int m_updates = 0;
    // Declared last so that it is destroyed first: its destructor unsubscribes from m_notices, and
    // its hooks point at m_opened and m_updates.
    std::unique_ptr<CTestNoticesDlg> m_dialog;
};

TEST_F(NoticesHtml, NamesAreJoinedByCommasAndAFinalAnd)
{
    struct SCase
    {
        std::vector<QString> names;
        const char16_t* expected;
    };
    const SCase cases[] = {
        {{}, u"No ports have notices"},
        {{u"Alder Bay"_s}, u"The following ports have notices: Alder Bay"},
        {{u"Alder Bay"_s, u"Birch Head"_s}, u"The following ports have notices: Alder Bay and Birch Head"},
        // Listed in name order whatever the case of their letters.
        {{u"cedar Point"_s, u"Birch Head"_s, u"Alder Bay"_s},
         u"The following ports have notices: Alder Bay, Birch Head and cedar Point"},
    };
    for (const SCase& c : cases)
    {
        CNotices notices;
        // The names go in as the case lists them, cedar Point first in the last one, so the
        // expected order has to come from the notices' own map.
        for (const QString& name : c.names)
            notices.SetNotice(name, u"Buoy moved."_s);
        SCOPED_TRACE(QString::fromUtf16(c.expected).toStdString());
        const SShown shown = Show(CNoticesDlg::BuildPortListHtml(notices));
        EXPECT_EQ(shown.text, QString::fromUtf16(c.expected));
        // Also covers the empty case, where the sentence must carry no link at all.
        EXPECT_EQ(shown.links.size(), c.names.size());
    }
}

TEST_F(NoticesDlgTest, NamesWithMarkupShowAsWrittenAndTheirLinksOpenThem)
{
    // Each name strains a different step: quotes could end the attribute, tags and ampersands need
    // escaping, and a literal "%20" must survive decoding. That one is encoded as "50%2520", which
    // a single decoding turns back into "50%20".
    const std::vector<QString> names = {
        u"O'Brien \"Quay\""_s,    u"<script>alert(1)</script>"_s,
        u"Mud & Sand <b>Flats"_s, u"St. Mary's 50%20 Pier"_s,
        u"Île d'Yeu"_s,           u"Port with an empty notice"_s,
    };
    QByteArray xml = "<notices><date>2021-03-15</date>";
    // Names are escaped for the XML so that loading gives them back as written. The last port gets
    // an empty notice and must still be listed.
    for (const QString& name : names)
        xml += "<port><name>" + name.toHtmlEscaped().toUtf8() + "</name><notice>" +
               (name == names.back() ? "" : "Closed.") + "</notice></port>";
    Load(xml + "</notices>");
    CTestNoticesDlg& dialog = Open();

    const QString html = CNoticesDlg::BuildPortListHtml(m_notices);
    // Looked for in the raw page, since a text document would swallow real tags and hide the
    // failure.
    EXPECT_FALSE(html.contains(u"<script"_s));
    EXPECT_FALSE(html.contains(u"<b>"_s));
    const SShown shown = Show(html);
    ASSERT_EQ(shown.links.size(), names.size());
    for (const QString& name : names)
        EXPECT_TRUE(shown.text.contains(name)) << name.toStdString();
    // Each link, decided as the pane decides a click, opens the port it names.
    for (const QString& link : shown.links)
    {
        const mfcx::SLinkDecision decision = mfcx::DecideLink(link, true, true);
        ASSERT_EQ(decision.action, mfcx::ELinkAction::clickEvent) << link.toStdString();
        // Goes in by the hook for pane 1, so the decoding in OnPortLinkClicked is part of what is
        // tested.
        dialog.OnBrowserClickEvent(mfcx::BrowserIndex<1>{}, decision.text);
    }
    // Taken from the map rather than from names, because the links follow the map's order.
    std::vector<QString> expected;
    for (const auto& [name, notice] : m_notices.GetPortNotices())
        expected.push_back(name);
    EXPECT_EQ(m_opened, expected);
    EXPECT_EQ(PaneText(dialog.GetPortPane()), shown.text);
}

TEST_F(NoticesHtml, ShowsAsTextAndALongOneIsCutWithANote)
{
    CNotices notices;
    notices.SetNotice(u"x"_s, u"y"_s);
    struct SCase
    {
        QString general;
        QString shownStart;
        bool cut;
    };
    const QString longText = QString(CNoticesDlg::kMaxGeneralTextChars + 10, u'a');
    // A character outside the basic plane across the limit is left out whole.
    const QString longPair = QString(CNoticesDlg::kMaxGeneralTextChars - 1, u'b') + u"\U0001F30A"_s;
    // The limit is 102400 UTF-16 units. longText has 102410 and keeps 102400. longPair has 102399
    // letters plus a two-unit character, 102401 in all; the cut at 102400 would split the pair, so
    // only the 102399 letters stay.
    const SCase cases[] = {
        {u"<script>alert('x')</script><img src=http://example.com/t.png>"_s,
         u"<script>alert('x')</script><img src=http://example.com/t.png>"_s, false},
        {u"Line one\nLine two & <i>three</i>"_s, u"Line one\nLine two & <i>three</i>"_s, false},
        {longText, QString(CNoticesDlg::kMaxGeneralTextChars, u'a'), true},
        {longPair, QString(CNoticesDlg::kMaxGeneralTextChars - 1, u'b'), true},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.general.left(40).toStdString());
        CNotices general;
        general.SetNotice(u"x"_s, u"y"_s);
        // The general text only comes from a file: build one.
        QTemporaryDir dir;
        const QString path = dir.filePath(u"n.xml"_s);
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // Escaping here is undone by the XML reader, so the notices hold the markup itself and the
        // page builder has to escape it again.
        file.write("<notices><date>2021-03-15</date><general>" + c.general.toHtmlEscaped().toUtf8() +
                   "</general></notices>");
        file.close();
        general.Load(path);
        const QString html = CNoticesDlg::BuildGeneralHtml(general);
        EXPECT_FALSE(html.contains(u"<script"_s));
        EXPECT_FALSE(html.contains(u"<img"_s));
        const SShown shown = Show(html);
        EXPECT_TRUE(shown.links.empty());
        EXPECT_TRUE(shown.text.startsWith(c.shownStart));
        EXPECT_EQ(shown.text.contains(u"too long to show here"_s), c.cut);
        if (c.cut)
        {
            // The start of the text joined to the next unit of the source would be found only if
            // the cut had kept too much.
            EXPECT_FALSE(shown.text.contains(c.shownStart + c.general.at(c.shownStart.size())));
        }
    }
}

TEST_F(NoticesDlgTest, WithoutNoticesItSaysSoAndOffersNoCopy)
{
    CTestNoticesDlg& dialog = Open();
    EXPECT_EQ(dialog.GetIssuedLabel()->text(), u"No notice"_s);
    EXPECT_TRUE(PaneText(dialog.GetGeneralPane()).isEmpty());
    EXPECT_TRUE(PaneText(dialog.GetPortPane()).isEmpty());
    for (auto* pane : {dialog.GetGeneralPane(), dialog.GetPortPane()})
    {
        // Set to true beforehand, so the false below proves that the menu was really built and
        // tracked for this pane.
        dialog.copyWasEnabled = true;
        EXPECT_TRUE(pane->OnContextMenuRequest(10, 10, u"BODY"_s, u"300"_s));
        EXPECT_FALSE(dialog.copyWasEnabled);
    }
}

TEST_F(NoticesDlgTest, FollowsNewNoticesAndCopiesWhatItLists)
{
    // Opened before anything is loaded, so the texts below can reach the panes only through the
    // dialog's subscription.
    CTestNoticesDlg& dialog = Open();
    Load("<notices><date>2021-03-15</date><general>Dredging &amp; survey</general>"
         "<port><name>Birch Head</name><notice>a</notice></port>"
         "<port><name>Alder Bay</name><notice>b</notice></port></notices>");
    EXPECT_TRUE(dialog.GetIssuedLabel()->text().startsWith(u"Notices issued on "_s));
    // "Notices issued on " is 18 characters long, so a longer label means that some date follows
    // it.
    EXPECT_GT(dialog.GetIssuedLabel()->text().size(), 18);
    EXPECT_EQ(PaneText(dialog.GetGeneralPane()), u"Dredging & survey"_s);

    dialog.chooseCopy = true;
    // Emptied first so that text left from earlier cannot satisfy the check.
    QApplication::clipboard()->clear();
    EXPECT_TRUE(dialog.GetPortPane()->OnContextMenuRequest(10, 10, u"A"_s, u"300"_s));
    EXPECT_TRUE(dialog.copyWasEnabled);
    EXPECT_EQ(QApplication::clipboard()->text(),
              u"The following ports have notices: Alder Bay and Birch Head"_s);
    EXPECT_TRUE(dialog.GetGeneralPane()->OnContextMenuRequest(10, 10, u"BODY"_s, u"300"_s));
    // The port list was on the clipboard until now, so this text shows that the second request
    // copied from its own pane.
    EXPECT_EQ(QApplication::clipboard()->text(), u"Dredging & survey"_s);
}

TEST_F(NoticesDlgTest, ClosingOnlyHidesAndTheUpdateLinkStartsTheUpdate)
{
    CTestNoticesDlg& dialog = Open();
    // The plus sign turns each lambda into a plain function pointer, giving the list a single
    // element type. Accept and reject lead to done, close to closeEvent.
    for (const auto close :
         {+[](QDialog& d) { d.accept(); }, +[](QDialog& d) { d.reject(); }, +[](QDialog& d) { d.close(); }})
    {
        // The same dialog is shown again on each round, which also proves that the previous way of
        // closing left it usable.
        dialog.show();
        ASSERT_TRUE(dialog.isVisible());
        close(dialog);
        EXPECT_FALSE(dialog.isVisible());
    }
    // Hidden, it still follows the notices.
    Load("<notices><date>2021-03-15</date><port><name>Alder Bay</name></port></notices>");
    // The port in this file has no notice element at all, yet it is listed.
    EXPECT_EQ(PaneText(dialog.GetPortPane()), u"The following ports have notices: Alder Bay"_s);

    dialog.OnUpdateLinkClicked();
    // Exactly one call: neither opening, closing nor loading may start an update.
    EXPECT_EQ(m_updates, 1);
    EXPECT_EQ(dialog.GetUpdateLink()->text(), u"Update notices..."_s);
}
} // namespace
