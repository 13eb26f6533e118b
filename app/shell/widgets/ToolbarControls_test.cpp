/*
 * Drives the toolbar's hosted controls as a user and a frame would, and checks what reaches the
 * shared slots, the other copies and the frame. Most widget tests build two toolbars with a copy
 * of one button on each, change the first copy by keystrokes or a hand-sent message, then read the
 * shared value, the second copy and the recorder standing in for the frame. The shared slots
 * outlive a test, so tests that depend on a starting value set it first. Events are pumped before
 * checks that depend on posted edits.
 */
#include "shell/widgets/ToolbarControls.h"

#include "mfcx/widgets/SplitterBar.h"
#include "pmx/ProfilePrivate.h"
#include "pvc/Angle.h"
#include "pvcui/DateTimeFormatter.h"
#include "pvcui/widgets/DateTimeCtrl.h"
#include "pvcui/widgets/DistanceCtrl.h"
#include "pvcui/widgets/DistanceEntryTesting.h"
#include "testing/ScopedProfile.h"
#include "testing/widgets/ScriptedInteraction.h"
#include "testing/widgets/WidgetTest.h"

#include <QLabel>
#include <QLineEdit>
#include <QTextDocument>
#include <QMainWindow>
#include <QTest>
#include <QToolBar>

#include <cmath>
#include <functional>
#include <memory>

using namespace hv;
using namespace Qt::StringLiterals;

namespace
{
// Records the find box's notifications and the entered times.
class CFrameRecorder : public QWidget
{
public:
    // Sorts the private messages by number: an entered time goes to the two time lists, and any
    // other private message counts as a find box notification. Events of other types keep
    // QWidget's handling.
    bool event(QEvent* event) override
    {
        if (event->type() != winx::CMessageEvent::EventType())
            return QWidget::event(event);
        const auto* message = static_cast<winx::CMessageEvent*>(event);
        if (message->m_message == WM_PREDICTION_TIME_ENTERED)
        {
            // The any_cast throws unless the payload holds exactly a pvc::CDateTime, so a time
            // sent in another form cannot pass unnoticed. The two lists grow together: times[i]
            // belongs to atOnce[i].
            times.push_back(std::any_cast<pvc::CDateTime>(message->m_payload));
            atOnce.push_back(message->m_wParam != 0);
        }
        else
            find.push_back(int(message->m_wParam));
        return true;
    }
    // The wParam of each notification in order of arrival: 0 for a changed pattern, 1 for Enter.
    std::vector<int> find;
    std::vector<pvc::CDateTime> times;
    std::vector<bool> atOnce;
};

// A frame with two toolbars, each showing a copy of the id's button.
struct STwoCopies
{
    // Each toolbar takes ownership of the button added to it, so the frame's destruction deletes
    // both and the raw pointers in copies must not be used after that. The window has to be
    // exposed before the tests rely on layout, focus or key input.
    explicit STwoCopies(int id)
    {
        for (QToolBar* bar :
             {frame.addToolBar(QStringLiteral("one")), frame.addToolBar(QStringLiteral("two"))})
            bar->addWidget(copies.emplace_back(CreateHostedButton(id)));
        frame.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&frame));
    }
    // Gives null when the button is of another class. The index is not checked, so it must be 0 or
    // 1.
    template <class T> T* Copy(int i) const { return dynamic_cast<T*>(copies[std::size_t(i)]); }

    QMainWindow frame;
    std::vector<CHostedBtn*> copies;
};

class ToolbarControlsTest : public zvtest::WidgetTest
{
protected:
    // The notify targets and the pattern are process-wide, so they are set afresh for each test:
    // messages go to this test's recorder and the find box starts empty.
    void SetUp() override
    {
        SetFindNotifyTarget(&recorder, WM_FINDBOX_NOTIFY);
        SetPredictionTimeNotifyTarget(&recorder, WM_PREDICTION_TIME_ENTERED);
        SetFindBoxPattern(QString());
    }
    // The targets are cleared while the recorder still exists. It is a member and dies after
    // TearDown, and a target left behind would point at a destroyed widget.
    void TearDown() override
    {
        SetFindNotifyTarget(nullptr, 0);
        SetPredictionTimeNotifyTarget(nullptr, 0);
        zvtest::WidgetTest::TearDown();
    }

    zvtest::CScopedProfile profile;
    CFrameRecorder recorder;
};

// A geodetic position from degrees, north and east positive, as the expected values in these tests
// are given.
pvc::CGeoPoint ToolbarPoint(double latitude, double longitude)
{
    pvc::CGeoPoint point;
    point.SetLatLon(latitude, longitude, pvc::CGeoPoint::Geodetic, pvc::CAngle::Degrees, false);
    return point;
}
} // namespace

// Tries both sides of each class boundary: 100 still belongs to class 2 and 101 to class 1, 120
// still to class 1 and 121 to class 0. The map is built from the class passed in, so the real
// screen plays no part.
TEST(ToolbarButtonMap, SizesFollowTheScreensDpiClass)
{
    struct SCase
    {
        int dpi;
        int screenClass;
        QSize time, centre, radius;
        int findWidth;
    } const cases[] = {
        {96, 2, {310, 24}, {210, 24}, {100, 24}, 200},  {100, 2, {310, 24}, {210, 24}, {100, 24}, 200},
        {101, 1, {350, 28}, {250, 28}, {140, 28}, 240}, {120, 1, {350, 28}, {250, 28}, {140, 28}, 240},
        {121, 0, {410, 40}, {310, 40}, {200, 40}, 300}, {144, 0, {410, 40}, {310, 40}, {200, 40}, 300},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.dpi);
        ASSERT_EQ(ScreenClassForDpi(c.dpi), c.screenClass);
        const std::vector<SButtonMapEntry> map = BuildToolbarButtonMap(c.screenClass);
        ASSERT_EQ(map.back().kind, SButtonMapEntry::end);
        // Takes the first entry with the command id. A missing id yields a default QSize, which is
        // -1 by -1 and so fails the comparison with the table. On the way it checks that the
        // default and minimum widths agree and that the hosted control's id equals the command id.
        const auto size = [&](int id)
        {
            for (const SButtonMapEntry& e : map)
                if (e.commandId == id)
                {
                    EXPECT_EQ(e.GetMinimumWidth(), e.GetWidth());
                    EXPECT_EQ(e.values[0], unsigned(id));
                    return QSize(e.GetWidth(), e.GetHeight());
                }
            return QSize();
        };
        EXPECT_EQ(size(ID_PREDICTION_TIME), c.time);
        EXPECT_EQ(size(ID_GEOFIND_CENTRE), c.centre);
        EXPECT_EQ(size(ID_GEOFIND_RADIUS), c.radius);
        // The height expected here is 100 in every class, unlike the other controls, whose height
        // follows the DPI class.
        EXPECT_EQ(size(ID_FIND_BOX), QSize(c.findWidth, 100));
    }
}

TEST_F(ToolbarControlsTest, OnThisScreenTheTimeControlIs310By24)
{
    // The size below holds for class 2, so the test stops here on a screen of another resolution.
    ASSERT_EQ(GetScreenDpi(), 96);
    // The button has no parent, so the unique_ptr is its sole owner.
    const std::unique_ptr<CHostedBtn> button(CreateHostedButton(ID_PREDICTION_TIME));
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->size(), QSize(310, 24));
    EXPECT_EQ(CreateHostedButton(32791), nullptr); // a check button hosts nothing
}

// The box grows from the table's width until the longest date and time of a year fits whole beside the
// zone label: it once showed "Thursday, 17 December 2026 1".
TEST_F(ToolbarControlsTest, TheTimeBoxShowsTheWholeDateAndTime)
{
    STwoCopies time(ID_PREDICTION_TIME);
    auto* button = time.Copy<CPredTimeBtn>(0);
    pvcui::CDateTimeCtrl* edit = button->GetTimeCtrl();
    ASSERT_NE(edit, nullptr);
    // A lower bound, since the button may have grown beyond the table's 310 to fit its text.
    EXPECT_GE(button->width(), 310);
    ShowPredictionTime(pvc::CDateTime::FromLocalDateTime(
        2026, 9, 23, 23, 58, 0, 0, pvc::CTimeZone::GetDefault(), pvc::CDateTime::AutomaticDst));
    const QString text = edit->toPlainText();
    EXPECT_TRUE(text.startsWith(u"Wednesday, 23 September 2026"_s)) << text.toStdString();
    // The text's width plus two pixels must fit between the document margins, which take space on
    // both sides of the viewport. The margin is a real number and is rounded up, so the space is
    // never overestimated.
    EXPECT_LE(QFontMetrics(edit->font()).horizontalAdvance(text) + 2,
              edit->viewport()->width() - 2 * int(std::ceil(edit->document()->documentMargin())));
    // The buttons and the zone label stand beside the text, not over it.
    EXPECT_LE(edit->geometry().right() + edit->GetButtonsWidth(), button->GetZoneLabel()->geometry().left());
    EXPECT_LE(button->GetZoneLabel()->geometry().right(), button->width());
}

// Twelve additions against a limit of ten push out patterns 1 and 2, leaving pattern 3 as the
// oldest. That also flushes whatever earlier tests left in the shared history. The drop-downs
// match without regard to case: "PATTERN 11" takes the place of "pattern 11", so nothing else is
// dropped and they still hold ten entries, from "PATTERN 11" down to pattern 2.
TEST_F(ToolbarControlsTest, TheEleventhPatternPushesTheOldestOutAndTheNewestTopsEveryCopy)
{
    STwoCopies find(ID_FIND_BOX);
    for (int i = 1; i <= 11; ++i)
        AddToFindHistory(QStringLiteral("pattern %1").arg(i));
    AddToFindHistory(QStringLiteral("PATTERN 11")); // repeats stay in the shared history only
    ASSERT_EQ(GetFindHistory().size(), std::size_t(kFindHistorySize));
    EXPECT_EQ(GetFindHistory().front(), "PATTERN 11");
    EXPECT_EQ(GetFindHistory()[1], "pattern 11");
    EXPECT_EQ(GetFindHistory().back(), "pattern 3");
    for (int i = 0; i < 2; ++i)
    {
        mfcx::CComboBoxHistory* combo = find.Copy<CFindBtn>(i)->GetCombo();
        ASSERT_NE(combo, nullptr);
        EXPECT_EQ(combo->count(), kFindHistorySize);
        EXPECT_EQ(combo->itemText(0), "PATTERN 11");
        EXPECT_EQ(combo->itemText(1), "pattern 10");
    }
    // A copy made later fills its list from the shared history, oldest first.
    STwoCopies later(ID_FIND_BOX);
    EXPECT_EQ(later.Copy<CFindBtn>(0)->GetCombo()->itemText(0), "PATTERN 11");
    // Ten shared entries, two of which differ in case alone, make nine rows. The earlier copies
    // show ten because they still hold pattern 2, which has left the shared history.
    EXPECT_EQ(later.Copy<CFindBtn>(0)->GetCombo()->count(), kFindHistorySize - 1); // the repeat shows once
}

// Five letters must give exactly five notifications with wParam 0. If showing the shared pattern
// in the second copy notified the frame too, there would be more.
TEST_F(ToolbarControlsTest, APatternTypedInOneCopyShowsInAllWithOneNotification)
{
    STwoCopies find(ID_FIND_BOX);
    QLineEdit* edit = find.Copy<CFindBtn>(0)->GetCombo()->lineEdit();
    QTest::keyClicks(edit, QStringLiteral("dover"));
    QCoreApplication::processEvents();
    EXPECT_EQ(GetFindBoxPattern(), "dover");
    EXPECT_EQ(find.Copy<CFindBtn>(1)->GetCombo()->currentText(), "dover");
    EXPECT_EQ(recorder.find, std::vector<int>(5, 0)); // one per keystroke, none from the other copy
    // Emptied so that the next check sees nothing but what Enter sends: a single 1, with no
    // further pattern change.
    recorder.find.clear();
    QTest::keyClick(edit, Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_EQ(recorder.find, std::vector<int>{1});
}

TEST_F(ToolbarControlsTest, ATypedTimeIsSentOnlyWhenItHoldsATime)
{
    STwoCopies time(ID_PREDICTION_TIME);
    CPredTimeBtn* button = time.Copy<CPredTimeBtn>(0);
    ASSERT_NE(button->GetTimeCtrl(), nullptr);
    // The edit message is sent to the button by hand, because setting the value from code does not
    // by itself report an edit to the frame.
    constexpr UINT kEdited = 0x8029;

    button->GetTimeCtrl()->SetValue(pvc::CDateTime()); // every word empty: no time
    mfcx::SendMessage(button, kEdited);
    EXPECT_TRUE(recorder.times.empty());

    const pvc::CDateTime t = pvc::CDateTime::FromLocalDateTime(
        2024, 3, 5, 14, 30, 0, 0, pvc::CTimeZone::GetDefault(), pvc::CDateTime::AutomaticDst);
    button->GetTimeCtrl()->SetValue(t);
    mfcx::SendMessage(button, kEdited);
    // Exactly one message: the empty value sent none, and the ASSERT also guards the index below.
    ASSERT_EQ(recorder.times.size(), 1u);
    EXPECT_NEAR(recorder.times[0].GetValue(), t.GetValue(), 1e-9);
}

// A time typed as the box shows it goes to the frame, Enter applies it at once; the clock does not
// overwrite it meanwhile; Escape puts back the time shown before the typing.
TEST_F(ToolbarControlsTest, ATypedTimeHoldsAgainstTheClockAndEnterAndEscapeEndIt)
{
    // The prediction time belongs to the whole application, so it is remembered here and put back
    // at the end of the test.
    const pvc::CDateTime before = GetPredictionTime();
    STwoCopies time(ID_PREDICTION_TIME);
    pvcui::CDateTimeCtrl* edit = time.Copy<CPredTimeBtn>(0)->GetTimeCtrl();
    ASSERT_NE(edit, nullptr);
    const auto at = [](int day, int hour)
    {
        return pvc::CDateTime::FromLocalDateTime(2025, 9, day, hour, 0, 0, 0, pvc::CTimeZone::GetDefault(),
                                                 pvc::CDateTime::AutomaticDst);
    };
    // Types the value as a user would: the text comes from the control's own formatter, and Ctrl+A
    // makes the first key replace the old content. Returns the text so that the caller can check
    // it stays.
    const auto type = [&](const pvc::CDateTime& value)
    {
        const QString text = pvcui::FormatDateTime(value, *edit->GetFormatter());
        edit->setFocus(Qt::TabFocusReason);
        QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(edit, text);
        QCoreApplication::processEvents(); // the control posts its edits
        return text;
    };
    // Gives the box a known time before typing starts; 06:00 on the 1st differs from every typed
    // time below.
    SetPredictionTime(at(1, 6), nullptr);
    const QString typed = type(at(10, 8));
    // While typing lasts, the change of the application's time must not reach the box, whose text
    // is compared character for character.
    SetPredictionTime(at(1, 7), nullptr); // the clock moves on
    EXPECT_EQ(edit->toPlainText(), typed);
    ASSERT_FALSE(recorder.times.empty());
    EXPECT_NEAR(recorder.times.back().GetValue(), at(10, 8).GetValue(), 1e-9);
    // Typing alone sends the time with wParam 0; Enter below sends the same time again with wParam
    // 1.
    EXPECT_FALSE(recorder.atOnce.back());

    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_NEAR(recorder.times.back().GetValue(), at(10, 8).GetValue(), 1e-9);
    EXPECT_TRUE(recorder.atOnce.back());
    // Plays the frame's part, since the recorder merely stores messages and never applies a time.
    // This also makes the 10th, 08:00 the time that the later Escape has to bring back.
    SetPredictionTime(at(10, 8), nullptr); // the frame applied it
    EXPECT_NEAR(edit->GetValue().GetValue(), at(10, 8).GetValue(), 1e-9);

    type(at(20, 9));
    EXPECT_NEAR(recorder.times.back().GetValue(), at(20, 9).GetValue(), 1e-9);
    // The time of the 20th has already gone to the frame, so Escape must do more than restore the
    // text: it sends the earlier time, the 10th at 08:00, marked to apply at once.
    QTest::keyClick(edit, Qt::Key_Escape);
    EXPECT_NEAR(edit->GetValue().GetValue(), at(10, 8).GetValue(), 1e-9);
    EXPECT_NEAR(recorder.times.back().GetValue(), at(10, 8).GetValue(), 1e-9);
    EXPECT_TRUE(recorder.atOnce.back());
    // Not typing any more: the application's time shows again.
    SetPredictionTime(at(2, 5), nullptr);
    EXPECT_NEAR(edit->GetValue().GetValue(), at(2, 5).GetValue(), 1e-9);
    SetPredictionTime(before, nullptr);
}

// One call must update both boxes and the shared slot, which is read separately at the end.
TEST_F(ToolbarControlsTest, AShownTimeReachesEveryCopy)
{
    STwoCopies time(ID_PREDICTION_TIME);
    const pvc::CDateTime t = pvc::CDateTime::FromLocalDateTime(
        2025, 7, 1, 6, 0, 0, 0, pvc::CTimeZone::GetDefault(), pvc::CDateTime::AutomaticDst);
    ShowPredictionTime(t);
    for (int i = 0; i < 2; ++i)
        EXPECT_NEAR(time.Copy<CPredTimeBtn>(i)->GetTimeCtrl()->GetValue().GetValue(), t.GetValue(), 1e-9)
            << i;
    EXPECT_NEAR(GetShownPredictionTime().GetValue(), t.GetValue(), 1e-9);
}

// The box measures its widest text while it is made; from its first paint it shows the time the other
// copies show (at start-up the time predictions are made for), not what it measured, and sends nothing.
TEST_F(ToolbarControlsTest, ANewBoxShowsTheSharedTimeFromTheStart)
{
    const pvc::CDateTime t = pvc::CDateTime::FromLocalDateTime(
        2025, 7, 1, 6, 0, 0, 0, pvc::CTimeZone::GetDefault(), pvc::CDateTime::AutomaticDst);
    SetPredictionTime(t, nullptr);
    ShowPredictionTime(t);
    STwoCopies time(ID_PREDICTION_TIME);
    for (int i = 0; i < 2; ++i)
    {
        ASSERT_NE(time.Copy<CPredTimeBtn>(i)->GetTimeCtrl(), nullptr);
        EXPECT_EQ(time.Copy<CPredTimeBtn>(i)->GetTimeCtrl()->toPlainText(), u"Tuesday, 1 July 2025 06:00"_s)
            << i;
    }
    // Making the two boxes must leave the shared slot as it was, although each measures other
    // texts meanwhile.
    EXPECT_NEAR(GetShownPredictionTime().GetValue(), t.GetValue(), 1e-9);
    // Delivers anything posted during construction, so that a late notification would be caught by
    // the next check.
    QCoreApplication::processEvents();
    EXPECT_TRUE(recorder.times.empty());
}

// Words typed over the box that never made a time (a year of five digits is refused, the hours are never
// typed) do not stay: Escape, or the focus leaving, puts back the time shown, and nothing is sent.
TEST_F(ToolbarControlsTest, WordsThatNeverMadeATimeGiveWayToTheShownTime)
{
    zvtest::CScriptedInteraction interaction;
    const pvc::CDateTime t = pvc::CDateTime::FromLocalDateTime(
        2025, 7, 1, 6, 0, 0, 0, pvc::CTimeZone::GetDefault(), pvc::CDateTime::AutomaticDst);
    ShowPredictionTime(t);
    STwoCopies time(ID_PREDICTION_TIME);
    pvcui::CDateTimeCtrl* edit = time.Copy<CPredTimeBtn>(0)->GetTimeCtrl();
    ASSERT_NE(edit, nullptr);
    // The two ways of leaving the box. The focus event is sent directly, so it is handled before
    // the call returns and can live on the stack, and the outcome does not depend on another
    // widget taking the focus.
    const std::function<void()> ends[] = {[&] { QTest::keyClick(edit, Qt::Key_Escape); },
                                          [&]
                                          {
                                              QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
                                              QCoreApplication::sendEvent(edit, &out);
                                          }};
    for (const auto& end : ends)
    {
        edit->setFocus(Qt::TabFocusReason);
        QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(edit, u"Friday, 31 December 99999"_s);
        QCoreApplication::processEvents();
        // Makes sure the typed words really left the control without a time; otherwise the
        // restoring below would prove nothing.
        ASSERT_TRUE(edit->GetValue().IsUninitialised());
        end();
        EXPECT_EQ(edit->toPlainText(), u"Tuesday, 1 July 2025 06:00"_s);
    }
    // One message box for each of the two rounds.
    EXPECT_EQ(interaction.boxes.size(), 2);
    QCoreApplication::processEvents();
    EXPECT_TRUE(recorder.times.empty());
}

// A radius must be above zero and at most kMaxGeoFindRadiusMetres. 6000 nautical miles are 6000 ×
// 1852 = 11,112,000 metres, which is over the 10,000,000 allowed. A refused value clears the valid
// flag but leaves the stored radius at 24, and a usable 5 sets the flag again and reaches the
// second copy.
TEST_F(ToolbarControlsTest, AnUnusableRadiusDisablesTheFindUntilAUsableOneReplacesIt)
{
    SetGeoFindRadius(GetDefaultGeoFindRadius());
    STwoCopies radius(ID_GEOFIND_RADIUS);
    pvcui::CDistanceCtrl* ctrl = radius.Copy<CDistanceBtn>(0)->GetCtrl();
    ASSERT_NE(ctrl, nullptr);
    constexpr UINT kChanged = 0x8001;
    for (const double nm : {-1.0, 0.0, 6000.0})
    {
        SCOPED_TRACE(nm);
        ctrl->SetValue(pvc::CDistance(nm, pvc::CDistance::NauticalMiles));
        mfcx::SendMessage(radius.copies[0], kChanged);
        EXPECT_FALSE(IsGeoFindRadiusValid());
        EXPECT_NEAR(GetGeoFindRadius().GetValue(pvc::CDistance::NauticalMiles), 24,
                    1e-9); // the last valid one
    }
    ctrl->SetValue(pvc::CDistance(5, pvc::CDistance::NauticalMiles));
    mfcx::SendMessage(radius.copies[0], kChanged);
    EXPECT_TRUE(IsGeoFindRadiusValid());
    EXPECT_NEAR(radius.Copy<CDistanceBtn>(1)->GetCtrl()->GetValue().GetValue(pvc::CDistance::NauticalMiles),
                5, 1e-9);
}

// Hostile entries in the find radius are refused with a message or taken whole; the find keeps a
// usable radius, which every copy shows, and the control takes a good value afterwards.
TEST_F(ToolbarControlsTest, HostileRadiusEntriesAreRefusedAndTheFindKeepsAUsableRadius)
{
    zvtest::CScriptedInteraction interaction;
    SetGeoFindRadius(GetDefaultGeoFindRadius());
    STwoCopies radius(ID_GEOFIND_RADIUS);
    pvcui::CDistanceCtrl* ctrl = radius.Copy<CDistanceBtn>(0)->GetCtrl();
    ASSERT_NE(ctrl, nullptr);
    zvtest::ExpectHostileEntriesRefused(*ctrl, interaction, u"12.5"_s, u"12.5 nM"_s);
    // The control's edits may still be queued; they must arrive before the shared radius and the
    // second copy are compared.
    QCoreApplication::processEvents();
    EXPECT_TRUE(IsGeoFindRadiusValid());
    EXPECT_NEAR(GetGeoFindRadius().GetValue(pvc::CDistance::NauticalMiles), 12.5, 1e-9);
    EXPECT_NEAR(radius.Copy<CDistanceBtn>(1)->GetCtrl()->GetValue().GetValue(pvc::CDistance::NauticalMiles),
                12.5, 1e-9);
}

// Each row is the stored record, split at the commas, with the values expected after loading. The
// radius is stored in metres: 9260 / 1852 = 5 nautical miles. The centre and the radius fail
// separately: a latitude of 95 costs the position alone, because its tokens are still consumed and
// the radius is read in step. With "yes" as the flag the reading falls out of step, so the radius
// takes its default of 24 as well.
TEST_F(ToolbarControlsTest, StoredGeographicFindFallsBackToTheDefaultsPartByPart)
{
    struct SCase
    {
        const char* stored;
        double latitude, longitude, radiusNm;
    } const cases[] = {
        {"", 52, 4, 24},
        {"0,0", 52, 4, 24},
        {"1,50.5,-1.25,1,9260", 50.5, -1.25, 5},
        {"1,50.5,-1.25", 50.5, -1.25, 24}, // truncated before the radius
        {"1,50.5", 52, 4, 24},             // truncated inside the position
        {"1,95,4,1,9260", 52, 4, 5},       // latitude out of range
        {"yes,50,4,1,9260", 52, 4, 24},    // a flag of the wrong type: the rest is out of step
        {"1,north,4,1,9260", 52, 4, 5},    // a latitude of the wrong type
        {"1,50.5,-1.25,1,-5", 50.5, -1.25, 24},
        {"1,50.5,-1.25,1,NAN", 50.5, -1.25, 24},
        {"1,50.5,-1.25,1,1e30", 50.5, -1.25, 24},
        {"1,50.5,-1.25,2,9260", 50.5, -1.25, 24},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.stored);
        {
            // The inner block ends the writing record before LoadGeographicFind reads the same
            // entry.
            pmx::CProfilePrivate record(QStringLiteral("Startup"));
            record.SetEntry(QStringLiteral("Geographic Find"));
            for (const QString& token : QString::fromLatin1(c.stored).split(u','))
                record.WriteToken(token);
        }
        // Overwrites both slots with default-constructed values, so that a result left by the
        // previous case cannot pass for a loaded one.
        SetGeoFindCentre(pvc::CGeoPoint());
        SetGeoFindRadius(pvc::CDistance());
        LoadGeographicFind();
        ASSERT_TRUE(IsGeoFindCentreValid());
        ASSERT_TRUE(IsGeoFindRadiusValid());
        pvc::CGeoPoint centre = GetGeoFindCentre();
        EXPECT_NEAR(centre.GetLatitude(pvc::CGeoPoint::Geodetic, pvc::CAngle::Degrees), c.latitude, 1e-9);
        EXPECT_NEAR(centre.GetLongitude(pvc::CAngle::Degrees), c.longitude, 1e-9);
        EXPECT_NEAR(GetGeoFindRadius().GetValue(pvc::CDistance::NauticalMiles), c.radiusNm, 1e-9);
    }
}

// The stored values differ from the defaults, and the defaults are put in the slots between
// storing and loading, so the final values can come from the profile alone. A southern latitude
// checks that the sign survives.
TEST_F(ToolbarControlsTest, GeographicFindReadsBackWhatItStored)
{
    SetGeoFindCentre(ToolbarPoint(-33.5, 151.25));
    SetGeoFindRadius(pvc::CDistance(7.5, pvc::CDistance::NauticalMiles));
    StoreGeographicFind();
    SetGeoFindCentre(GetDefaultGeoFindCentre());
    SetGeoFindRadius(GetDefaultGeoFindRadius());
    LoadGeographicFind();
    pvc::CGeoPoint centre = GetGeoFindCentre();
    EXPECT_NEAR(centre.GetLatitude(pvc::CGeoPoint::Geodetic, pvc::CAngle::Degrees), -33.5, 1e-9);
    EXPECT_NEAR(centre.GetLongitude(pvc::CAngle::Degrees), 151.25, 1e-9);
    EXPECT_NEAR(GetGeoFindRadius().GetValue(pvc::CDistance::NauticalMiles), 7.5, 1e-9);
}
