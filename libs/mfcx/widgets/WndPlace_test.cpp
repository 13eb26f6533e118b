/*
 * Checks that a window's frame rectangle and show command survive a save and a restore, with
 * CTextRecord holding the record in memory. The texts written by hand start with the show command
 * and end with the frame's left, top, right and bottom. One test saves a real window and restores
 * another from it, one covers a frame that appears late, and one feeds entries that must be
 * refused.
 */
#include "mfcx/widgets/WndPlace.h"

#include "testing/widgets/WidgetTest.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTest>

using namespace mfcx;

namespace
{
// A record whose stored text is given.
class CTextRecord : public pmx::CProfileString
{
public:
    explicit CTextRecord(QString text = {}) : m_text(std::move(text)) {}
    const QString& Text() const { return m_text; }

protected:
    void Store(const QString& text) override { m_text = text; }
    QString Load() override { return m_text; }

private:
    QString m_text;
};

using WndPlace = zvtest::WidgetTest;

TEST_F(WndPlace, APlacementSavedIsRestoredAndMinimisedComesBackNormal)
{
    QWidget window;
    window.setGeometry(200, 150, 400, 300);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const QRect frame = window.frameGeometry();
    CTextRecord record;
    ASSERT_TRUE(CWndPlace::Save(&window, record));

    // Starts at another place and size, so that a matching frame can come just from the restore.
    QWidget restored;
    restored.setGeometry(10, 10, 50, 50);
    EXPECT_EQ(CWndPlace::Restore(&restored, record), SW_SHOWNORMAL);
    restored.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&restored));
    EXPECT_EQ(restored.frameGeometry(), frame);

    // The first number is the stored show command: 2, minimised, comes back as normal, and 3 stays
    // maximised.
    for (const auto& [stored, shown] :
         {std::pair{2u, SW_SHOWNORMAL}, {3u, SW_SHOWMAXIMIZED}, {1u, SW_SHOWNORMAL}})
    {
        CTextRecord again(QString::number(stored) + QStringLiteral(",-1,-1,-1,-1,100,100,500,400"));
        EXPECT_EQ(CWndPlace::Restore(&restored, again), shown);
    }
    QWidget child(&window);
    EXPECT_FALSE(CWndPlace::Save(&child, record));
}

// A window manager that frames a window only when it maps it: the stored frame is the frame once shown,
// not the client area, so a restart puts the window exactly back.
TEST_F(WndPlace, AWindowFramedOnlyWhenShownTakesTheStoredFrame)
{
    CTextRecord record(QStringLiteral("1,-1,-1,-1,-1,100,80,500,380"));
    QWidget window;
    // Without a frame at this point Restore finds no margins and leaves a second placing for
    // later; the normal flags then come back before the window is shown.
    window.setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    EXPECT_EQ(CWndPlace::Restore(&window, record), SW_SHOWNORMAL);
    window.setWindowFlags(Qt::Window);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QCoreApplication::processEvents();
    ASSERT_NE(window.frameGeometry(), window.geometry()) << "the platform gives the window no frame";
    // The stored edges give the size: 500 - 100 = 400 wide and 380 - 80 = 300 high.
    EXPECT_EQ(window.frameGeometry(), QRect(100, 80, 400, 300));
    CTextRecord saved;
    ASSERT_TRUE(CWndPlace::Save(&window, saved));
    // The same text again means that the window does not creep or grow from one start to the next.
    EXPECT_EQ(saved.Text(), record.Text());
}

TEST_F(WndPlace, ABadEntryLeavesTheWindowWhereItWas)
{
    // In order: nothing stored, no numbers, right and bottom before left and top, and a rectangle
    // far off the screens.
    const QString entries[] = {
        QString(),
        QStringLiteral("1,-1,-1,-1,-1,x,y,z,w"),
        QStringLiteral("1,-1,-1,-1,-1,900,900,100,100"),
        QStringLiteral("1,-1,-1,-1,-1,50000,50000,50400,50300"),
    };
    for (const QString& entry : entries)
    {
        SCOPED_TRACE(entry.toStdString());
        QWidget window;
        window.setGeometry(30, 40, 200, 100);
        CTextRecord record(entry);
        EXPECT_EQ(CWndPlace::Restore(&window, record), SW_SHOWNORMAL);
        EXPECT_EQ(window.geometry(), QRect(30, 40, 200, 100));
    }
}
} // namespace
