/*
 * Exercises CXDialog through real widgets: how the anchors given at construction turn into a
 * sizing grip, size limits and moved or grown controls, and how hit testing, tooltips, icons and
 * the modal loop answer. Most tests build a dialog, let the fixture fill it with two controls of
 * known geometry, show it so that its one-time initialisation runs, then resize or query it. The
 * reading direction, the palette dimming and the image registry are process-wide, so the tests
 * that change them put them back at the end.
 */
#include "mfcx/widgets/Resources.h"
#include "mfcx/widgets/SystemMetrics.h"
#include "mfcx/widgets/WindowFacts.h"
#include "mfcx/widgets/XDialog.h"

#include "testing/TestData.h"
#include "testing/widgets/WidgetTest.h"

#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

using namespace mfcx;

namespace
{
// The value matches what accept() passes to done(), so the button's id doubles as the modal
// answer.
constexpr int kOk = 1;
constexpr int kList = 10;

// Fill must run before show(): the layout takes the control rectangles at initialisation, and the
// dialog's size at that moment becomes its starting size. Both controls keep a margin of 10
// pixels, for example 210 + 80 = 290 of 300 for the button's right edge.
class XDialog : public zvtest::WidgetTest
{
protected:
    // A 300x200 dialog with an OK button in the bottom-right corner and a list area above it.
    static void Fill(CXDialog& dialog)
    {
        dialog.resize(300, 200);
        auto* ok = new QPushButton(QStringLiteral("OK"), &dialog);
        SetDlgCtrlID(ok, kOk);
        ok->setGeometry(210, 160, 80, 30);
        auto* list = new QLabel(QStringLiteral("list"), &dialog);
        SetDlgCtrlID(list, kList);
        list->setGeometry(10, 10, 280, 140);
    }
};

TEST_F(XDialog, AStretchingLayoutGetsAGripAnchorsAndSizeLimits)
{
    // In an item, the two numbers after the id are the horizontal and vertical anchor: 2 moves the
    // control with the edge, 1 stretches it, 0 leaves it alone.
    const SLayoutItem items[] = {{kOk, 2, 2}, {kList, 1, 1}};
    CXDialog dialog(items);
    Fill(dialog);
    dialog.show();
    ASSERT_TRUE(dialog.IsLayoutReady());
    CSizingGrip* grip = dialog.GetSizingGrip();
    ASSERT_NE(grip, nullptr);
    EXPECT_EQ(GetDlgCtrlID(grip), kSizingGripId);
    // QRect::bottomRight() is the last pixel inside the rectangle, so a grip flush with the corner
    // of a 300x200 dialog ends at (299, 199).
    EXPECT_EQ(grip->geometry().bottomRight(), QPoint(299, 199));
    EXPECT_EQ(dialog.GetInitialSize(), QSize(300, 200));
    EXPECT_EQ(dialog.minimumSize(), QSize(300, 200));

    // The dialog grows by 50 and 60 pixels. The button keeps its size and moves from (210, 160) to
    // (260, 220); the list keeps its origin and grows from 280x140 to 330x200.
    dialog.resize(350, 260);
    EXPECT_EQ(GetDlgItem(&dialog, kOk)->geometry(), QRect(260, 220, 80, 30));
    EXPECT_EQ(GetDlgItem(&dialog, kList)->geometry(), QRect(10, 10, 330, 200));
    EXPECT_EQ(grip->geometry().bottomRight(), QPoint(349, 259));
}

TEST_F(XDialog, AFixedLayoutGetsNoGripAndAFixedSize)
{
    // The button only moves and nothing stretches, so resizing would gain nothing: no grip is
    // made, the recorded initial size stays 0x0, and minimum and maximum both become the current
    // size.
    const SLayoutItem items[] = {{kOk, 2, 2}};
    CXDialog dialog(items);
    Fill(dialog);
    dialog.show();
    EXPECT_EQ(dialog.GetSizingGrip(), nullptr);
    EXPECT_EQ(dialog.GetInitialSize(), QSize(0, 0));
    EXPECT_EQ(dialog.minimumSize(), QSize(300, 200));
    EXPECT_EQ(dialog.maximumSize(), QSize(300, 200));
}

// A dialog laid out by a Qt layout, which nobody sizes, shows all of it at a fixed size.
TEST_F(XDialog, ALaidOutDialogThatNobodySizedTakesItsLayoutsSize)
{
    QWidget owner;
    owner.resize(800, 600);
    // Run without and with an owner, since the size must come from the layout in both cases and
    // not from the owner's 800x600.
    for (QWidget* parent : {static_cast<QWidget*>(nullptr), &owner})
    {
        CXDialog dialog(parent);
        auto* text = new QLabel(QStringLiteral("Do you really want to close the program now?"), &dialog);
        auto* rows = new QVBoxLayout(&dialog);
        rows->addWidget(text);
        rows->addWidget(new QPushButton(QStringLiteral("No"), &dialog));
        // The hint is read before show() so that it is independent of the size the dialog then
        // gives itself. The bound of 200 makes sure the text really determines the width.
        const QSize wanted = dialog.sizeHint();
        ASSERT_GT(wanted.width(), 200);
        dialog.show();
        EXPECT_EQ(dialog.size(), wanted) << (parent ? "owned" : "alone");
        EXPECT_EQ(dialog.maximumSize(), wanted) << (parent ? "owned" : "alone");
        EXPECT_GE(text->width(), text->sizeHint().width()) << (parent ? "owned" : "alone");
    }
    // One sized by its maker keeps that size.
    CXDialog sized(&owner);
    auto* rows = new QVBoxLayout(&sized);
    rows->addWidget(new QLabel(QStringLiteral("x"), &sized));
    // An explicit resize before show() marks the size as chosen, and it wins over the layout's
    // hint.
    sized.resize(320, 150);
    sized.show();
    EXPECT_EQ(sized.size(), QSize(320, 150));
}

TEST_F(XDialog, StretchingOneWayFixesTheOtherToTheInitialSize)
{
    // Only the width stretches. The height is therefore pinned at 200 from both sides, while the
    // width has 300 as its lower bound and room to grow above it.
    const SLayoutItem items[] = {{kList, 1, 0}};
    CXDialog dialog(items);
    Fill(dialog);
    dialog.show();
    EXPECT_EQ(dialog.minimumHeight(), 200);
    EXPECT_EQ(dialog.maximumHeight(), 200);
    EXPECT_EQ(dialog.minimumWidth(), 300);
    EXPECT_GT(dialog.maximumWidth(), 300);
}

TEST_F(XDialog, AChildDialogHasNoGripButFollowsItsLayout)
{
    QWidget host;
    host.resize(400, 300);
    const SLayoutItem items[] = {{kOk, 2, 2}, {kList, 1, 1}};
    auto* dialog = new CXDialog(items, &host);
    // QDialog makes itself a window even when it has a parent. Setting plain widget flags turns it
    // into an embedded child, which is what IsChild() tests, and must happen before it is shown.
    // The host owns and deletes it.
    dialog->setWindowFlags(Qt::Widget);
    Fill(*dialog);
    host.show();
    dialog->show();
    ASSERT_TRUE(dialog->IsChild());
    EXPECT_EQ(dialog->GetSizingGrip(), nullptr);
    dialog->resize(320, 210);
    // Growing by 20 and 10 pixels moves the button from (210, 160) to (230, 170), so anchors work
    // without a grip.
    EXPECT_EQ(GetDlgItem(dialog, kOk)->pos(), QPoint(230, 170));
    // QWIDGETSIZE_MAX is Qt's default for an unlimited widget: a child gets no size limits, as its
    // host decides its size.
    EXPECT_EQ(dialog->maximumSize(), QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
}

TEST_F(XDialog, TheGripIsTheBottomCornerOnTheReadingSide)
{
    for (const auto direction : {Qt::LeftToRight, Qt::RightToLeft})
    {
        SCOPED_TRACE(direction == Qt::LeftToRight ? "left to right" : "right to left");
        // The direction is set before the dialog is built, because the grip's corner depends on
        // it.
        QGuiApplication::setLayoutDirection(direction);
        const SLayoutItem items[] = {{kList, 1, 1}};
        CXDialog dialog(items);
        Fill(dialog);
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        CSizingGrip* grip = dialog.GetSizingGrip();
        ASSERT_NE(grip, nullptr);
        // The point is taken in screen coordinates while the grip is visible, and reused after
        // hiding it to show that visibility, not position alone, decides the answer.
        const QPoint onGrip = grip->mapToGlobal(grip->rect().center());
        EXPECT_EQ(dialog.OnNcHitTest(onGrip), direction == Qt::LeftToRight ? HTBOTTOMRIGHT : HTBOTTOMLEFT);
        EXPECT_EQ(grip->x() == 0, direction == Qt::RightToLeft);
        EXPECT_EQ(dialog.OnNcHitTest(dialog.mapToGlobal(QPoint(150, 100))), HTCLIENT);
        grip->hide();
        EXPECT_EQ(dialog.OnNcHitTest(onGrip), HTCLIENT);
    }
    QGuiApplication::setLayoutDirection(Qt::LeftToRight);
}

TEST_F(XDialog, OnlyIconButtonsShowTheirTextAsTooltip)
{
    CXDialog dialog;
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::red);
    auto* iconButton = new QPushButton(QStringLiteral("Copy to clipboard"), &dialog);
    iconButton->setIcon(QIcon(pixmap));
    // 100 characters are more than a tooltip may hold, so this one must come back cut to 79.
    auto* longIcon = new QPushButton(QString(100, QLatin1Char('x')), &dialog);
    longIcon->setIcon(QIcon(pixmap));
    auto* plain = new QPushButton(QStringLiteral("OK"), &dialog);
    auto* label = new QLabel(QStringLiteral("Label"), &dialog);
    auto* edit = new QLineEdit(QStringLiteral("Edit"), &dialog);
    const std::pair<QWidget*, int> ids[] = {{iconButton, 1}, {longIcon, 2}, {plain, 3}, {label, 4}, {edit, 5}};
    for (const auto& [widget, id] : ids)
        SetDlgCtrlID(widget, id);

    struct SCase
    {
        int id;
        bool shown;
        QString text;
    };
    // Ids 3 to 5 exist but are not icon buttons; 0 and 99 belong to no control. For all of these
    // the text must stay empty.
    const SCase cases[] = {
        {1, true, QStringLiteral("Copy to clipboard")},
        {2, true, QString(79, QLatin1Char('x'))}, // the 80-character buffer with its terminator
        {3, false, {}},
        {4, false, {}},
        {5, false, {}},
        {0, false, {}},
        {99, false, {}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.id);
        QString text;
        EXPECT_EQ(dialog.OnToolTipNeedText(c.id, &text), c.shown);
        EXPECT_EQ(text, c.text);
    }
}

TEST_F(XDialog, IconsAreSetAtInitialisationAndAgainWhenThePaletteChanges)
{
    constexpr int kIconId = 7001;
    CResourceRegistry::Instance().SetImage(kIconId, zvtest::SourceFile(QStringLiteral("libs/mfcx/testdata/icons/set.ico")));
    CXDialog dialog;
    dialog.SetIcons(kIconId);
    EXPECT_TRUE(dialog.windowIcon().isNull()); // not before the window comes to life
    dialog.show();
    const auto sizes = dialog.windowIcon().availableSizes();
    EXPECT_TRUE(sizes.contains(QSize(16, 16)));
    EXPECT_TRUE(sizes.contains(QSize(32, 32)));
    // Reads the window icon afresh on every call, so it sees the icon set by the latest palette
    // change. Pixel (16, 16) is near the middle of the 32x32 image.
    const auto centre = [&] { return dialog.windowIcon().pixmap(32, 32).toImage().pixel(16, 16); };
    const QRgb day = centre();
    CIcon2::SetPaletteDimming(4, true);
    // Changing the dimming alone does not touch the icon here; the test delivers the notification
    // by hand, and the dialog then sets its icons again.
    dialog.OnInterestChanged(nullptr);
    EXPECT_NE(centre(), day);
    // Turning dimming off must give back exactly the first colour, which holds only if the icon is
    // made from the resource again and not from the dimmed image.
    CIcon2::SetPaletteDimming(0, false);
    dialog.OnInterestChanged(nullptr);
    EXPECT_EQ(centre(), day);
    CResourceRegistry::Instance().Clear();
}

TEST_F(XDialog, DoModalAnswersTheIdTheDialogEndedWith)
{
    CXDialog dialog;
    Fill(dialog);
    auto* ok = static_cast<QPushButton*>(GetDlgItem(&dialog, kOk));
    QObject::connect(ok, &QPushButton::clicked, &dialog, [&] { dialog.EndDialog(kOk); });
    // DoModal blocks, so the click is queued beforehand and delivered once the modal loop runs.
    QTimer::singleShot(0, ok, [ok] { QTest::mouseClick(ok, Qt::LeftButton); });
    EXPECT_EQ(dialog.DoModal(), 1);
    // The same dialog is run a second time. Escape reaches reject(), which ends it with 2, so the
    // earlier answer of 1 must not linger.
    QTimer::singleShot(0, &dialog, [&] { QTest::keyClick(&dialog, Qt::Key_Escape); });
    EXPECT_EQ(dialog.DoModal(), 2); // IDCANCEL
}
} // namespace
