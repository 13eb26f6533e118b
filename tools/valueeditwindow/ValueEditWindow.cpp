// The value edit's test window: a one-line latitude control with a value, an empty one, a two-line one,
// a read-only one, and the choice list of the first opened under it. --style NAME picks the style;
// with --screenshot FILE it photographs the whole screen and quits, so a person can look at the result.
#include "mfcx/MultiWordEditTesting.h"
#include "mfcx/widgets/Message.h"
#include "mfcx/widgets/MultiWordEdit.h"
#include "mfcx/widgets/MultiWordEditPopup.h"
#include "pmx/LocaleProvider.h"

#include <QApplication>
#include <QLabel>
#include <QScreen>
#include <QStyleFactory>
#include <QTimer>

using namespace mfcx;

namespace
{
constexpr UINT kHemisphereChosen = 0x8008;

// A latitude edit whose hemisphere part has a choice list. A drop-down request reaches
// PreparePartPopup, which shows the list; the choice comes back as a kHemisphereChosen message,
// and event() writes it into the part.
class CLatitudeCtrl : public CMultiWordEdit
{
public:
    explicit CLatitudeCtrl(bool twoLines) : m_twoLines(twoLines) {}

    void BuildTokens() override { testing::AddLatitudeTokens(*this); }
    // The part at which the second line starts; -1 matches no part, so the control stays on one
    // line.
    int GetLineBreakPart() override { return m_twoLines ? testing::kMinutes : -1; }
    // Each step starts with nothing carried in, and whatever is left in carry afterwards is
    // dropped.
    void StepPartBySpin(int partType, int delta) override
    {
        int carry = 0;
        StepPartWithCarry(carry, partType, delta);
    }
    void PreparePartPopup(int partType) override
    {
        if (partType != testing::kHemisphere)
            return;
        // Selected before the list is shown, so that it opens on the current value. The list's
        // keys and the part's values must be the same numbers, as event() stores the chosen key
        // unchanged.
        m_popup.SelectKey(GetPart(partType));
        m_popup.Show(1);
    }
    bool event(QEvent* event) override
    {
        // The type is tested first because the cast is valid only for a CMessageEvent. Other
        // events, and other messages, go on to the base class.
        if (event->type() == CMessageEvent::EventType() &&
            static_cast<CMessageEvent*>(event)->m_message == kHemisphereChosen)
        {
            SetPart(testing::kHemisphere, int(static_cast<CMessageEvent*>(event)->m_wParam));
            return true;
        }
        return CMultiWordEdit::event(event);
    }
    // Must come before SetLatitude, which fills parts that do not exist until the tokens are
    // built. BuildTokens is virtual, so a base constructor could not reach this class's version;
    // RebuildTokens is called here, on the finished object.
    void Create(QWidget* dialog, const QRect& rectangle, int id)
    {
        CreateEditWindow(dialog, rectangle, id);
        Attach(true, true);
        RebuildTokens();
        m_popup.SetNotify(this, kHemisphereChosen);
        m_popup.SetItems(QStringList{QStringLiteral("N"), QStringLiteral("S")}, 0);
    }
    void SetLatitude(int degrees, int minutes, int hemisphere)
    {
        // Values are matched to parts by position, not by type, so degrees, minutes, hemisphere
        // has to be the order of the tokens. Values beyond the last part are ignored.
        CSetPartsIterator parts(*this, true);
        for (const int value : {degrees, minutes, hemisphere})
            if (parts.Next())
                parts.SetValue(value);
    }

private:
    bool m_twoLines;
    CMultiWordEditPopup m_popup;
};
} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QStringList args = QApplication::arguments();
    const qsizetype styleAt = args.indexOf(QStringLiteral("--style"));
    if (styleAt >= 0 && styleAt + 1 < args.size())
        QApplication::setStyle(QStyleFactory::create(args[styleAt + 1]));
    pmx::CScopedLocaleProvider locale{pmx::CFixedLocaleProvider::EnglishUS()};

    QWidget dialog;
    dialog.setWindowTitle(QStringLiteral("Value edit"));
    dialog.resize(300, 220);
    const char* labels[] = {"Latitude", "Empty", "Two lines", "Read-only"};
    CLatitudeCtrl valid(false), empty(false), twoLines(true), readOnly(false);
    CLatitudeCtrl* controls[] = {&valid, &empty, &twoLines, &readOnly};
    int top = 12;
    // The third control has two lines and is 44 high, the others 24, with gaps of 12: the tops
    // come to 12, 48, 84 and 140. The loop's 4 must match both arrays.
    for (int i = 0; i < 4; ++i)
    {
        auto* label = new QLabel(QString::fromLatin1(labels[i]), &dialog);
        label->setGeometry(12, top + 4, 80, 16);
        const int height = i == 2 ? 44 : 24;
        controls[i]->Create(&dialog, QRect(100, top, 180, height), 1000 + i);
        top += height + 12;
    }
    // The second control is given no value, which is what shows the empty state.
    valid.SetLatitude(45, 30, 0);
    twoLines.SetLatitude(12, 5, 1);
    readOnly.SetLatitude(0, 0, 0);
    readOnly.SetReadOnly(true);
    dialog.move(40, 40);
    dialog.show();
    valid.setFocus(Qt::TabFocusReason);

    const qsizetype at = args.indexOf(QStringLiteral("--screenshot"));
    if (at >= 0 && at + 1 < args.size())
    {
        const QString file = args[at + 1];
        QTimer::singleShot(500,
                           [&valid]
                           {
                               valid.SetPart(testing::kHemisphere, 0);
                               // PreparePartPopup opens a list for the hemisphere alone, so that
                               // part is selected before the button is clicked; with degrees
                               // selected it would return without showing one.
                               valid.SelectPart(valid.FindPartToken(testing::kHemisphere), false, false,
                                                false);
                               valid.GetDropDown()->click();
                           });
        QTimer::singleShot(1500,
                           [file]
                           {
                               QGuiApplication::primaryScreen()->grabWindow(0).save(file);
                               QApplication::quit();
                           });
    }
    return QApplication::exec();
}
