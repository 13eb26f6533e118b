#include "mfcx/widgets/DlgPositioner.h"
#include "mfcx/widgets/SystemMetrics.h"

#include "testing/widgets/WidgetTest.h"

#include <QDialog>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QTest>
#include <QVBoxLayout>

#include <memory>
#include <vector>

using namespace mfcx;

namespace
{
// Runs as its own CTest entry, with the application on the kit's two side-by-side screens (left
// 1280x1024 at 0,0; right 1024x768 at 1280,0).
class TwoScreensPositioner : public zvtest::WidgetTest
{
protected:
    void SetUp() override
    {
        if (qEnvironmentVariable("ZV_TWO_SCREENS") != QLatin1String("1"))
            GTEST_SKIP() << "runs as mfcx_widgets_two_screens";
        ASSERT_EQ(QGuiApplication::screens().size(), 2);
        CDlgPositioner::ForgetPositions();
        TopLevelOrder(); // starts watching the order of the windows
        c = GetSystemMetrics(SM_CYCAPTION);
        top = 2 * c + GetSystemMetrics(SM_CYMENUSIZE);
        m_left = std::make_unique<QWidget>();
        m_left->setGeometry(100, 100, 200, 200);
        m_right = std::make_unique<QWidget>();
        m_right->setGeometry(1400, 100, 200, 200);
    }
    void TearDown() override
    {
        m_windows.clear();
        CDlgMonitor::SetMainWindow(nullptr);
        CDlgPositioner::SetDefaultMode(3);
        zvtest::WidgetTest::TearDown();
    }
    // A hidden top-level window whose frame has the size.
    QWidget* NewWindow(QSize frame, QWidget* parent = nullptr)
    {
        auto& w = m_windows.emplace_back(std::make_unique<QDialog>(parent));
        w->winId();
        const QSize margins = w->frameGeometry().size() - w->size();
        w->resize(frame - margins);
        return w.get();
    }
    QPoint Place(int mode, QSize frame, QWidget* reference, QWidget* parent = nullptr)
    {
        QWidget* w = NewWindow(frame, parent);
        EXPECT_TRUE(CDlgPositioner(mode).PositionWindow(w, reference, false));
        EXPECT_TRUE(w->isVisible());
        return w->frameGeometry().topLeft();
    }

    int c = 0;   // caption height
    int top = 0; // the top limit's distance below a work area's top
    std::unique_ptr<QWidget> m_left, m_right;
    std::vector<std::unique_ptr<QWidget>> m_windows;
};

TEST_F(TwoScreensPositioner, CascadesContinueSeparatelyOnEachScreen)
{
    const QSize size(300, 200);
    EXPECT_EQ(Place(2, size, m_left.get()), QPoint(0, top));
    EXPECT_EQ(Place(2, size, m_left.get()), QPoint(0, top + 2 * c));
    EXPECT_EQ(Place(2, size, m_right.get()), QPoint(1280, top));
    EXPECT_EQ(Place(2, size, m_left.get()), QPoint(0, top + 4 * c));
    // Mode 3 starts at the right limit and keeps its own memory.
    EXPECT_EQ(Place(3, size, m_right.get()), QPoint(1280 + 1024 - 300, top));
    EXPECT_EQ(Place(3, size, m_right.get()), QPoint(1280 + 1024 - 300, top + 2 * c));
    EXPECT_EQ(Place(2, size, m_right.get()), QPoint(1280, top + 2 * c));
    // The next one would end below the work area: back to the top limit at the same x.
    const int tall = 768 - (top + 4 * c) + 1;
    EXPECT_EQ(Place(2, QSize(300, tall), m_right.get()), QPoint(1280, top));
}

TEST_F(TwoScreensPositioner, CascadesStartAtTheMainWindowsCornerBelowItsMenuBar)
{
    // A main window that does not fill its screen: the cascades start from its corner, not the screen's.
    m_left->setGeometry(300, 200, 800, 600);
    m_left->show();
    CDlgMonitor::SetMainWindow(m_left.get());
    const QRect main = m_left->frameGeometry();
    const int x = main.left();
    const int y = main.top() + top;
    const QSize size(300, 200);
    EXPECT_EQ(Place(2, size, m_left.get()), QPoint(x, y));
    EXPECT_EQ(Place(2, size, m_left.get()), QPoint(x, y + 2 * c));
    EXPECT_EQ(Place(3, size, m_left.get()), QPoint(main.left() + main.width() - 300, y));
    EXPECT_EQ(Place(4, size, m_left.get()), QPoint(x, y));
    // Too tall for the room below the menu bar: as high as keeps it on the screen, never above the screen's
    // own limit.
    EXPECT_EQ(Place(4, QSize(300, 1024 - y + 50), m_left.get()), QPoint(x, y - 50));
    EXPECT_EQ(Place(4, QSize(300, 1000), m_left.get()).y(), top);
    // On the other screen the main window is not: its work area as before.
    EXPECT_EQ(Place(2, size, m_right.get()), QPoint(1280, top));
    // Nor when the main window is hidden.
    m_left->hide();
    CDlgPositioner::ForgetPositions();
    EXPECT_EQ(Place(2, size, m_left.get()), QPoint(0, top));
}

TEST_F(TwoScreensPositioner, DiagonalCascadeStartsOverWhenItNoLongerFits)
{
    const QSize size(400, 700);
    EXPECT_EQ(Place(4, size, m_right.get()), QPoint(1280, top));
    // 768 - 700 leaves less than the top limit plus a caption: the second does not fit.
    EXPECT_EQ(Place(4, size, m_right.get()), QPoint(1280, top));
    EXPECT_EQ(Place(4, QSize(400, 300), m_left.get()), QPoint(0, top));
    EXPECT_EQ(Place(4, QSize(400, 300), m_left.get()), QPoint(c, top + c));
}

TEST_F(TwoScreensPositioner, ParentModesUseTheParentsScreen)
{
    m_right->show();
    const QRect parent = m_right->frameGeometry();
    const QSize size(100, 80);
    EXPECT_EQ(Place(5, size, m_left.get(), m_right.get()), parent.topLeft() + QPoint(c, c));
    EXPECT_EQ(Place(6, size, m_left.get(), m_right.get()),
              QPoint(parent.left() + (parent.width() - 100) / 2,
                     std::max(top, parent.top() + (parent.height() - 80) / 2)));
    // Without a parent: the left edge and top limit of the main window's screen.
    CDlgMonitor::SetMainWindow(m_right.get());
    EXPECT_EQ(Place(5, size, nullptr), QPoint(1280, top));
    EXPECT_EQ(Place(6, size, nullptr), QPoint(1280, top));
    EXPECT_EQ(Place(9, size, nullptr), QPoint(1280, top)); // unknown mode: (0, 0), limited
}

TEST_F(TwoScreensPositioner, WindowsLargerThanTheWorkAreaStartAtItsLeftAndTopLimit)
{
    EXPECT_EQ(Place(6, QSize(1500, 100), m_right.get(), m_right.get()).x(), 1280);
    EXPECT_EQ(Place(1, QSize(100, 2000), m_left.get()).y(), top);
}

TEST_F(TwoScreensPositioner, CentredPlacementSidestepsTheProgramsDialogs)
{
    const QSize size(200, 100);
    const QPoint centred((1280 - 200) / 2, (1024 - 100) / 2);
    EXPECT_EQ(Place(1, size, m_left.get()), centred); // the one just placed covers the spot now
    EXPECT_EQ(Place(1, size, m_left.get()), centred + QPoint(c, c));
    // Dialogs at the first nine tries: the tenth is taken.
    for (int i = 2; i < 9; ++i)
    {
        QWidget* w = NewWindow(size);
        w->move(centred + QPoint(i * c, i * c));
        w->show();
    }
    EXPECT_EQ(Place(1, size, m_left.get()), centred + QPoint(9 * c, 9 * c));
    // A dialog at every one of the ten tries: back to the centre.
    EXPECT_EQ(Place(1, size, m_left.get()), centred);
}

TEST_F(TwoScreensPositioner, ADialogCoversAWindowThatLiesWithinThreePixelsOfIt)
{
    const QRect candidate(400, 300, 200, 100);
    struct SCase
    {
        const char* why;
        QMargins grown; // the other window's frame: the candidate grown by these
        bool covers;
    };
    const SCase cases[] = {
        {"the same rectangle", {0, 0, 0, 0}, true},
        {"three pixels larger on every side", {3, 3, 3, 3}, true},
        {"four to the left", {4, 3, 3, 3}, false},
        {"four below", {3, 3, 3, 4}, false},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.why);
        const QRect frame = candidate.marginsAdded(c.grown);
        QWidget* other = NewWindow(frame.size());
        other->move(frame.topLeft());
        other->show();
        ASSERT_EQ(other->frameGeometry(), frame);
        EXPECT_EQ(CDlgPositioner::CDoesRectHideOtherWindows(candidate, nullptr).Covers(), c.covers);
        other->hide();
    }
}

TEST_F(TwoScreensPositioner, ACascadeStaysWhileTheWindowStillFitsExactly)
{
    // The right screen's work area: (1280, 0) to (2304, 768).
    struct SCase
    {
        const char* why;
        int mode;
        QSize second;
        QPoint expected;
    };
    const SCase cases[] = {
        {"mode 2, bottom edge on the work area's", 2, QSize(300, 768 - (top + 2 * c)),
         QPoint(1280, top + 2 * c)},
        {"mode 2, one pixel lower: back to the top", 2, QSize(300, 768 - (top + 2 * c) + 1),
         QPoint(1280, top)},
        {"mode 4, right edge on the work area's", 4, QSize(1024 - c, 300), QPoint(1280 + c, top + c)},
        {"mode 4, one pixel wider: back to the corner", 4, QSize(1024 - c + 1, 300), QPoint(1280, top)},
        {"mode 4, bottom edge on the work area's", 4, QSize(300, 768 - (top + c)), QPoint(1280 + c, top + c)},
        {"mode 4, one pixel taller: back to the corner", 4, QSize(300, 768 - (top + c) + 1),
         QPoint(1280, top)},
    };
    for (const SCase& cs : cases)
    {
        SCOPED_TRACE(cs.why);
        CDlgPositioner::ForgetPositions();
        EXPECT_EQ(Place(cs.mode, QSize(200, 100), m_right.get()), QPoint(1280, top));
        EXPECT_EQ(Place(cs.mode, cs.second, m_right.get()), cs.expected);
    }
}

// The screen of a reference or parent that is a view inside a window is that of the view on the screens,
// not of its position in its window.
TEST_F(TwoScreensPositioner, AChildReferenceOrParentCountsWhereItIsOnTheScreens)
{
    m_right->show();
    auto* view = new QWidget(m_right.get()); // outlives the dialogs made on it
    view->setGeometry(10, 20, 100, 80);
    view->show();
    const QSize size(300, 200);
    EXPECT_EQ(Place(2, size, view), QPoint(1280, top));
    EXPECT_EQ(Place(3, size, view), QPoint(1280 + 1024 - 300, top));
    const QRect parent = m_right->frameGeometry();
    EXPECT_EQ(Place(5, QSize(100, 80), nullptr, view), parent.topLeft() + QPoint(c, c));
    EXPECT_EQ(Place(6, QSize(100, 80), nullptr, view),
              QPoint(parent.left() + (parent.width() - 100) / 2,
                     std::max(top, parent.top() + (parent.height() - 80) / 2)));
}

// A hidden dialog that was never shown has a default size; its layout decides the size it shows with.
TEST_F(TwoScreensPositioner, ADialogIsPlacedByTheSizeItsLayoutGivesIt)
{
    m_left->show();
    struct SCase
    {
        int mode;
        bool resized; // given a small size of its own before placing
    };
    for (const SCase cs : {SCase{3, false}, SCase{3, true}, SCase{1, false}})
    {
        SCOPED_TRACE(cs.mode * 10 + cs.resized);
        CDlgPositioner::ForgetPositions();
        auto& dialog = m_windows.emplace_back(std::make_unique<QDialog>(m_left.get()));
        auto* layout = new QVBoxLayout(dialog.get());
        auto* wide = new QLabel(QStringLiteral("A label wider than the dialog's first size"));
        wide->setMinimumSize(700, 300);
        layout->addWidget(wide);
        if (cs.resized)
            dialog->resize(120, 40);
        EXPECT_TRUE(CDlgPositioner(cs.mode).PositionWindow(dialog.get(), m_left.get(), false));
        const QRect frame = dialog->frameGeometry();
        EXPECT_GE(frame.width(), 700);
        EXPECT_TRUE(QRect(0, top, 1280, 1024 - top).contains(frame)) << frame.x() << "," << frame.y();
        if (cs.mode == 3)
            EXPECT_EQ(frame.topLeft(), QPoint(1280 - frame.width(), top));
        else
            EXPECT_EQ(frame.topLeft(), QPoint((1280 - frame.width()) / 2, (1024 - frame.height()) / 2));
        dialog->hide();
    }
}

TEST_F(TwoScreensPositioner, AShownMinimisedWindowIsRestoredWhereItWas)
{
    QWidget* w = NewWindow(QSize(200, 100));
    w->move(500, 400);
    w->show();
    w->showMinimized();
    ASSERT_TRUE(w->isMinimized());
    EXPECT_TRUE(CDlgPositioner(2).PositionWindow(w, nullptr, true));
    EXPECT_FALSE(w->isMinimized());
    EXPECT_EQ(w->frameGeometry().topLeft(), QPoint(500, 400));
    EXPECT_EQ(TopLevelOrder().front(), w);
}

TEST_F(TwoScreensPositioner, ModeZeroUsesTheDefaultPositioner)
{
    const QSize size(300, 200);
    EXPECT_EQ(Place(0, size, m_left.get()), QPoint(1280 - 300, top)); // the default is mode 3
    CDlgPositioner::SetDefaultMode(2);
    EXPECT_EQ(Place(0, size, m_left.get()), QPoint(0, top));
    CDlgPositioner::SetDefaultMode(0);
    EXPECT_EQ(CDlgPositioner::GetDefaultMode(), 3);
    EXPECT_FALSE(CDlgPositioner(2).PositionWindow(nullptr, nullptr, false));
}

TEST_F(TwoScreensPositioner, AWindowIsObscuredOnlyByOverlappingWindowsAboveIt)
{
    QWidget* lower = NewWindow(QSize(300, 200));
    QWidget* upper = NewWindow(QSize(300, 200));
    QWidget* apart = NewWindow(QSize(100, 100));
    lower->move(100, 100);
    upper->move(300, 200);
    apart->move(1000, 800);
    lower->show();
    upper->show();
    apart->show();
    EXPECT_TRUE(IsWindowObscured(lower));
    EXPECT_FALSE(IsWindowObscured(upper));
    EXPECT_FALSE(IsWindowObscured(apart));
    CDlgPositioner(2).PositionWindow(lower, nullptr, true); // brought to the front
    EXPECT_FALSE(IsWindowObscured(lower));
    EXPECT_TRUE(IsWindowObscured(upper));
    upper->move(700, 100);
    EXPECT_FALSE(IsWindowObscured(upper));
}
} // namespace
