/*
 * Runs the status bar inside a shown main window and checks its progress runs, request messages,
 * pane widths, layout requests and painting. The fixture builds the same four panes for every
 * test, with "Ready" in the first as the text that finished runs must bring back. Geometry is
 * compared with widths measured in the bar's own font, so no fixed pixel positions are assumed.
 * Posted requests and layout changes take effect when events are processed, so tests that depend
 * on them call processEvents before checking.
 */
#include "mfcx/widgets/XStatusBar.h"

#include "mfcx/widgets/Resources.h"
#include "pmx/LocaleProvider.h"
#include "testing/TestData.h"
#include "testing/widgets/WidgetTest.h"

#include <QCoreApplication>
#include <QFontMetrics>
#include <QMainWindow>
#include <QProgressBar>

#include <thread>

using namespace Qt::StringLiterals;
using mfcx::CXStatusBar;

namespace
{
// The order given to SetIndicators fixes the indexes used below: message 0, count 1, icon 2 and
// grey 3.
constexpr UINT kMessagePane = 0xE700, kCountPane = 32774, kIconPane = 32775, kGreyPane = 32793;
constexpr int kIconId = 234;

class StatusBar : public zvtest::WidgetTest
{
protected:
    void SetUp() override
    {
        // The icon is registered before any pane asks for it by id, and TearDown clears the
        // registry again.
        mfcx::CResourceRegistry::Instance().SetImage(
            kIconId, zvtest::SourceFile(QStringLiteral("libs/mfcx/testdata/icons/set.ico")));
        m_window.resize(640, 200);
        m_bar = new CXStatusBar(&m_window);
        m_window.setStatusBar(m_bar);
        m_bar->SetIndicators({kMessagePane, kCountPane, kIconPane, kGreyPane});
        m_bar->SetPaneText(0, u"Ready"_s);
        m_window.show();
        // Lets the layout place the panes, since the tests read their rectangles straight away.
        QCoreApplication::processEvents();
    }
    void TearDown() override
    {
        mfcx::CResourceRegistry::Instance().Clear();
        zvtest::WidgetTest::TearDown();
    }
    // Reads the bar's font at the time of the call, as the bar's own measuring does, so
    // expectations stay right after a font change.
    int Width(const QString& text) const { return QFontMetrics(m_bar->font()).horizontalAdvance(text); }

    QMainWindow m_window;
    CXStatusBar* m_bar = nullptr;
};

TEST_F(StatusBar, NestedProgressKeepsTheOuterTextAndStaysInsidePaneZero)
{
    const QRect pane = m_bar->GetItemRect(0);
    // The message, the 10-pixel gap and a full 100-pixel bar must fit, or the width check below
    // would meet the clipped case instead.
    ASSERT_GT(pane.width(), 300);
    EXPECT_TRUE(m_bar->BeginProgress(u"Loading\tstations"_s, 0, 50, 5));
    QProgressBar* progress = m_bar->GetProgressCtrl();
    ASSERT_NE(progress, nullptr);
    EXPECT_EQ(m_bar->GetPaneText(0), u"Loading stations"_s);
    EXPECT_EQ(progress->geometry().left(), pane.left() + Width(u"Loading stations"_s) + 10);
    EXPECT_EQ(progress->width(), CXStatusBar::kMaxProgressWidth);
    EXPECT_TRUE(progress->isVisible());
    EXPECT_EQ(progress->minimum(), 0);
    EXPECT_EQ(progress->maximum(), 50);

    // A nested begin takes over the shared bar with its own text and range, and the position
    // restarts at its lower bound.
    EXPECT_TRUE(m_bar->BeginProgress(u"Inner"_s, 10, 20, 10));
    EXPECT_EQ(m_bar->GetProgressCtrl(), progress);
    EXPECT_EQ(progress->value(), 10);
    m_bar->SetProgressPos(15);
    EXPECT_EQ(progress->value(), 15);
    m_bar->EndProgress();
    EXPECT_EQ(m_bar->GetProgressCtrl(), progress);
    // Ending the inner run lowers the depth from 2 to 1 and leaves its text showing; "Ready"
    // returns at the last end.
    EXPECT_EQ(m_bar->GetPaneText(0), u"Inner"_s);
    m_bar->EndProgress();
    EXPECT_EQ(m_bar->GetProgressCtrl(), nullptr);
    EXPECT_EQ(m_bar->GetPaneText(0), u"Ready"_s);

    // Idle: position, text and a stray end change nothing, and the next run is balanced again.
    m_bar->SetProgressPos(3);
    m_bar->SetProgressText(u"x"_s);
    m_bar->EndProgress();
    EXPECT_EQ(m_bar->GetProgressDepth(), 0);
    EXPECT_EQ(m_bar->GetPaneText(0), u"Ready"_s);
    // Had the stray end counted down to -1, this begin would reach 0 and its end would be ignored,
    // leaving the bar on screen.
    m_bar->BeginProgress({}, 0, 1, 10);
    m_bar->EndProgress();
    EXPECT_EQ(m_bar->GetProgressCtrl(), nullptr);
}

TEST_F(StatusBar, ProgressNeverPassesTheEndOfPaneZero)
{
    const QRect pane = m_bar->GetItemRect(0);
    // Fills the pane but for about two letters: at 400 pixels and 10 per letter, 38 letters take
    // 380, the bar starts at 390 and only 10 pixels remain for it.
    const QString wide(pane.width() / Width(u"m"_s) - 2, u'm');
    m_bar->BeginProgress(u"a"_s, 0, 10, 10);
    m_bar->SetProgressText(wide);
    const QRect progress = m_bar->GetProgressCtrl()->geometry();
    EXPECT_LE(progress.right(), pane.right());
    EXPECT_LE(progress.width(), CXStatusBar::kMaxProgressWidth);
    // The bar began just after "a", so this shows that a longer text pushes it to the right.
    EXPECT_EQ(progress.left(), pane.left() + Width(wide) + 10);
    EXPECT_EQ(m_bar->GetPaneText(0), wide);
    m_bar->EndProgress();
}

TEST_F(StatusBar, PostedRequestsCarryTheirOwnCopies)
{
    std::thread reporter(
        [this]
        {
            QString text = u"Reading\tfile"_s;
            mfcx::PostProgressBegin(m_bar, text, 0, 100, 10);
            // Changing the string after posting shows that the queued request does not refer to
            // the reporter's variable.
            text = u"changed after posting"_s;
            mfcx::PostProgressPosition(m_bar, 40);
            mfcx::PostProgressText(m_bar, u"Writing"_s);
        });
    // After the join all three requests are waiting; processEvents then handles them on this
    // thread, in the order they were posted.
    reporter.join();
    QCoreApplication::processEvents();
    ASSERT_NE(m_bar->GetProgressCtrl(), nullptr);
    EXPECT_EQ(m_bar->GetProgressCtrl()->value(), 40);
    EXPECT_EQ(m_bar->GetPaneText(0), u"Writing"_s);
    mfcx::PostProgressEnd(m_bar);
    QCoreApplication::processEvents();
    EXPECT_EQ(m_bar->GetProgressCtrl(), nullptr);
    EXPECT_EQ(m_bar->GetPaneText(0), u"Ready"_s);
}

TEST_F(StatusBar, RequestsAreThePrivateProgressMessageWithTheirRecordsByValue)
{
    using namespace mfcx;
    // No events are processed in this test: SendMessage has delivered the request by the time it
    // returns.
    SendMessage(m_bar, WM_PROGRESSREQUEST, eProgressBegin, 0, SProgressBegin{u"Loading"_s, 0, 50, 5});
    ASSERT_NE(m_bar->GetProgressCtrl(), nullptr);
    EXPECT_EQ(m_bar->GetProgressCtrl()->maximum(), 50);
    EXPECT_EQ(m_bar->GetPaneText(0), u"Loading"_s);
    SendMessage(m_bar, WM_PROGRESSREQUEST, eProgressPosition, 25);
    EXPECT_EQ(m_bar->GetProgressCtrl()->value(), 25);
    // Another message number is not a progress request.
    SendMessage(m_bar, WM_PROGRESSREQUEST - 1, eProgressEnd);
    EXPECT_EQ(m_bar->GetProgressDepth(), 1);
    // A begin without its record still begins, so its end stays paired.
    SendMessage(m_bar, WM_PROGRESSREQUEST, eProgressBegin);
    EXPECT_EQ(m_bar->GetProgressDepth(), 2);
    // The depth goes from 2 to 1 and then to 0, and the bar disappears at the second end.
    SendMessage(m_bar, WM_PROGRESSREQUEST, eProgressEnd);
    SendMessage(m_bar, WM_PROGRESSREQUEST, eProgressEnd);
    EXPECT_EQ(m_bar->GetProgressCtrl(), nullptr);
    EXPECT_EQ(m_bar->GetPaneText(0), u"Ready"_s);
}

TEST_F(StatusBar, FoundCountPaneFitsItsTextAndIcon)
{
    // The expected texts are English ordinals, so the locale is fixed until the test ends.
    pmx::CScopedLocaleProvider english(pmx::CFixedLocaleProvider::EnglishUS());
    m_bar->SetFoundCount(3, 12); // no count pane yet
    EXPECT_TRUE(m_bar->GetPaneText(1).isEmpty());

    m_bar->SetCountPane(kCountPane, kIconId);
    mfcx::CStatusPane* pane = m_bar->GetPane(1);
    ASSERT_TRUE(pane->HasIcon());
    m_bar->SetFoundCount(3, 12);
    EXPECT_EQ(pane->GetText(), u"3rd of 12 found"_s);
    const int frame = 2 * pane->frameWidth() + 2;
    // The icon adds 20 pixels: with a frame width of 1, a 100-pixel text gives 100 + 20 + 4 = 124.
    EXPECT_EQ(pane->sizeHint().width(), Width(u"3rd of 12 found"_s) + 20 + frame);
    // An index equal to the count is worded as "Last" instead of an ordinal.
    m_bar->SetFoundCount(12, 12);
    EXPECT_EQ(pane->GetText(), u"Last of 12 found"_s);

    m_bar->FitPaneToText(kGreyPane, u"Offline"_s);
    EXPECT_EQ(m_bar->GetPane(3)->sizeHint().width(), Width(u"Offline"_s) + frame);

    // The same texts in a larger font are measured again.
    QFont larger = m_bar->font();
    larger.setPointSizeF(larger.pointSizeF() * 2);
    m_bar->setFont(larger);
    // The text is the same as before, so the changed font alone has to force the new measurement.
    m_bar->FitPaneToText(kGreyPane, u"Offline"_s);
    m_bar->SetFoundCount(12, 12);
    EXPECT_EQ(m_bar->GetPane(3)->sizeHint().width(), Width(u"Offline"_s) + frame);
    EXPECT_EQ(pane->sizeHint().width(), Width(u"Last of 12 found"_s) + 20 + frame);
}

// Counts the layout requests a widget receives.
class CLayoutRequests : public QObject
{
public:
    int count = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        // The comparison adds 1 for a layout request and 0 for other events; returning false lets
        // the bar still receive them.
        count += event->type() == QEvent::LayoutRequest;
        return false;
    }
};

TEST_F(StatusBar, OnlyAChangedTextOrWidthLaysTheBarOutAgain)
{
    CLayoutRequests requests;
    m_bar->installEventFilter(&requests);
    struct SCase
    {
        const char* what;
        QString fitted; // the text the pane's width is fitted to
        QString shown;
        bool laidOut;
    };
    // The rows run in order on one pane, and each builds on the width and text left by the row
    // before. The third changes the shown text alone, which a fitted pane must take without a new
    // layout.
    const SCase cases[] = {
        {"a first width", u"88:88"_s, u"12:00"_s, true},
        {"the same width and text again", u"88:88"_s, u"12:00"_s, false},
        {"another text in the fitted width", u"88:88"_s, u"12:01"_s, false},
        {"a wider width", u"88:88 and more"_s, u"12:01 and more"_s, true},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        requests.count = 0;
        // The width is fitted before the text is set, because an unfitted pane would ask for a
        // layout on a text change.
        m_bar->FitPaneToText(kGreyPane, c.fitted);
        m_bar->SetPaneText(3, c.shown);
        // Layout requests are posted, so they must be delivered before the count means anything.
        QCoreApplication::processEvents();
        EXPECT_EQ(requests.count > 0, c.laidOut) << requests.count;
        EXPECT_EQ(m_bar->GetPaneText(3), c.shown);
        // Assistive tools read the painted text as the pane's name.
        EXPECT_EQ(m_bar->GetPane(3)->accessibleName(), c.shown);
    }
    m_bar->removeEventFilter(&requests);
}

TEST_F(StatusBar, PanesDrawTheirIconAndGreyText)
{
    m_bar->SetPaneIcon(kIconPane, kIconId);
    m_bar->SetPaneText(2, u"W"_s);
    m_bar->FitPaneToText(kIconPane, u"W"_s);
    m_bar->SetPaneText(3, u"W"_s);
    m_bar->SetPaneOwnerDrawn(kGreyPane, true);
    QCoreApplication::processEvents();
    const QImage withIcon = m_bar->GetPane(2)->grab().toImage();
    const QImage grey = m_bar->GetPane(3)->grab().toImage();
    // The same rectangle paintEvent starts from, so its first 16 columns are where the icon is
    // drawn.
    const QRect iconArea = m_bar->GetPane(2)->contentsRect().adjusted(1, 0, 0, 0);
    const QColor background = m_bar->palette().window().color();
    int iconPixels = 0, greyPixels = 0, darkPixels = 0;
    for (int y = iconArea.top(); y <= iconArea.bottom(); ++y)
        for (int x = iconArea.left(); x < iconArea.left() + 16; ++x)
            iconPixels += withIcon.pixelColor(x, y) != background;
    for (int y = 0; y < grey.height(); ++y)
        for (int x = 3; x < grey.width() - 3; ++x)
        {
            const QColor c = grey.pixelColor(x, y);
            greyPixels += c == QColor(0x98, 0x98, 0x98);
            // The grey has a lightness of 152, so any pixel below 100 would mean the text was
            // drawn with a darker pen.
            darkPixels += c.lightness() < 100;
        }
    EXPECT_GT(iconPixels, 30);
    EXPECT_GT(greyPixels, 0);
    EXPECT_EQ(darkPixels, 0);
}
} // namespace
