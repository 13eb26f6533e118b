#pragma once
// The panel across the top of a station's sheet: the station's position, the prediction time in the
// shown zone (for a port with the height at that moment), the zone's name and, while times are shown in
// the station's own zone time, a combo that shifts that zone time by up to two and a half hours for
// daylight saving. A port's panel also links to the reference port of a secondary port, or says that
// the port's predictions are of secondary quality. Enter or Escape in the panel closes the sheet.

#include "core/AccessValueFormats.h"
#include "doc/Interests.h"
#include "mfcx/widgets/HyperLinkCtrl.h"
#include "mfcx/widgets/XDialog.h"
#include "pmx/DisplayPalette.h"

#include <QComboBox>
#include <QLabel>
#include <QPointer>
#include <QString>

#include <array>
#include <memory>

namespace hv
{
class CFeature_Point;
class CPredictor;
class CPredictorPort;

// Panel templates by station kind, and their controls.
inline constexpr int IDD_FEATURE_HEADER = 144;
inline constexpr int IDD_SECONDARY_PORT_HEADER = 4048;
inline constexpr int IDD_STREAM_HEADER = 4050;
inline constexpr int IDC_HEADER_POSITION = 1031;
inline constexpr int IDC_HEADER_DATE_TIME = 1033;
inline constexpr int IDC_HEADER_ZONE = 1034;
inline constexpr int IDC_HEADER_LINK = 1035;
inline constexpr int IDC_HEADER_OFFSET = 1086;
inline constexpr int IDC_HEADER_OFFSET_LABEL = 1087;

// 4048 for a secondary port (kind 3), 4050 for a stream (kind 5), 144 for any other kind.
int GetHeaderTemplateId(int kind);
// Registers the three panel templates unless the application gave the ids its own.
void RegisterHeaderTemplates();

// The daylight-saving shifts the combo offers, in its order.
struct SMinuteOffset
{
    const char16_t* text;
    int minutes;
};
inline constexpr std::array<SMinuteOffset, 6> kMinuteOffsets{{{u"0.0 Hours", 0},
                                                              {u"0.5 Hours", 30},
                                                              {u"1.0 Hours", 60},
                                                              {u"1.5 Hours", 90},
                                                              {u"2.0 Hours", 120},
                                                              {u"2.5 Hours", 150}}};
// The index of the offset nearest to the minutes; the first of equally near ones.
int NearestMinuteOffset(int minutes);

class CFeatureHeaderDlg : public mfcx::CXDialog, public CInterest_PredictionTime, public CInterest_TimeZone
{
public:
    // The predictor is not owned; the window is made by Create.
    explicit CFeatureHeaderDlg(CPredictor* predictor);
    ~CFeatureHeaderDlg() override;

    // Makes the panel's controls from the template as a child of the parent (the sheet). Without a
    // parent the panel becomes the child of the sheet that takes it in. False when there is no such
    // template.
    bool Create(int templateId, QWidget* parent);

    // Refills the panel from the predictor, the prediction time and the zone.
    virtual void Refresh();
    // Appended to the date-time text; empty here.
    virtual QString GetExtraText();

    // Both the prediction time and the zone refill the panel: at once while it shows, else when it is
    // next shown (a closed sheet's panel may outlive its predictor until the event loop deletes it).
    void OnChanged(void* hint) override;
    void RequestRefresh();

    // Enter and Escape: the whole sheet closes.
    void OnOK();
    void OnCancel();
    void accept() override { OnOK(); }
    void reject() override { OnCancel(); }

    // The combo's choice: the predictor's zone time moves by its minutes, and with it every time
    // shown in the sheet.
    void OnSelchangeMinuteOffset();

    CPredictor* GetPredictor() const { return m_predictor; }
    // The sheet given to Create, or the one the panel is a child of.
    QWidget* GetParentSheet() const;
    const QString& GetDateTimeText() const { return m_dateTimeText; }
    const QString& GetPositionText() const { return m_positionText; }
    const QString& GetZoneText() const { return m_zoneText; }
    int GetOffsetSelection() const { return m_offsetSelection; }
    QComboBox* GetOffsetCombo() const { return m_offsetCombo; }
    QLabel* GetOffsetLabel() const { return m_offsetLabel; }

protected:
    bool OnInitDialog() override;
    void OnDestroy() override;
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    // The application's time-zone mode; a test may show the station's zone time through it.
    virtual int GetDisplayMode() const { return GetTimeZoneMode(); }
    // The texts into the controls.
    void UpdateControls();

private:
    void LeaveInterests();

    QPointer<QLabel> m_offsetLabel;
    QPointer<QComboBox> m_offsetCombo;
    QString m_dateTimeText;
    QString m_positionText;
    QString m_zoneText;
    int m_offsetSelection = 0;
    QPointer<QWidget> m_parentSheet;
    CPredictor* m_predictor;
    bool m_joined = false;
    bool m_stale = false;
};

// A link to a station's reference port: a click opens (or brings forward) the reference port's sheet.
// Its colour follows the display palette.
class CFeaturePointHyperLink : public mfcx::CHyperLinkCtrl,
                               public pmx::CInterestObserver<pmx::CInterestSubject_DisplayPaletteInterface>
{
public:
    // The owner is the window the reference port's sheet is placed beside.
    explicit CFeaturePointHyperLink(QWidget* owner);
    ~CFeaturePointHyperLink() override;

    // Takes the place of the parent's item with the id (its position, size and font); only then the
    // feature is kept and the text shown. False when the parent has no such item.
    bool Attach(int id, QWidget* parent, const CFeature_Point* feature, const QString& text);
    bool IsAttached() const { return m_attached; }
    const CFeature_Point* GetFeature() const { return m_feature; }

    // Opens the reference port's sheet; false (not followed) when the station has none.
    bool OnClick(const QString& text);
    void OnInterestChanged(void* hint) override;

private:
    const CFeature_Point* m_feature = nullptr;
    QPointer<QWidget> m_owner;
    bool m_attached = false;
};

class CPortHeaderDlg : public CFeatureHeaderDlg, public pmx::CSubscriber<CAccess_ValueFormats_Publisher>
{
public:
    CPortHeaderDlg(CPredictorPort* predictor, QWidget* owner);
    ~CPortHeaderDlg() override;

    // The reference-port link or the secondary-quality text, then the common panel.
    void Refresh() override;
    // "  " + the height above the datum at the prediction time; empty when the height is not available.
    QString GetExtraText() override;
    // Units changed: the height is shown in the new unit.
    void OnPublished(CAccess_ValueFormats_Publisher& publisher) override;

    CFeaturePointHyperLink& GetLink() { return m_link; }

protected:
    bool OnInitDialog() override;
    void OnDestroy() override;

private:
    void LeavePublisher();

    CPredictorPort* m_port;
    std::shared_ptr<CAccess_ValueFormats_Publisher> m_formats;
    CFeaturePointHyperLink m_link;
};

// The header maker the station page library installs: a port's panel from its kind's template; none
// for a stream yet.
std::unique_ptr<QWidget> MakeStationHeader(CPredictor& predictor, QWidget* owner);
} // namespace hv
