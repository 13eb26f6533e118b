#pragma once
// The page on which the user enters a port's local clearance data: the shallowest depth of the approach
// and the lowest overhead obstruction with its reference level. Apply stores them for the port; with the
// vessel's data they give the range of safe heights of tide, which the page shows and hands to the
// port's predictor for the other displays.

#include "doc/PredictorPage.h"
#include "pvc/Distance.h"

#include <QString>

#include <memory>

class QLabel;
class QRadioButton;

namespace mfcx
{
class CBitmapWnd;
class CHyperLinkCtrl;
class CXPropSheet;
} // namespace mfcx

namespace pvcui
{
class CDistanceCtrl;
}

namespace hv
{
class CPredictor;
class CPredictorPort;

class CPortPageClearance : public CPredictorPage
{
public:
    static constexpr int kTitleId = 1133;
    static constexpr int kObstructionId = 1077;
    static constexpr int kAboveHatId = 1010;
    static constexpr int kAboveHighWaterId = 1011;
    static constexpr int kHatId = 1082;
    static constexpr int kHatDatumId = 1282;
    static constexpr int kHighWaterId = 1083;
    static constexpr int kHighWaterDatumId = 1253;
    static constexpr int kDepthId = 1076;
    static constexpr int kDepthDatumId = 1249;
    static constexpr int kRangeId = 1100;
    static constexpr int kVesselId = 1078;
    static constexpr int kHintId = 1141;
    static constexpr int kPictureId = 1142;
    static constexpr int kFooterId = 1214;
    // Sent by the distance controls when edited.
    static constexpr unsigned kHeightsChangedMessage = 0x8064;

    CPortPageClearance(CPredictor* predictor, mfcx::CXPropSheet* sheet);
    ~CPortPageClearance() override;

    mfcx::CXPropSheet* GetOwnerSheet() const { return m_sheet; }

    void OnInitPage() override;
    void RefreshFromModel() override;
    // Apply: stores the values for the port, computes the range and refreshes the sheet. False, the page
    // left modified and the old range kept, when the store cannot be saved.
    bool StoreToModel() override;
    int GetPageIconId() const override { return 237; }
    virtual void OnHeightsChanged();

    // Computes the safe range in the station's own datum and hands it to the predictor.
    void UpdateSafeHeights();
    // The obstruction's reference level is known: the predictor gives HAT, or the edit of the chosen
    // reference holds a value other than 0.
    bool IsDatumKnown() const;
    // The same for a value of the chosen reference's edit.
    bool IsDatumKnown(const pvc::CDistance& entered) const;

    // "MHHW or MHWS", or "MHWS" for tide type 1, "MHHW" for type 2.
    static QString GetLevelName(int tideType);
    // The text of control 1100 for the range (in the shown datum) and the data state.
    static QString GetRangeText(bool hasData, bool datumKnown, const QString& lower, const QString& upper,
                                bool separated);

    bool HasData() const { return m_hasData; }
    int GetMode() const { return m_mode; }
    const pvc::CDistance& GetLowerSafe() const { return m_lowerSafe; }
    const pvc::CDistance& GetUpperSafe() const { return m_upperSafe; }
    pvcui::CDistanceCtrl* GetDepthCtrl() const { return m_depthCtrl; }
    pvcui::CDistanceCtrl* GetObstructionCtrl() const { return m_obstructionCtrl; }
    pvcui::CDistanceCtrl* GetHatCtrl() const { return m_hatCtrl; }
    pvcui::CDistanceCtrl* GetHighWaterCtrl() const { return m_highWaterCtrl; }
    QRadioButton* GetAboveHatRadio() const { return m_aboveHat; }
    QRadioButton* GetAboveHighWaterRadio() const { return m_aboveHighWater; }
    mfcx::CHyperLinkCtrl* GetVesselLink() const { return m_vesselLink; }
    mfcx::CBitmapWnd* GetPicture() const { return m_picture; }
    QLabel* GetHint() const { return m_hint; }
    QLabel* GetRangeLabel() const { return m_range; }
    QLabel* GetFooter() const { return m_footer; }
    // The picture's resource for the mode.
    QString GetPictureResource() const;

protected:
    void DoDataExchange(mfcx::CDataExchange& dx) override;
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    class CVesselListener;
    CPredictorPort* Port() const;
    // The obstruction group's refresh: levels the predictor gives replace the entered ones and lock
    // their edits; the second radio's caption and width follow the level's name.
    void RefreshBridge();
    // The vessel data changed.
    void OnVesselChanged();
    void ShowPictureOrHint();

    mfcx::CXPropSheet* m_sheet;
    std::unique_ptr<CVesselListener> m_vesselListener;

    // Values in the shown datum (the station's plus the datum offset); the obstruction is relative.
    pvc::CDistance m_depth;
    pvc::CDistance m_obstruction;
    pvc::CDistance m_hat;
    pvc::CDistance m_highWater;
    int m_mode = 0;
    QString m_levelName;
    QString m_vesselText;
    bool m_hasData = false;
    bool m_bridgeRefreshed = false;
    // In the station's own datum.
    pvc::CDistance m_lowerSafe;
    pvc::CDistance m_upperSafe;

    QLabel* m_title;
    pvcui::CDistanceCtrl* m_obstructionCtrl;
    QRadioButton* m_aboveHat;
    QRadioButton* m_aboveHighWater;
    pvcui::CDistanceCtrl* m_hatCtrl;
    QLabel* m_hatDatum;
    pvcui::CDistanceCtrl* m_highWaterCtrl;
    QLabel* m_highWaterDatum;
    pvcui::CDistanceCtrl* m_depthCtrl;
    QLabel* m_depthDatum;
    QLabel* m_range;
    mfcx::CHyperLinkCtrl* m_vesselLink;
    QLabel* m_hint;
    mfcx::CBitmapWnd* m_picture;
    QLabel* m_footer;
};
} // namespace hv
