#pragma once
// The controls that four toolbar buttons host: the find box, the prediction time, and the centre and the
// radius of the geographic find. A button id may show on several toolbars at once, so each control keeps
// its value in one process-wide slot per id; the copy that changes it informs the others, which show the
// shared value without notifying anyone. The frame reads the values and is notified through private
// messages. Control sizes come from a table by the screen's DPI class. User-interface thread only.

#include "doc/Interests.h"
#include "mfcx/widgets/Message.h"
#include "otx/WndBtnBase.h"
#include "pvc/DateTime.h"
#include "pvc/Distance.h"
#include "pvc/GeoPoint.h"

#include <QString>

#include <deque>
#include <vector>

class QLabel;

namespace mfcx
{
class CComboBoxHistory;
}
namespace pmx
{
class CProfileString;
}
namespace pvcui
{
class CDateTimeCtrl;
class CDistanceCtrl;
class CLatLonCtrl;
} // namespace pvcui

namespace hv
{
// Button (and control) ids.
inline constexpr int ID_FIND_BOX = 1127;
inline constexpr int ID_PREDICTION_TIME = 1400;
inline constexpr int ID_PREDICTION_ZONE = 1401;
inline constexpr int ID_GEOFIND_RADIUS = 1402;
inline constexpr int ID_GEOFIND_CENTRE = 1403;

// Messages to the frame: the find box (wParam 0 pattern changed, 1 Enter) and a typed prediction time (the
// time as the payload, by value; wParam 1 when the user confirmed it with Enter, or took it back with
// Escape, so it applies at once).
inline constexpr UINT WM_FINDBOX_NOTIFY = 0x80B5;
inline constexpr UINT WM_PREDICTION_TIME_ENTERED = 0x80B6;

// How a copy is told of a change: another copy changed the shared value, or a pattern joined the history.
inline constexpr int kInformValueChanged = 258;
inline constexpr int kInformHistoryAdded = 259;

inline constexpr int kFindHistorySize = 10;

// The DPI class: 0 above 120 dots per inch, 2 at 100 or less, 1 between.
int ScreenClassForDpi(int dotsPerInch);
// The screen's vertical logical resolution and its class, measured once (the application must exist).
int GetScreenDpi();
int GetScreenClass();

// One entry of the toolbar button map: the button's kind, command id, style bits and five values; for a
// hosted control: the control id, 0, the width in both 16-bit halves (default and minimum), the height, 0.
struct SButtonMapEntry
{
    enum EKind
    {
        end,
        findBox,
        predictionTime,
        geoFindCentre,
        geoFindRadius,
        checkButton,
        twoPartButton,
    };
    EKind kind = end;
    int commandId = 0;
    unsigned style = 0;
    unsigned values[5] = {};

    int GetWidth() const { return int(values[2] & 0xFFFF); }
    int GetMinimumWidth() const { return int(values[2] >> 16); }
    int GetHeight() const { return int(values[3]); }
};
// The map for a screen class, ending with an entry of zeros.
std::vector<SButtonMapEntry> BuildToolbarButtonMap(int screenClass);
// The map of this screen, built on first use (after the application object exists).
const std::vector<SButtonMapEntry>& GetToolbarButtonMap();
// The map's entry for the command; null when it has none.
const SButtonMapEntry* FindButtonMapEntry(int commandId);

// The base of the hosted buttons: the copies of one id know each other.
class CHostedBtn : public otx::CWndBtnBase
{
public:
    explicit CHostedBtn(int id, QWidget* parent = nullptr);
    ~CHostedBtn() override;
    int GetId() const { return m_id; }

    // Another copy changed the shared state.
    virtual void OnInform(int code) = 0;
    // Calls OnInform on every other live copy of the id.
    static void InformCopies(int id, int code, const CHostedBtn* sender);
    // The live copies of an id, in creation order.
    static std::vector<CHostedBtn*> GetCopies(int id);

protected:
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    // Lays the controls out over the control rectangle.
    virtual void PlaceControls() {}

    mfcx::CMessageTable m_messages;

private:
    int m_id;
};

// Makes the hosted button for a command of the map, sized by the map's entry; null for other ids.
CHostedBtn* CreateHostedButton(int commandId, QWidget* parent = nullptr);

// ---- Find box
class CFindBtn : public CHostedBtn
{
public:
    explicit CFindBtn(QWidget* parent = nullptr);
    bool CreateControls() override;
    void OnInform(int code) override;
    mfcx::CComboBoxHistory* GetCombo() const { return m_combo; }

protected:
    void PlaceControls() override;

private:
    void OnPatternChosen(const QString& pattern);
    mfcx::CComboBoxHistory* m_combo = nullptr;
};

void SetFindNotifyTarget(QObject* target, UINT message);
QString GetFindBoxPattern();
// Sets the shared pattern and shows it in every copy, notifying nobody.
void SetFindBoxPattern(const QString& pattern);
// The shared history, newest first; it keeps repeated patterns, at most kFindHistorySize.
const std::deque<QString>& GetFindHistory();
// Adds the pattern at the front (dropping the oldest beyond the limit) and to every copy's drop-down.
void AddToFindHistory(const QString& pattern);

// ---- Prediction time
class CPredTimeBtn : public CHostedBtn
{
public:
    explicit CPredTimeBtn(QWidget* parent = nullptr);
    ~CPredTimeBtn() override;
    bool CreateControls() override;
    void OnInform(int code) override;

    pvcui::CDateTimeCtrl* GetTimeCtrl() const { return m_time; }
    QLabel* GetZoneLabel() const { return m_label; }

protected:
    void PlaceControls() override;
    // Enter confirms the typed time, Escape puts back the time shown before the typing began.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    class CPredictionTimeListener : public CInterest_PredictionTime
    {
    public:
        explicit CPredictionTimeListener(CPredTimeBtn* owner) : m_owner(owner) {}
        void OnChanged(void*) override { m_owner->OnPredictionTimeChanged(); }

    private:
        CPredTimeBtn* m_owner;
    };
    class CTimeZoneListener : public CInterest_TimeZone
    {
    public:
        explicit CTimeZoneListener(CPredTimeBtn* owner) : m_owner(owner) {}
        void OnChanged(void*) override { m_owner->RefreshForZone(); }

    private:
        CPredTimeBtn* m_owner;
    };

    void OnPredictionTimeChanged();
    void RefreshForZone();
    void OnTimeEdited();
    void OnEnter();
    void OnEscape();
    void EndTyping();
    void SendTime(const pvc::CDateTime& time, bool atOnce);
    void SetLabel();

    pvcui::CDateTimeCtrl* m_time = nullptr;
    QLabel* m_label = nullptr;
    CPredictionTimeListener m_predictionTime{this};
    CTimeZoneListener m_timeZone{this};
    bool m_registered = false;
    // The user is typing a time: the clock does not overwrite it. The time shown before, and whether a
    // time typed since went to the frame.
    bool m_typing = false;
    pvc::CDateTime m_beforeTyping;
    bool m_sentWhileTyping = false;
};

void SetPredictionTimeNotifyTarget(QObject* target, UINT message);
// Stores the time shown by every copy and shows it there.
void ShowPredictionTime(const pvc::CDateTime& time);
// The time the copies show; uninitialised before anything was shown.
pvc::CDateTime GetShownPredictionTime();

// ---- Geographic find: centre and radius
class CGeoPosBtn : public CHostedBtn
{
public:
    explicit CGeoPosBtn(QWidget* parent = nullptr);
    bool CreateControls() override;
    void OnInform(int code) override;
    pvcui::CLatLonCtrl* GetCtrl() const { return m_ctrl; }

protected:
    void PlaceControls() override;

private:
    void OnEdited();
    pvcui::CLatLonCtrl* m_ctrl = nullptr;
};

class CDistanceBtn : public CHostedBtn
{
public:
    explicit CDistanceBtn(QWidget* parent = nullptr);
    bool CreateControls() override;
    void OnInform(int code) override;
    pvcui::CDistanceCtrl* GetCtrl() const { return m_ctrl; }

protected:
    void PlaceControls() override;

private:
    void OnEdited();
    pvcui::CDistanceCtrl* m_ctrl = nullptr;
};

pvc::CGeoPoint GetGeoFindCentre();
bool IsGeoFindCentreValid();
pvc::CDistance GetGeoFindRadius();
bool IsGeoFindRadiusValid();
// Sets the shared value (valid) and shows it in every copy.
void SetGeoFindCentre(const pvc::CGeoPoint& centre);
void SetGeoFindRadius(const pvc::CDistance& radius);
// The defaults when nothing usable is stored: 52° N 4° E, 24 nautical miles.
pvc::CGeoPoint GetDefaultGeoFindCentre();
pvc::CDistance GetDefaultGeoFindRadius();
// The largest radius the find takes: a quarter of the Earth's circumference.
inline constexpr double kMaxGeoFindRadiusMetres = 10'000'000.0;

// The record's parts: the valid flag (0/1) then, when valid, the value. Loading takes a flag of 1 with a
// usable value; anything else (0, a truncated record, a value out of range, a token of the wrong type)
// gives the default. Every copy is informed.
void SerializeGeoFindCentre(pmx::CProfileString& record, bool store);
void SerializeGeoFindRadius(pmx::CProfileString& record, bool store);
// "Startup", "Geographic Find": the centre, then the radius.
void LoadGeographicFind();
void StoreGeographicFind();
} // namespace hv
