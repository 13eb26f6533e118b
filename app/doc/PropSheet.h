#pragma once
// The window of one station's predictions: a modeless, resizable sheet with the station's header across
// the top, the predictor's pages in tabs and the station's icon in the bottom-left corner. Its title is
// the station's name; its size is remembered apart for ports and for streams. Closing it hands the
// station's sheet back to the feature, which releases the predictor; the object deletes itself when its
// window goes.

#include "mfcx/widgets/XPropSheet.h"

#include <QPointer>
#include <QSize>

namespace mfcx
{
class CIconWnd;
}

namespace hv
{
class CPredictor;

class CPropSheet : public mfcx::CXPropSheet
{
public:
    // The header, when given, becomes the sheet's child shown above the tabs.
    CPropSheet(CPredictor* predictor, QWidget* header, QWidget* parent);
    ~CPropSheet() override;

    CPredictor* GetPredictor() const { return m_predictor; }
    QWidget* GetHeaderWnd() override { return m_header; }
    void OnPageSetActive(int index) override;
    void OnRefreshSheet() override { UpdateTitle(); }
    // The station's display name for stations (three blanks between number and name), else its name.
    void UpdateTitle();

    // The window's small (16 by 16) and big (32 by 32) icon, from one station icon.
    void SetStationIcons(const mfcx::CSizedIcon& icon);
    void OnInterestChanged(void* hint) override;

    // The remembered size of this kind of sheet; (0, 0) when none is stored.
    QSize LoadWindowSize() const;
    // "Port Property Sheet" for kinds 0-4, "Stream Property Sheet" for the others.
    QString GetSizeEntryName() const;

    // Makes the window: modeless, resizable, minimisable and maximisable, not shown yet. From then on
    // the sheet stands for the station's open sheet.
    void CreateModeless();
    // Hides the window and lets go of the station: the feature closes its sheet (releasing the use it
    // held for it) and the object deletes itself with the event loop. Does nothing the second time.
    void DestroySheet();
    bool IsDestroyed() const { return m_destroyed; }

protected:
    bool OnInitDialog() override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void PlaceIcon();

    CPredictor* m_predictor;
    QPointer<QWidget> m_header;
    mfcx::CIconWnd* m_icon = nullptr;
    mfcx::CSizedIcon m_smallIcon;
    mfcx::CSizedIcon m_bigIcon;
    bool m_created = false;
    bool m_destroyed = false;
};
} // namespace hv
