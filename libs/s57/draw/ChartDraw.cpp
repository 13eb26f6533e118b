// The chart draw: preparing the worker, drawing a pass, and the hit passes of the user-interface thread.
#include "s57/draw/ChartDraw.h"

#include "s57/Feature.h"
#include "s57/FeatureSpatialIndex.h"
#include "s57/PresentationLibrary.h"
#include "s57/Senc.h"
#include "s57/SpatialFilter.h"

#include <QPainter>

#include <thread>

namespace s57
{
// Copying m_settings.textGroups relies on m_settings being declared before m_savedTextGroups, as
// members are initialised in declaration order. The hit list may be null; the hit methods test for
// that.
CChartDraw::CChartDraw(std::unique_ptr<CDrawingList> hitList, std::unique_ptr<CDrawingList> workerList)
    : m_hitList(std::move(hitList)), m_savedTextGroups(m_settings.textGroups),
      m_worker(std::make_unique<CChartDrawWorker>(std::move(workerList)))
{
}

CChartDraw::~CChartDraw() = default;

// Returns whether anything changed. The new values only reach the worker at the next Prepare,
// which m_changed asks for.
bool CChartDraw::SetDrawParameters(const vc::SDrawParameters& parameters)
{
    if (m_parameters.IsSameAs(parameters))
        return false;
    m_parameters = parameters;
    m_changed = true;
    return true;
}

bool CChartDraw::SetSettings(const SChartDrawSettings& settings)
{
    if (m_settings == settings)
        return false;
    m_settings = settings;
    // The caller's own text groups are kept apart because Prepare overwrites those in m_settings.
    m_savedTextGroups = settings.textGroups;
    m_changed = true;
    return true;
}

void CChartDraw::SetPresentationLibraries(std::shared_ptr<CPresentationLibrary> library)
{
    m_libraries = std::make_shared<const CPresentationLibraries>(std::move(library));
    ++m_librariesId;
    // The hit list gets a bare pointer that m_libraries keeps alive, so the two must be replaced
    // together.
    if (m_hitList)
        m_hitList->SetPresentationLibraries(m_libraries.get());
    m_changed = true;
}

// Hands pending changes to the worker, then has it prepare for the given scroll offset and level.
// The second step runs on each call, changed or not.
void CChartDraw::Prepare(const void* data, int level)
{
    if (m_changed && m_libraries)
    {
        m_worker->SetPresentationLibrary(m_librariesId, m_libraries);
        m_worker->SetDrawParameters(m_parameters);
        if (level > 95)
        {
            // Starts again from the saved groups, since an earlier call at 95 or below may have
            // switched them off in m_settings. Group 1 is then forced on and group 0 off, whatever
            // the caller chose.
            m_settings.textGroups = m_savedTextGroups;
            SChartDrawSettings::SetBit(m_settings.textGroups, 1, true);
            SChartDrawSettings::SetBit(m_settings.textGroups, 0, false);
        }
        else
            m_settings.SetTextGroups(0, 100, false);
        m_worker->SetSettings(m_settings);
        m_worker->SetListOption(m_clipRect);
    }
    // Cleared even when there are no libraries yet; nothing is lost, because setting them raises
    // the flag again and the next call sends everything.
    m_changed = false;
    m_prepared = true;
    // The untyped pointer must point to a geo::POINT; null stands for no scrolling.
    const geo::POINT scrolled = data ? *static_cast<const geo::POINT*>(data) : geo::POINT{0, 0};
    m_worker->PrepareAt(scrolled, level);
}

// Shared by drawing and hit testing so that both query the store by the same rules. The settings
// are a parameter because Draw passes the worker's and HitTestRect passes m_settings.
void CChartDraw::SetUpPassContext(CSpatialFilter& context, CSencAreaInterest* target, const geo::RECT& clip,
                                  const geo::CGeoPix& projection, bool flag,
                                  const SChartDrawSettings& settings)
{
    context.callerValue = target;
    // The query covers only the clip rectangle, converted from pixels to positions.
    projection.PixelRectToCylRect(context.area, clip, geo::RECT{0, 0, 0, 0});
    context.scale = static_cast<std::uint32_t>(projection.GetScale());
    context.option1 = flag ? 1 : 0;
    context.option2 = m_passOption;
    std::vector<std::uint16_t> codes;
    for (const SUsage usage : settings.GetShownUsages())
        codes.push_back(usage.GetCode());
    context.SetLevelBrackets(codes);
    // The entries are copied into a shared constant object, so later changes to the settings do
    // not reach this context.
    context.SetCellEntries(std::make_shared<const CSpatialFilter::CellEntries>(settings.classEntries),
                           settings.classEntriesFlag);
    context.mode = 1;
    context.SetAllLights(settings.fullLightSectors);
    // A negative level counts as 0; cast directly, -1 would become 4294967295.
    context.SetScaleFactor(static_cast<unsigned>(std::max(settings.level, 0)));
    context.SetZoomFactors(m_queryValues[0], m_queryValues[1]);
    // Comes last, when the other fields are filled in, so what it sets is not overwritten here.
    OnPassSetUp(context);
}

void CChartDraw::Draw(QPainter& painter, const geo::RECT& rect, const geo::RECT& clip,
                      geo::CGeoPix& projection, bool flag)
{
    CSencAreaInterest* target = GetDrawTarget();
    // The target is told which thread is drawing before the iterator that uses it is created.
    if (target)
        target->SetThreadId(std::this_thread::get_id());
    // These are the settings last handed over by Prepare, so a change made since then does not
    // affect this draw.
    const SChartDrawSettings& settings = m_worker->GetSettings();
    // At a scale number above the maximum nothing is drawn and the store is not queried.
    if (static_cast<std::uint32_t>(projection.GetScale()) > settings.maximumScale)
        return;
    CSpatialFilter context;
    SetUpPassContext(context, target, clip, projection, flag, settings);
    std::unique_ptr<CSpatialIterator_Usages> usages = CreateSpatialIterator(context);
    if (usages)
        m_worker->Draw(painter, rect, clip, projection, context, *usages);
}

CChartDraw::SHitRecord CChartDraw::MakeHitRecord(const CDrawingList::CHitIterator& hits,
                                                 const CFeature* feature,
                                                 const SCellDirectoryEntry* masterCell) const
{
    SHitRecord record;
    record.feature = feature;
    // GetDetails fills the record through references. When it returns false, each of those fields
    // is set to a fixed fallback, and the cell is taken from the master, or is null for a feature
    // at the top level.
    if (!hits.GetDetails(feature, record.pointPriority, record.linePriority, record.areaPriority,
                         record.stage, record.cell, record.hitKind, record.value))
    {
        record.pointPriority = record.linePriority = record.areaPriority = 255;
        record.stage = 3;
        record.hitKind = 0;
        record.value = {};
        record.cell = masterCell;
    }
    // Slaves get records of the same kind, nested to any depth, with this record's cell as their
    // fallback. The recursion ends only at features without slaves, so the links must not form a
    // circle.
    CFeature::CSlaveIterator slaves(*feature);
    while (slaves.Next())
        if (const CFeature* slave = slaves.GetSlave())
            record.slaves.push_back(MakeHitRecord(hits, slave, record.cell));
    return record;
}

void CChartDraw::HitTestRect(std::vector<SHitRecord>& hits, const geo::RECT& rect, geo::CGeoPix& projection,
                             CSencAreaInterest* target, bool markHidden, bool flag)
{
    // Cleared before the tests, so an early return leaves no hits from a previous call. An empty
    // or inverted rectangle finds nothing.
    hits.clear();
    if (!m_libraries || !m_hitList || rect.right <= rect.left || rect.bottom <= rect.top)
        return;
    const geo::RECT window = projection.GetClientRect();
    // The part of the rectangle inside the window: for a window 800 wide, 790 to 810 becomes 790
    // to 800. It limits the store query, while the pass itself still gets the full rectangle.
    const geo::RECT clip{std::max(window.left, rect.left), std::max(window.top, rect.top),
                         std::min(window.right, rect.right), std::min(window.bottom, rect.bottom)};
    CSpatialFilter context;
    SetUpPassContext(context, target, clip, projection, flag, m_settings);
    m_hitList->BeginPass(true, markHidden, true, &projection, &m_settings);
    if (std::unique_ptr<CSpatialIterator_Usages> usages = CreateSpatialIterator(context))
        RunChartPass(*m_hitList, *usages, context, m_settings, rect, m_hitEntries);
    m_hitList->ReleaseFreeLists();
    // Searches one pixel further on each side: the point (10, 10) arrives as 10 to 11 and is
    // looked up as 9 to 12. The pass must have run first, as it fills the list searched here.
    CDrawingList::CHitIterator found(*m_hitList,
                                     {rect.left - 1, rect.top - 1, rect.right + 1, rect.bottom + 1});
    hits.reserve(found.GetCount());
    while (found.Next())
        hits.push_back(MakeHitRecord(found, found.GetFeature(), nullptr));
}

const CFeature* CChartDraw::HitTest(const geo::POINT& point, geo::CGeoPix& projection,
                                    CSencAreaInterest* target, bool flag)
{
    std::vector<SHitRecord> hits;
    // One pixel wide and high, because HitTestRect refuses a rectangle without area. The first hit
    // in the list's order wins.
    HitTestRect(hits, {point.x, point.y, point.x + 1, point.y + 1}, projection, target, false, flag);
    return hits.empty() ? nullptr : hits.front().feature;
}

geo::RECT CChartDraw::GetFeatureExtent(const CFeature* feature, geo::CGeoPix& projection)
{
    // Cleared before the tests, so even a call that returns an empty rectangle leaves the chart
    // marked as not prepared.
    m_prepared = false;
    if (!m_libraries || !m_hitList || !feature)
        return {};
    // Only a pass that records hits unites the drawn extent.
    m_hitList->BeginPass(true, false, true, &projection, &m_settings);
    // The feature is drawn alone, in a pass and a cell opened just for it, with no directory entry
    // behind the cell.
    m_hitList->BeginCell(nullptr, false);
    m_hitList->AddFeature(feature);
    m_hitList->EndCell(0, 0);
    // Copied out before Reset, which ends the use of the list for this pass.
    const geo::RECT extent = m_hitList->GetDrawnExtent();
    m_hitList->Reset();
    m_hitList->ReleaseFreeLists();
    return extent;
}
} // namespace s57
