// Golden pictures of the three value controls side by side and of the calendar, in both styles.
#include "pmx/LocaleProvider.h"
#include "pvc/Angle.h"
#include "pvcui/widgets/DateTimeCtrl.h"
#include "pvcui/widgets/DistanceCtrl.h"
#include "pvcui/widgets/LatLonCtrl.h"
#include "testing/widgets/GoldenImage.h"
#include "testing/widgets/WidgetTest.h"

#include <QCoreApplication>
#include <QPlainTextEdit>
#include <QTest>
#include <QTextCursor>

namespace
{
// Builds the three controls afresh on each call, so they take the application style in force at
// that moment. The golden test relies on this to get a second picture in another style.
QImage ThreeControls()
{
    // The dialog is declared before the controls placed in it, so they are destroyed first and
    // detach themselves. In the other order the dialog would try to delete children that live on
    // the stack.
    QWidget dialog;
    dialog.setAutoFillBackground(true);
    dialog.resize(320, 104);
    auto distances =
        std::make_shared<pvcui::CDistanceFormatterDB>(std::vector<pvcui::CDistanceFormatterDB::FormatterPtr>{
            std::make_shared<pvcui::CDistanceFmtSigned>(2, 6, pvc::CDistance::NauticalMiles, u'.', 4)});
    distances->unit = pvc::CDistance::NauticalMiles;
    pvcui::CDistanceCtrl distance;
    distance.Create(distances, false, &dialog, QRect(8, 8, 200, 24), 1000);
    distance.SetValue(pvc::CDistance(-1.5, pvc::CDistance::NauticalMiles));

    auto positions = std::make_shared<pvcui::CLatLonFormatterDB>(
        std::vector<std::pair<int, pvcui::CLatLonFormatterDB::FormatterPtr>>{
            {0, std::make_shared<pvcui::CLatLonFmtGeodeticDMM_MM>(u'.', u'\'', false)}});
    positions->SetCurrentIndex(0);
    pvcui::CLatLonCtrl position(false, true);
    position.Create(nullptr, positions, &dialog, QRect(8, 40, 304, 24), 1001);
    pvc::CGeoPoint point;
    // In degrees and minutes this is 50 30 north and 1 15 west: half a degree is 30 minutes, a
    // quarter is 15, and the negative longitude lies west.
    point.SetLatLon(50.5, -1.25, pvc::CGeoPoint::Geodetic, pvc::CAngle::Degrees, false);
    position.SetValue(point);

    pvcui::CDateTimeCtrl time;
    time.Create(std::make_shared<pvcui::CDateTimeFormatterDB>(), 1, 2, &dialog, QRect(8, 72, 200, 24), 1002);
    // A fixed date and time, since the current time would make each picture differ from the stored
    // one.
    time.SetValue(pvc::CDateTime::FromLocalDateTime(2023, 2, 28, 13, 5, 0, 0, pvc::CTimeZone::GetDefault(),
                                                    pvc::CDateTime::AutomaticDst));
    for (QWidget* control : std::initializer_list<QWidget*>{&distance, &position, &time})
    {
        control->setFocusPolicy(Qt::NoFocus); // no caret or selection in the picture
        // Moving the cursor without keeping its anchor drops a selection left by setting the
        // value, and brings the start of the text into view.
        static_cast<QPlainTextEdit*>(control)->moveCursor(QTextCursor::Start);
    }
    dialog.show();
    // Lets pending layout and paint events run before the picture is taken.
    QCoreApplication::processEvents();
    return dialog.grab().toImage();
}

// Draws the calendar popup on its own, without a date control or a parent window.
QImage Calendar()
{
    pvcui::CDateTimeCtrlPopup calendar;
    calendar.SetMonth(6, 31, 30, 10, 2023); // October 2023 starts on a Sunday
    calendar.SetSelectedDay(29);
    calendar.Show(1);
    QCoreApplication::processEvents();
    // The picture is copied into an image before the popup is hidden again, so it does not depend
    // on the widget afterwards.
    const QImage image = calendar.grab().toImage();
    calendar.Show(0);
    return image;
}

// Counts the pixels that have exactly the active selection colour. Blended pixels at the edges of
// letters do not match, so the result is a measure of visible selection, not its exact area.
int HighlightPixels(QWidget& control)
{
    // The Active group is named explicitly, so the colour looked for is the same whether or not
    // the control has the focus.
    const QColor highlight = control.palette().color(QPalette::Active, QPalette::Highlight);
    const QImage image = control.grab().toImage().convertToFormat(QImage::Format_RGB32);
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += QColor(image.pixel(x, y)) == highlight;
    return count;
}

// Holds the US locale for the whole of each test, so the texts and their widths do not depend on
// the machine's settings.
class ValueCtrlsFocus : public zvtest::WidgetTest
{
protected:
    pmx::CScopedLocaleProvider locale{pmx::CFixedLocaleProvider::EnglishUS()};
};

// Tabbing through a dialog's three fields: each selects a part as it gets the focus, and only the one
// that has the focus shows its selection.
TEST_F(ValueCtrlsFocus, OnlyTheFocusedFieldShowsItsSelection)
{
    QWidget dialog;
    dialog.resize(320, 104);
    auto distances =
        std::make_shared<pvcui::CDistanceFormatterDB>(std::vector<pvcui::CDistanceFormatterDB::FormatterPtr>{
            std::make_shared<pvcui::CDistanceFmtSigned>(2, 6, pvc::CDistance::NauticalMiles, u'.', 4)});
    pvcui::CDistanceCtrl distance;
    distance.Create(distances, false, &dialog, QRect(8, 8, 200, 24), 1000);
    distance.SetValue(pvc::CDistance(-1.5, pvc::CDistance::NauticalMiles));
    auto positions = std::make_shared<pvcui::CLatLonFormatterDB>(
        std::vector<std::pair<int, pvcui::CLatLonFormatterDB::FormatterPtr>>{
            {0, std::make_shared<pvcui::CLatLonFmtGeodeticDMM_MM>(u'.', u'\'', false)}});
    positions->SetCurrentIndex(0);
    pvcui::CLatLonCtrl position(false, true);
    position.Create(nullptr, positions, &dialog, QRect(8, 40, 304, 24), 1001);
    pvc::CGeoPoint point;
    point.SetLatLon(50.5, -1.25, pvc::CGeoPoint::Geodetic, pvc::CAngle::Degrees, false);
    position.SetValue(point);
    pvcui::CDateTimeCtrl time;
    time.Create(std::make_shared<pvcui::CDateTimeFormatterDB>(), 1, 2, &dialog, QRect(8, 72, 200, 24), 1002);
    time.SetValue(pvc::CDateTime::FromLocalDateTime(2023, 2, 28, 13, 5, 0, 0, pvc::CTimeZone::GetDefault(),
                                                    pvc::CDateTime::AutomaticDst));
    dialog.show();
    dialog.activateWindow();
    // Qt gives keyboard focus to a widget only in the active window, so the focus checks below
    // mean nothing until the dialog has become active.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    distance.setFocus(Qt::TabFocusReason);
    QCoreApplication::processEvents();

    // Listed in the order the controls were created, which is also the order Tab is expected to
    // visit them.
    QWidget* fields[] = {&distance, &position, &time};
    for (int focused = 0; focused < 3; ++focused)
    {
        SCOPED_TRACE(focused);
        // The first round uses the focus set above. Later rounds press Tab in the field that had
        // the focus, so one Tab must leave the whole field.
        if (focused > 0)
            QTest::keyClick(fields[focused - 1], Qt::Key_Tab);
        QCoreApplication::processEvents();
        ASSERT_TRUE(fields[focused]->hasFocus());
        for (int i = 0; i < 3; ++i)
        {
            // Fields already visited must still hold a selection, while those after the focused
            // one need not have one yet. In round 1, field 0 must thus keep its selection and yet
            // show no highlighted pixel, which proves that it is hidden and not lost.
            ASSERT_TRUE(static_cast<QPlainTextEdit*>(fields[i])->textCursor().hasSelection() || i > focused)
                << i;
            // More than 20 pixels are asked for, so a few stray matches do not pass for a visible
            // selection.
            if (i == focused)
                EXPECT_GT(HighlightPixels(*fields[i]), 20) << i;
            else
                EXPECT_EQ(HighlightPixels(*fields[i]), 0) << i;
        }
    }
}

class ValueCtrlsGolden : public zvtest::WidgetTest
{
protected:
    pmx::CScopedLocaleProvider locale{pmx::CFixedLocaleProvider::EnglishUS()};
};

// Takes both pictures in the style the fixture starts with, then both again in the classic one.
TEST_F(ValueCtrlsGolden, ThreeControlsAndTheCalendarInBothStyles)
{
    EXPECT_TRUE(zvtest::MatchesGolden(ThreeControls(),
                                      QStringLiteral("libs/pvcui/widgets/golden/ValueCtrls_fusion.png")));
    EXPECT_TRUE(
        zvtest::MatchesGolden(Calendar(), QStringLiteral("libs/pvcui/widgets/golden/Calendar_fusion.png")));
    // Must stand before the calls below, because the widgets are created inside them. It stays in
    // force to the end of the test.
    zvtest::CScopedStyle classic(QStringLiteral("windows"));
    EXPECT_TRUE(zvtest::MatchesGolden(ThreeControls(),
                                      QStringLiteral("libs/pvcui/widgets/golden/ValueCtrls_windows.png")));
    EXPECT_TRUE(
        zvtest::MatchesGolden(Calendar(), QStringLiteral("libs/pvcui/widgets/golden/Calendar_windows.png")));
}
} // namespace
