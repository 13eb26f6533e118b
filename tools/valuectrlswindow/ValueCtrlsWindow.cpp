// A window with the date-time, distance and position (with its datum word and label) controls, filled,
// near the bottom of the screen, and the date-time control's calendar opened from the top one: above it,
// for want of room below, clear of the other fields. --style NAME picks the style; with
// --screenshot FILE it photographs the whole screen and quits, so a person can look at the result.

#include "pmx/LocaleProvider.h"
#include "pvc/Angle.h"
#include "pvcui/widgets/DateTimeCtrl.h"
#include "pvcui/widgets/DistanceCtrl.h"
#include "pvcui/widgets/LatLonCtrl.h"
#include "winx/MessageEvent.h"

#include <QApplication>
#include <QLabel>
#include <QScreen>
#include <QStyleFactory>
#include <QTimer>

// The controls below are local objects declared after the dialog, so they are destroyed before it.
// A local widget still parented to the dialog when that dies would be deleted a second time.
int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QStringList args = QApplication::arguments();
    const qsizetype styleAt = args.indexOf(QStringLiteral("--style"));
    // An absent option gives -1 and an option in last place has no value after it; both skip the
    // call.
    if (styleAt >= 0 && styleAt + 1 < args.size())
        QApplication::setStyle(QStyleFactory::create(args[styleAt + 1]));
    // Named, so that it lives until main returns; an unnamed temporary would end with this
    // statement, before any control is built.
    pmx::CScopedLocaleProvider locale{pmx::CFixedLocaleProvider::EnglishUS()};

    QWidget dialog;
    dialog.setWindowTitle(QStringLiteral("Value controls"));
    dialog.resize(420, 140);
    // Takes the same top as the control it names: a label 16 high, set 4 lower, is centred beside
    // a control 24 high. The dialog owns the labels and deletes them.
    const auto label = [&dialog](const char* text, int top)
    {
        auto* item = new QLabel(QString::fromLatin1(text), &dialog);
        item->setGeometry(12, top + 4, 80, 16);
    };

    auto distances =
        std::make_shared<pvcui::CDistanceFormatterDB>(std::vector<pvcui::CDistanceFormatterDB::FormatterPtr>{
            std::make_shared<pvcui::CDistanceFmtSigned>(2, 6, pvc::CDistance::NauticalMiles, u'.', 4),
            std::make_shared<pvcui::CDistanceFmtSigned>(2, 6, pvc::CDistance::Metres, u'.', 4)});
    // The unit set here is that of the first of the two formatters, and the value below is given
    // in it too, negative so that the sign shows.
    distances->unit = pvc::CDistance::NauticalMiles;
    label("Distance", 48);
    pvcui::CDistanceCtrl distance;
    distance.Create(distances, false, &dialog, QRect(100, 48, 200, 24), 1000);
    distance.SetValue(pvc::CDistance(-1.5, pvc::CDistance::NauticalMiles));

    auto positions = std::make_shared<pvcui::CLatLonFormatterDB>(
        std::vector<std::pair<int, pvcui::CLatLonFormatterDB::FormatterPtr>>{
            {0, std::make_shared<pvcui::CLatLonFmtGeodeticDMM_MM>(u'.', u'\'', false)}});
    positions->SetCurrentIndex(0);
    label("Position", 84);
    // Made before the position control because Create takes it. Its top of 112 leaves 4 pixels
    // under that control, which ends at 84 + 24 = 108.
    auto* datumLabel = new QLabel(&dialog);
    datumLabel->setGeometry(100, 112, 300, 16);
    pvcui::CLatLonCtrl position(false, true);
    position.Create(datumLabel, positions, &dialog, QRect(100, 84, 300, 24), 1001);
    pvc::CGeoPoint point;
    point.SetLatLon(50.5, -1.25, pvc::CGeoPoint::Geodetic, pvc::CAngle::Degrees, false);
    position.SetValue(point);

    label("Time", 12);
    pvcui::CDateTimeCtrl time;
    time.Create(std::make_shared<pvcui::CDateTimeFormatterDB>(), 1, 2, &dialog, QRect(100, 12, 200, 24),
                1002);
    // In a zone such as Britain's, 01:30 comes twice on this date, as clocks went back from 02:00
    // to 01:00, so the conversion has to pick one of the two.
    time.SetValue(pvc::CDateTime::FromLocalDateTime(2023, 10, 29, 1, 30, 0, 0, pvc::CTimeZone::GetDefault(),
                                                    pvc::CDateTime::AutomaticDst));
    // The dialog runs from about 180 to a little past 320, so it is near the bottom only on a low
    // screen.
    dialog.move(40, 180);
    dialog.show();
    time.setFocus(Qt::TabFocusReason);

    const qsizetype at = args.indexOf(QStringLiteral("--screenshot"));
    if (at >= 0 && at + 1 < args.size())
    {
        const QString file = args[at + 1];
        // The timers fire only once exec() runs; the wait lets the window be shown and painted
        // first.
        QTimer::singleShot(500,
                           [&time]
                           {
                               // The drop-down message names no part, so the day has to be the
                               // selected part before it is sent.
                               time.SelectPart(time.FindPartToken(pvcui::CDateTimeFormatter::DayPart), false,
                                               false, false);
                               winx::SendMessage(&time, mfcx::CMultiWordEdit::kDropDownMessage, 0);
                           });
        // The file name is captured by value: the variable is gone by the time the timer fires.
        QTimer::singleShot(1500,
                           [file]
                           {
                               QGuiApplication::primaryScreen()->grabWindow(0).save(file);
                               QApplication::quit();
                           });
    }
    return QApplication::exec();
}
