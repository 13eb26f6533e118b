/*
 * Builds the toolbar's hosted input boxes (find text, prediction time, and centre and radius of
 * the geographic find) and keeps what they show. The values live in one process-wide SSharedState,
 * so several copies of a button on different toolbars agree and a button made later starts with
 * the current values. An edit in one copy is checked, stored in the shared state and passed to the
 * other copies through InformCopies; edits of the time go to a target object instead, which
 * answers through ShowPredictionTime or a change of the prediction time. Sizes come from a table
 * chosen once by screen resolution. The geographic find is also loaded from and stored to the
 * profile.
 */
#include "shell/widgets/ToolbarControls.h"

#include "core/ApplicationValueFormats.h"
#include "core/FormatterDBs.h"
#include "mfcx/widgets/SplitterBar.h"
#include "pmx/ProfilePrivate.h"
#include "pvc/Angle.h"
#include "pvc/TimeZone.h"
#include "pvcui/widgets/DateTimeCtrl.h"
#include "pvcui/widgets/DistanceCtrl.h"
#include "pvcui/widgets/LatLonCtrl.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPlainTextEdit>
#include <QScreen>
#include <QTextDocument>

#include <algorithm>
#include <cmath>

namespace hv
{
namespace
{
// Messages of the hosted controls to their button.
constexpr UINT kTimeEditedMessage = 0x8029;
constexpr UINT kValueChangedMessage = 0x8001;
// The centre and radius boxes handle this message like a change of value, since either can alter
// whether the shared value counts as valid.
constexpr UINT kValidityChangedMessage = 0x8002;

constexpr unsigned kHostedStyle = 0x30000000;
// The zone label takes the rightmost pixels of the prediction-time button.
constexpr int kZoneLabelSpace = 80;
// Two pixels less than the space reserved, which leaves a gap between the time box and the label.
constexpr int kZoneLabelWidth = 78;

// Holds the values apart from the buttons, so they exist before the first button is made and after
// the last one is gone. Writers store here first and inform the copies afterwards, because
// OnInform reads the new value from here.
struct SSharedState
{
    QString pattern;
    // The newest pattern is at the front.
    std::deque<QString> history;
    // A QPointer becomes null when its object is destroyed, so a target that has gone away is not
    // called.
    QPointer<QObject> findTarget;
    UINT findMessage = 0;

    pvc::CDateTime shownTime;
    // Tells a time that was really shown from the initial one. Until it is set, RefreshForZone
    // falls back on the prediction time.
    bool shownTimeSet = false;
    QPointer<QObject> timeTarget;
    UINT timeMessage = 0;

    pvc::CGeoPoint centre = GetDefaultGeoFindCentre();
    // False after a refused edit, while the centre itself keeps the last accepted position. The
    // radius and its flag work the same way.
    bool centreValid = true;
    pvc::CDistance radius = GetDefaultGeoFindRadius();
    bool radiusValid = true;
};

SSharedState& Shared()
{
    // Made on first use, when the default centre and radius are also computed.
    static SSharedState state;
    return state;
}

std::vector<CHostedBtn*>& Buttons()
{
    // Each hosted button from its constructor to its destructor, of whatever id, in order of
    // creation.
    static std::vector<CHostedBtn*> buttons;
    return buttons;
}

// The application's registries, or made once from the defaults when no application object exists.
const SFormatterDBs& FormatterDBs()
{
    // Asked anew at each call, so the defaults serve only while there is no application object.
    if (SValueFormats* formats = GetApplicationValueFormats())
        return formats->registries;
    static const SFormatterDBs defaults = CreateFormatterDBs();
    return defaults;
}

// The width of the widest text the control shows in a year (every month, every weekday), in its font.
// Leaves the control showing the last of them.
int WidestDateTimeText(pvcui::CDateTimeCtrl& control)
{
    // Days 22 to 28 exist in every month and are seven in a row, so each month is tried with each
    // weekday: 12 x 7 = 84 texts. The time 23:58 has two digits in both hours and minutes.
    const QFontMetrics metrics(control.font());
    int widest = 0;
    for (int month = 1; month <= 12; ++month)
        for (int day = 22; day <= 28; ++day)
        {
            control.SetValue(pvc::CDateTime::FromLocalDateTime(2026, month, day, 23, 58, 0, 0,
                                                               pvc::CTimeZone::GetDefault(),
                                                               pvc::CDateTime::AutomaticDst));
            widest = std::max(widest, metrics.horizontalAdvance(control.toPlainText()));
        }
    return widest;
}

// Refuses NaN, infinity, zero and negative lengths; the upper limit itself is still accepted.
// Edits, setters and the profile reader share this one test.
bool IsUsableRadius(const pvc::CDistance& radius)
{
    const double metres = radius.GetValue(pvc::CDistance::Metres);
    return std::isfinite(metres) && metres > 0 && metres <= kMaxGeoFindRadiusMetres;
}
} // namespace

// The class is an index into the size table, where finer screens come first: 144 dpi gives 0, 120
// gives 1 and 96 gives 2.
int ScreenClassForDpi(int dotsPerInch)
{
    if (dotsPerInch > 120)
        return 0;
    if (dotsPerInch <= 100)
        return 2;
    return 1;
}

int GetScreenDpi()
{
    // Read once and kept, so the table and the buttons stay consistent for the whole run. Without
    // a primary screen 96 is assumed, which gives class 2.
    static const int dpi = []
    {
        const QScreen* screen = QGuiApplication::primaryScreen();
        return screen ? int(std::lround(screen->logicalDotsPerInchY())) : 96;
    }();
    return dpi;
}

int GetScreenClass()
{
    return ScreenClassForDpi(GetScreenDpi());
}

std::vector<SButtonMapEntry> BuildToolbarButtonMap(int screenClass)
{
    // The class indexes arrays of three, so any value outside 0 to 2 is brought to the nearest
    // end.
    const int c = std::clamp(screenClass, 0, 2);
    const auto hosted =
        [c](SButtonMapEntry::EKind kind, int id, const int(&widths)[3], const int(&heights)[3])
    {
        // The width goes into both the low and the high 16 bits of one number: 200 becomes 200 +
        // 200 x 65536 = 13107400.
        const auto width = unsigned(widths[c]);
        return SButtonMapEntry{
            kind, id, kHostedStyle, {unsigned(id), 0, width | (width << 16), unsigned(heights[c]), 0}};
    };
    // Each hosted line lists three widths and then three heights, for classes 0, 1 and 2. The
    // prediction time is thus 410 x 40 in class 0 and 310 x 24 in class 2.
    return {
        hosted(SButtonMapEntry::findBox, ID_FIND_BOX, {300, 240, 200}, {100, 100, 100}),
        hosted(SButtonMapEntry::predictionTime, ID_PREDICTION_TIME, {410, 350, 310}, {40, 28, 24}),
        hosted(SButtonMapEntry::geoFindCentre, ID_GEOFIND_CENTRE, {310, 250, 210}, {40, 28, 24}),
        hosted(SButtonMapEntry::geoFindRadius, ID_GEOFIND_RADIUS, {200, 140, 100}, {40, 28, 24}),
        SButtonMapEntry{SButtonMapEntry::checkButton, 32791, 2, {}},
        SButtonMapEntry{SButtonMapEntry::twoPartButton, 32911, 0, {32943, 32962, 0, 0, 0}},
        SButtonMapEntry{SButtonMapEntry::twoPartButton, 32913, 0, {32943, 32961, 0, 0, 0}},
        SButtonMapEntry{SButtonMapEntry::twoPartButton, 32965, 0, {32943, 32964, 0, 0, 0}},
        SButtonMapEntry{},
    };
}

const std::vector<SButtonMapEntry>& GetToolbarButtonMap()
{
    // Built on the first call and never changed, so pointers handed out by FindButtonMapEntry stay
    // good until the program ends.
    static const std::vector<SButtonMapEntry> map = BuildToolbarButtonMap(GetScreenClass());
    return map;
}

// Returns null for an id without an entry. Entries of kind "end" are passed over, so their id
// cannot match.
const SButtonMapEntry* FindButtonMapEntry(int commandId)
{
    for (const SButtonMapEntry& entry : GetToolbarButtonMap())
        if (entry.kind != SButtonMapEntry::end && entry.commandId == commandId)
            return &entry;
    return nullptr;
}

// ---- CHostedBtn

CHostedBtn::CHostedBtn(int id, QWidget* parent) : otx::CWndBtnBase(parent), m_id(id)
{
    // From here on InformCopies reaches the button, although its controls may not exist yet. That
    // is why the OnInform methods test for their control first.
    Buttons().push_back(this);
}

CHostedBtn::~CHostedBtn()
{
    // Taken off the list so that later calls of InformCopies do not use a destroyed button.
    std::erase(Buttons(), this);
}

// The sender is left out because it already shows the value, and rewriting its text would disturb
// the typing. A null sender informs every copy.
void CHostedBtn::InformCopies(int id, int code, const CHostedBtn* sender)
{
    for (CHostedBtn* button : GetCopies(id))
        if (button != sender)
            button->OnInform(code);
}

std::vector<CHostedBtn*> CHostedBtn::GetCopies(int id)
{
    // A list of its own, so callers do not walk the registry itself while a button's reaction
    // might add to it.
    std::vector<CHostedBtn*> copies;
    for (CHostedBtn* button : Buttons())
        if (button->m_id == id)
            copies.push_back(button);
    return copies;
}

bool CHostedBtn::event(QEvent* event)
{
    // Messages of the hosted control arrive as events at the button. Those with a handler in
    // m_messages end here, the others take the usual way.
    if (m_messages.Dispatch(event))
        return true;
    return otx::CWndBtnBase::event(event);
}

void CHostedBtn::resizeEvent(QResizeEvent* event)
{
    otx::CWndBtnBase::resizeEvent(event);
    // A resize can come before the controls are made; CreateControls gives them their place then.
    if (HasCreatedControls())
        PlaceControls();
}

// Makes the button and gives it the table's size; its inner control comes later, through
// CreateControls. Returns null for an unknown id and for table entries that are not hosted boxes,
// such as check and two-part buttons.
CHostedBtn* CreateHostedButton(int commandId, QWidget* parent)
{
    const SButtonMapEntry* entry = FindButtonMapEntry(commandId);
    if (!entry)
        return nullptr;
    CHostedBtn* button = nullptr;
    int height = entry->GetHeight();
    switch (entry->kind)
    {
    case SButtonMapEntry::findBox:
        button = new CFindBtn(parent);
        // The find box's height is its drop-down's; the button itself is as high as its neighbours.
        if (const SButtonMapEntry* time = FindButtonMapEntry(ID_PREDICTION_TIME))
            height = time->GetHeight();
        break;
    case SButtonMapEntry::predictionTime:
        button = new CPredTimeBtn(parent);
        break;
    case SButtonMapEntry::geoFindCentre:
        button = new CGeoPosBtn(parent);
        break;
    case SButtonMapEntry::geoFindRadius:
        button = new CDistanceBtn(parent);
        break;
    default:
        return nullptr;
    }
    button->setMinimumSize(entry->GetMinimumWidth(), height);
    button->resize(entry->GetWidth(), height);
    // The size is fixed against the toolbar's layout, but CPredTimeBtn may still widen itself once
    // it knows its font.
    button->setFixedSize(entry->GetWidth(), height);
    return button;
}

// ---- Find box

CFindBtn::CFindBtn(QWidget* parent) : CHostedBtn(ID_FIND_BOX, parent) {}

bool CFindBtn::CreateControls()
{
    m_combo = new mfcx::CComboBoxHistory(this, ID_FIND_BOX, true);
    m_combo->SetMaxCount(kFindHistorySize);
    m_combo->SetNotify(Shared().findTarget, Shared().findMessage);
    m_combo->setFont(GetControlFont());
    const std::deque<QString>& history = Shared().history;
    // The history is replayed from its oldest entry to its newest, the order in which the entries
    // were first added.
    for (auto it = history.rbegin(); it != history.rend(); ++it)
        m_combo->AddToHistory(*it);
    m_combo->setEditText(Shared().pattern);
    // textEdited and activated come only from the user's actions. Text set by OnInform therefore
    // does not return here and start another round between the copies.
    QObject::connect(m_combo->lineEdit(), &QLineEdit::textEdited, m_combo,
                     [this](const QString& text) { OnPatternChosen(text); });
    QObject::connect(m_combo, &QComboBox::activated, m_combo,
                     [this](int index) { OnPatternChosen(m_combo->itemText(index)); });
    AddToolTip(m_combo, ID_FIND_BOX);
    PlaceControls();
    m_combo->show();
    return true;
}

void CFindBtn::PlaceControls()
{
    if (m_combo)
        m_combo->setGeometry(GetControlRect());
}

void CFindBtn::OnPatternChosen(const QString& pattern)
{
    // Stored before the copies are informed, as they read it from the shared state.
    Shared().pattern = pattern;
    InformCopies(ID_FIND_BOX, kInformValueChanged, this);
}

void CFindBtn::OnInform(int code)
{
    // Without a combo there is nothing to update: CreateControls will take the pattern and history
    // as they are then.
    if (!m_combo)
        return;
    // A copy that already shows the pattern is left alone, which keeps its caret and selection.
    if (code == kInformValueChanged && m_combo->currentText() != Shared().pattern)
        m_combo->setEditText(Shared().pattern);
    else if (code == kInformHistoryAdded && !Shared().history.empty())
        m_combo->SetTextKeepSelection(Shared().history.front());
}

void SetFindNotifyTarget(QObject* target, UINT message)
{
    // Kept for find boxes made later, which take it in CreateControls; those that already have
    // their combo are told below.
    Shared().findTarget = target;
    Shared().findMessage = message;
    for (CHostedBtn* button : CHostedBtn::GetCopies(ID_FIND_BOX))
        if (auto* find = dynamic_cast<CFindBtn*>(button); find && find->GetCombo())
            find->GetCombo()->SetNotify(target, message);
}

QString GetFindBoxPattern()
{
    return Shared().pattern;
}

void SetFindBoxPattern(const QString& pattern)
{
    Shared().pattern = pattern;
    CHostedBtn::InformCopies(ID_FIND_BOX, kInformValueChanged, nullptr);
}

const std::deque<QString>& GetFindHistory()
{
    return Shared().history;
}

void AddToFindHistory(const QString& pattern)
{
    std::deque<QString>& history = Shared().history;
    // Duplicates are not merged, so a pattern added twice takes two places. Beyond
    // kFindHistorySize the oldest entries drop off the back.
    history.push_front(pattern);
    while (history.size() > std::size_t(kFindHistorySize))
        history.pop_back();
    CHostedBtn::InformCopies(ID_FIND_BOX, kInformHistoryAdded, nullptr);
}

// ---- Prediction time

CPredTimeBtn::CPredTimeBtn(QWidget* parent) : CHostedBtn(ID_PREDICTION_TIME, parent)
{
    m_messages.OnMessage(kTimeEditedMessage,
                         [this](const mfcx::CMessageEvent&) -> mfcx::LRESULT
                         {
                             OnTimeEdited();
                             return 0;
                         });
}

CPredTimeBtn::~CPredTimeBtn()
{
    // The listeners are members of the button, so they must leave the monitors before it is
    // destroyed. The flag is set only once CreateControls has added them.
    if (m_registered)
    {
        CInterest_PredictionTime::GetMonitor().RemoveListener(&m_predictionTime);
        CInterest_TimeZone::GetMonitor().RemoveListener(&m_timeZone);
    }
}

bool CPredTimeBtn::CreateControls()
{
    const QRect rect = GetControlRect();
    m_time = new pvcui::CDateTimeCtrl;
    if (!m_time->Create(GetApplicationDateTimes(), 2, 2, this, rect.adjusted(0, 0, -kZoneLabelSpace, 0),
                        ID_PREDICTION_TIME))
    {
        // The pointer goes back to null so that the other methods, which test it, treat the button
        // as having no control.
        delete m_time;
        m_time = nullptr;
        return false;
    }
    m_time->setFont(GetControlFont());
    // The table's width cuts the time off in most fonts: the button grows to the widest date and time of a
    // year, with room for the caret.
    const int room = m_time->viewport()->width() - 2 * int(std::ceil(m_time->document()->documentMargin()));
    if (const int grow = WidestDateTimeText(*m_time) + 2 - room; grow > 0)
        setFixedWidth(width() + grow);
    m_time->SetNotifyMessages(kTimeEditedMessage, 0, this);
    m_label = new QLabel(this);
    m_label->setObjectName(QString::number(ID_PREDICTION_ZONE));
    m_label->setFont(GetControlFont());
    m_label->setWordWrap(false);
    PlaceControls();
    m_label->show();

    CInterest_PredictionTime::GetMonitor().AddListener(&m_predictionTime);
    CInterest_TimeZone::GetMonitor().AddListener(&m_timeZone);
    // Tells the destructor that both listeners have to be removed.
    m_registered = true;

    // The measuring left a time of its own in the box: from its first paint the box shows the time the other
    // copies show, or the one predictions are made for.
    m_time->SetValue(pvc::CDateTime());
    // The box has just been emptied, so this takes the shared time if there is one, or else the
    // prediction time. It also sets the range, the label and the shared time.
    RefreshForZone();
    AddToolTip(m_time, ID_PREDICTION_TIME);
    AddToolTip(m_label, ID_PREDICTION_ZONE);
    return true;
}

void CPredTimeBtn::PlaceControls()
{
    // In a rectangle 310 wide starting at 0, the time box covers 0 to 229 and the label starts at
    // 309 + 1 - 78 = 232. QRect's right() is the last pixel inside, hence the + 1.
    const QRect rect = GetControlRect();
    if (m_time)
        m_time->MoveWindowWithButtons(rect.adjusted(0, 0, -kZoneLabelSpace, 0));
    if (m_label)
        m_label->setGeometry(rect.right() + 1 - kZoneLabelWidth, rect.top(), kZoneLabelWidth, rect.height());
}

void CPredTimeBtn::OnTimeEdited()
{
    // The first edit opens a spell of typing and notes the time shown until then, which Escape
    // brings back. Later edits must not overwrite that note.
    if (!m_typing)
    {
        m_typing = true;
        m_beforeTyping = Shared().shownTime;
        m_sentWhileTyping = false;
    }
    const pvc::CDateTime value = m_time->GetValue();
    // Half-typed text holds no time: the frame keeps the last valid one rather than predicting for none.
    if (value.IsUninitialised())
        return;
    SendTime(value, false);
}

// Does nothing without a target or with message 0. The first parameter is 1 for a time confirmed
// by Enter or restored by Escape, and 0 for one sent in the middle of typing.
void CPredTimeBtn::SendTime(const pvc::CDateTime& time, bool atOnce)
{
    if (!Shared().timeTarget || Shared().timeMessage == 0)
        return;
    // Noted only when a time really goes out, so that Escape knows whether the target has
    // something to take back. Enter and Escape end the typing before they send and so do not set
    // it.
    if (m_typing)
        m_sentWhileTyping = true;
    mfcx::SendMessage(Shared().timeTarget, Shared().timeMessage, atOnce ? 1 : 0, 0, time);
}

bool CPredTimeBtn::eventFilter(QObject* watched, QEvent* event)
{
    if (m_time && watched == m_time)
    {
        if (event->type() == QEvent::KeyPress)
        {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter)
            {
                // The key is consumed even when the text is refused or nothing was typed, so the
                // text control does not treat it as a line break.
                OnEnter();
                return true;
            }
            // Escape is taken only when there is something to undo; otherwise it goes on to the
            // base class.
            if (key == Qt::Key_Escape && (m_typing || m_time->GetValue() != Shared().shownTime))
            {
                OnEscape();
                return true;
            }
        }
        else if (event->type() == QEvent::FocusOut)
        {
            // Not for the control's own pop-ups, nor for a message box of its checks.
            const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
            // In those two cases the focus is expected to return, so the typing and the time noted
            // for Escape are kept.
            if (reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason)
                EndTyping();
        }
    }
    return CHostedBtn::eventFilter(watched, event);
}

void CPredTimeBtn::OnEnter()
{
    if (!m_typing)
        return;
    // The checks say what is wrong with the text, and the typing goes on.
    if (!m_time->ValidateAll())
        return;
    const pvc::CDateTime value = m_time->GetValue();
    if (value.IsUninitialised())
        return;
    // The typing ends before the time is sent, because OnPredictionTimeChanged ignores changes for
    // as long as it lasts.
    m_typing = false;
    SendTime(value, true);
}

void CPredTimeBtn::OnEscape()
{
    // Words that never made a time started no typing: they give way to the time shown.
    const bool sent = m_typing && m_sentWhileTyping;
    // With 10:00 shown and 11:00 typed and sent, Escape puts 10:00 back in the box and sends it
    // again. If no time went out, only the box changes.
    const pvc::CDateTime back = m_typing ? m_beforeTyping : Shared().shownTime;
    m_typing = false;
    m_time->SetValue(back);
    SetLabel();
    if (sent)
        SendTime(back, true);
}

// Nothing is sent here: a valid time already went out with its last edit, and its text stays in
// the box.
void CPredTimeBtn::EndTyping()
{
    m_typing = false;
    // Text that holds no time is not left behind, whether or not it ever made one: the box shows the time
    // that applies.
    if (m_time->GetValue().IsUninitialised())
    {
        m_time->SetValue(Shared().shownTime);
        SetLabel();
    }
}

void CPredTimeBtn::OnPredictionTimeChanged()
{
    // The clock moving on does not overwrite a time being typed.
    if (!m_time || m_typing)
        return;
    m_time->SetValue(GetPredictionTime());
    // Read back from the box rather than taken from the prediction time, so that later comparisons
    // of the box with the shared time match exactly.
    Shared().shownTime = m_time->GetValue();
    Shared().shownTimeSet = true;
    SetLabel();
}

void CPredTimeBtn::RefreshForZone()
{
    if (!m_time)
        return;
    // Taken before the format is refreshed, so that the same time can be written again in the new
    // format and zone.
    pvc::CDateTime value = m_time->GetValue();
    if (value.IsUninitialised())
        value = Shared().shownTimeSet ? Shared().shownTime : GetPredictionTime();
    m_time->RefreshFormat();
    // The box takes the times predictions are made for, which follow its zone.
    const pvc::CSupportedYears range = GetPredictionTimeRange();
    // The range is set before the value, and the value is clamped to it, so the box is not given a
    // time it would not accept.
    m_time->SetValueRange(range.GetFirst(), range.GetLast());
    m_time->SetValue(range.Clamp(value));
    SetLabel();
    // The clamped time becomes the shared one, so the shared state agrees with the box.
    Shared().shownTime = m_time->GetValue();
    Shared().shownTimeSet = true;
}

void CPredTimeBtn::SetLabel()
{
    if (!m_label)
        return;
    // The system zone's name is asked for the time in the box, as it may differ between summer and
    // winter. The label must therefore be set again after each change of the value.
    const QString zone =
        GetTimeZoneMode() == 1 ? GetSystemTimeZoneName(m_time->GetValue()) : GetUtcTimeZoneName();
    m_label->setText(QLatin1Char(' ') + zone);
}

void CPredTimeBtn::OnInform(int code)
{
    // The copy that already shows the time (the one being typed into) keeps its text as it is; another
    // time (a step button's) ends the typing.
    if (code == kInformValueChanged && m_time && m_time->GetValue() != Shared().shownTime)
    {
        m_typing = false;
        m_time->SetValue(Shared().shownTime);
        SetLabel();
    }
}

void SetPredictionTimeNotifyTarget(QObject* target, UINT message)
{
    Shared().timeTarget = target;
    Shared().timeMessage = message;
}

// Shows a time without sending it to the notify target, so the target can call this in answer to
// an edit. With no button present the time is kept for the next one made.
void ShowPredictionTime(const pvc::CDateTime& time)
{
    Shared().shownTime = time;
    Shared().shownTimeSet = true;
    CHostedBtn::InformCopies(ID_PREDICTION_TIME, kInformValueChanged, nullptr);
}

// Gives an uninitialised time as long as none has been shown.
pvc::CDateTime GetShownPredictionTime()
{
    return Shared().shownTimeSet ? Shared().shownTime : pvc::CDateTime();
}

// ---- Geographic find

CGeoPosBtn::CGeoPosBtn(QWidget* parent) : CHostedBtn(ID_GEOFIND_CENTRE, parent)
{
    for (const UINT message : {kValueChangedMessage, kValidityChangedMessage})
        m_messages.OnMessage(message,
                             [this](const mfcx::CMessageEvent&) -> mfcx::LRESULT
                             {
                                 OnEdited();
                                 return 0;
                             });
}

bool CGeoPosBtn::CreateControls()
{
    m_ctrl = new pvcui::CLatLonCtrl(true, false);
    if (!m_ctrl->Create(nullptr, FormatterDBs().toolbarLatLons, this, GetControlRect(), ID_GEOFIND_CENTRE))
    {
        // As with the time box, a null pointer marks a button whose control could not be made.
        delete m_ctrl;
        m_ctrl = nullptr;
        return false;
    }
    m_ctrl->setFont(GetControlFont());
    m_ctrl->SetValue(Shared().centre);
    m_ctrl->SetNotifyMessages(kValueChangedMessage, kValidityChangedMessage, this);
    AddToolTip(m_ctrl, ID_GEOFIND_CENTRE);
    return true;
}

void CGeoPosBtn::PlaceControls()
{
    if (m_ctrl)
        m_ctrl->MoveWindowWithButtons(GetControlRect());
}

void CGeoPosBtn::OnEdited()
{
    // Text that gives no position becomes a default point. If that is not valid, only the flag
    // changes: the shared centre and the other copies keep the last accepted position.
    const pvc::CGeoPoint value = m_ctrl->IsValueValid() ? m_ctrl->GetValue() : pvc::CGeoPoint();
    Shared().centreValid = value.IsValid();
    if (!Shared().centreValid)
        return;
    Shared().centre = value;
    InformCopies(ID_GEOFIND_CENTRE, kInformValueChanged, this);
}

void CGeoPosBtn::OnInform(int code)
{
    // The sender is left out by InformCopies, so the box being typed into is not reformatted under
    // the user's hands.
    if (code == kInformValueChanged && m_ctrl)
        m_ctrl->SetValue(Shared().centre);
}

CDistanceBtn::CDistanceBtn(QWidget* parent) : CHostedBtn(ID_GEOFIND_RADIUS, parent)
{
    for (const UINT message : {kValueChangedMessage, kValidityChangedMessage})
        m_messages.OnMessage(message,
                             [this](const mfcx::CMessageEvent&) -> mfcx::LRESULT
                             {
                                 OnEdited();
                                 return 0;
                             });
}

bool CDistanceBtn::CreateControls()
{
    m_ctrl = new pvcui::CDistanceCtrl;
    if (!m_ctrl->Create(FormatterDBs().distances, false, this, GetControlRect(), ID_GEOFIND_RADIUS))
    {
        delete m_ctrl;
        m_ctrl = nullptr;
        return false;
    }
    m_ctrl->setFont(GetControlFont());
    m_ctrl->SetValue(Shared().radius);
    m_ctrl->SetNotifyMessages(kValueChangedMessage, kValidityChangedMessage, this);
    AddToolTip(m_ctrl, ID_GEOFIND_RADIUS);
    return true;
}

void CDistanceBtn::PlaceControls()
{
    if (m_ctrl)
        m_ctrl->MoveWindowWithButtons(GetControlRect());
}

void CDistanceBtn::OnEdited()
{
    const pvc::CDistance value = m_ctrl->IsValueValid() ? m_ctrl->GetValue() : pvc::CDistance();
    // A radius of nothing, or past a quarter of the globe, is refused like unreadable text.
    Shared().radiusValid = IsUsableRadius(value);
    // The last accepted radius stays in the shared state, and the other copies go on showing it.
    if (!Shared().radiusValid)
        return;
    Shared().radius = value;
    InformCopies(ID_GEOFIND_RADIUS, kInformValueChanged, this);
}

void CDistanceBtn::OnInform(int code)
{
    if (code == kInformValueChanged && m_ctrl)
        m_ctrl->SetValue(Shared().radius);
}

// After a refused edit this is still the previous centre, so callers have to ask
// IsGeoFindCentreValid as well.
pvc::CGeoPoint GetGeoFindCentre()
{
    return Shared().centre;
}

bool IsGeoFindCentreValid()
{
    return Shared().centreValid;
}

pvc::CDistance GetGeoFindRadius()
{
    return Shared().radius;
}

bool IsGeoFindRadiusValid()
{
    return Shared().radiusValid;
}

void SetGeoFindCentre(const pvc::CGeoPoint& centre)
{
    // Unlike an edit, this stores the point even when it is not valid. The flag follows it, and
    // all copies are informed.
    Shared().centre = centre;
    Shared().centreValid = centre.IsValid();
    CHostedBtn::InformCopies(ID_GEOFIND_CENTRE, kInformValueChanged, nullptr);
}

void SetGeoFindRadius(const pvc::CDistance& radius)
{
    Shared().radius = radius;
    // The same test as for typed text, so a radius set from code cannot count as valid where a
    // typed one would be refused.
    Shared().radiusValid = IsUsableRadius(radius);
    CHostedBtn::InformCopies(ID_GEOFIND_RADIUS, kInformValueChanged, nullptr);
}

pvc::CGeoPoint GetDefaultGeoFindCentre()
{
    pvc::CGeoPoint centre;
    centre.SetLatLon(52, 4, pvc::CGeoPoint::Geodetic, pvc::CAngle::Degrees, false);
    return centre;
}

pvc::CDistance GetDefaultGeoFindRadius()
{
    // 24 nautical miles are 44448 metres.
    return pvc::CDistance(24, pvc::CDistance::NauticalMiles);
}

// The record holds a flag and, only when that is 1, the position. An invalid centre is stored as a
// lone 0, so the next load gives the default centre.
void SerializeGeoFindCentre(pmx::CProfileString& record, bool store)
{
    if (store)
    {
        record.WriteInt(Shared().centreValid ? 1 : 0);
        if (Shared().centreValid)
            record << Shared().centre;
        return;
    }
    // Read here rather than by the point's reader, which takes a missing longitude as 0.
    pvc::CGeoPoint centre;
    // A missing flag reads as -1 and counts like 0. No coordinates may be read then, because the
    // next field already belongs to the radius.
    if (record.ReadInt(-1) == 1)
    {
        // A missing or unreadable number becomes NaN, which fails both range tests below and leads
        // to the default centre.
        const double latitude = record.ReadDouble(std::nan(""));
        const double longitude = record.ReadDouble(std::nan(""));
        if (std::abs(latitude) <= 90 && std::abs(longitude) <= 180)
            centre.SetLatLon(latitude, longitude, pvc::CGeoPoint::Geodetic, pvc::CAngle::Degrees, false);
    }
    SetGeoFindCentre(centre.IsValid() ? centre : GetDefaultGeoFindCentre());
}

void SerializeGeoFindRadius(pmx::CProfileString& record, bool store)
{
    if (store)
    {
        record.WriteInt(Shared().radiusValid ? 1 : 0);
        if (Shared().radiusValid)
            record << Shared().radius;
        return;
    }
    // Starts as NaN, which IsUsableRadius refuses, so a missing flag, a 0 or a bad number all end
    // in the default radius.
    pvc::CDistance radius(std::nan(""), pvc::CDistance::Metres);
    if (record.ReadInt(-1) == 1)
        radius = pvc::CDistance(record.ReadDouble(std::nan("")), pvc::CDistance::Metres);
    SetGeoFindRadius(IsUsableRadius(radius) ? radius : GetDefaultGeoFindRadius());
}

// One entry holds both values one after the other, so the centre must be read before the radius,
// in the order StoreGeographicFind writes them. An empty entry gives both defaults.
void LoadGeographicFind()
{
    pmx::CProfilePrivate record(QStringLiteral("Startup"));
    record.SetEntry(QStringLiteral("Geographic Find"));
    SerializeGeoFindCentre(record, false);
    SerializeGeoFindRadius(record, false);
}

// The order and the entry's name must match LoadGeographicFind, since the fields carry no names of
// their own.
void StoreGeographicFind()
{
    pmx::CProfilePrivate record(QStringLiteral("Startup"));
    record.SetEntry(QStringLiteral("Geographic Find"));
    SerializeGeoFindCentre(record, true);
    SerializeGeoFindRadius(record, true);
}
} // namespace hv
