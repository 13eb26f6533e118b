/*
 * Ties a station page to the application-wide values selected by its bit mask and turns their
 * notifications into refreshes. OnInitPage builds a listener for each selected value and registers
 * it; the finished set goes into m_listeners, which also marks the page as joined. Published value
 * formats pass through a virtual method instead, so that a page can convert values it holds.
 * Dropping the set ends the subscriptions.
 */
#include "doc/PredictorPage.h"

#include "core/AccessValueFormats.h"
#include "core/ApplicationValueFormats.h"
#include "doc/Interests.h"
#include "pmx/DisplayPalette.h"

namespace hv
{
struct CPredictorPage::CListeners
{
    template <class Base> struct CRefresh : Base
    {
        explicit CRefresh(CPredictorPage* page) : page(page) {}
        void OnChanged(void*) override { page->RequestRefresh(); }
        CPredictorPage* page;
    };
    struct CFormats : pmx::CSubscriber<CAccess_ValueFormats_Publisher>
    {
        CFormats(CPredictorPage* page, std::shared_ptr<CAccess_ValueFormats_Publisher> publisher)
            : page(page), publisher(std::move(publisher))
        {
            this->publisher->Subscribe(this);
        }
        ~CFormats() override { publisher->Unsubscribe(this); }
        void OnPublished(CAccess_ValueFormats_Publisher&) override { page->OnValueFormatsPublished(); }
        CPredictorPage* page;
        // Shared ownership keeps the publisher alive until the destructor has unsubscribed from
        // it.
        std::shared_ptr<CAccess_ValueFormats_Publisher> publisher;
    };
    struct CPalette : pmx::CInterestObserver<pmx::CInterestSubject_DisplayPaletteInterface>
    {
        explicit CPalette(CPredictorPage* page) : page(page)
        {
            pmx::GetDisplayPaletteSubject().Subscribe(this);
        }
        void OnInterestChanged(void*) override { page->RequestRefresh(); }
        CPredictorPage* page;
    };

    std::unique_ptr<CRefresh<CInterest_TimeZone>> zone;
    std::unique_ptr<CRefresh<CInterest_PredictionTime>> time;
    std::unique_ptr<CFormats> formats;
    std::unique_ptr<CRefresh<CInterest_Clearance>> clearance;
    std::unique_ptr<CPalette> palette;
};

CPredictorPage::CPredictorPage(CPredictor* predictor, const QString& caption, unsigned listens)
    : CXPropPage({}, caption), m_predictor(predictor), m_listens(listens)
{
}

CPredictorPage::~CPredictorPage()
{
    // The listeners hold a plain pointer to this page, so they have to go before it does.
    LeaveInterests();
}

void CPredictorPage::OnInitPage()
{
    // A repeated call changes nothing, so no listener is registered twice.
    if (m_listeners)
        return;
    auto listeners = std::make_unique<CListeners>();
    if (m_listens & listenTimeZone)
    {
        listeners->zone = std::make_unique<CListeners::CRefresh<CInterest_TimeZone>>(this);
        CInterest_TimeZone::GetMonitor().AddListener(listeners->zone.get());
    }
    if (m_listens & listenPredictionTime)
    {
        listeners->time = std::make_unique<CListeners::CRefresh<CInterest_PredictionTime>>(this);
        CInterest_PredictionTime::GetMonitor().AddListener(listeners->time.get());
    }
    // Without application formats, or without a publisher in them, the page simply has no such
    // listener.
    if (m_listens & listenValueFormats)
        if (SValueFormats* formats = GetApplicationValueFormats(); formats && formats->publisher)
            listeners->formats = std::make_unique<CListeners::CFormats>(this, formats->publisher);
    if (m_listens & listenClearance)
    {
        listeners->clearance = std::make_unique<CListeners::CRefresh<CInterest_Clearance>>(this);
        CInterest_Clearance::GetMonitor().AddListener(listeners->clearance.get());
    }
    if (m_listens & listenPalette)
        listeners->palette = std::make_unique<CListeners::CPalette>(this);
    // Only the owning pointer moves; the listeners stay where they are, so the addresses already
    // registered remain valid.
    m_listeners = std::move(listeners);
}

void CPredictorPage::LeaveInterests()
{
    // The listeners leave as they go: the interests' destructors take them off their monitors.
    m_listeners.reset();
}
} // namespace hv
