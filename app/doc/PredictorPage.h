#pragma once
// The base of the station sheets' pages. A page follows some of the application-wide values (the time
// zone, the prediction time, the units, the vessel data, the display palette): it joins them when it is
// initialised and leaves them when it goes, and every notification only asks for a refresh, so an
// inactive page re-reads once, when it is next shown.

#include "mfcx/widgets/XPropPage.h"

#include <memory>

namespace hv
{
class CPredictor;

class CPredictorPage : public mfcx::CXPropPage
{
public:
    // What a page follows; joined in this order.
    enum EListen : unsigned
    {
        listenTimeZone = 1,
        listenPredictionTime = 2,
        listenValueFormats = 4,
        listenClearance = 8,
        listenPalette = 16,
    };

    explicit CPredictorPage(CPredictor* predictor, const QString& caption = {}, unsigned listens = 0);
    ~CPredictorPage() override;

    CPredictor* GetPredictor() const { return m_predictor; }
    unsigned GetListens() const { return m_listens; }
    // Between initialisation and leaving.
    bool IsJoined() const { return m_listeners != nullptr; }

    // Joins what the page follows; pages that override it call it first.
    void OnInitPage() override;
    // The units or the vertical datum were published: a refresh unless the page has values to convert.
    virtual void OnValueFormatsPublished() { RequestRefresh(); }

protected:
    // Leaves everything joined (the window's destruction); safe while a publisher is notifying.
    void LeaveInterests();

private:
    struct CListeners;

    CPredictor* m_predictor;
    unsigned m_listens;
    std::unique_ptr<CListeners> m_listeners;
};
} // namespace hv
