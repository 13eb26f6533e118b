#pragma once
// Draws S-57 data through a drawing list for a chart view: keeps the settings, the display parameters and
// the libraries, prepares its worker on the user-interface thread, draws a pass on the thread that draws,
// and answers hit tests and feature extents with a list of its own on the user-interface thread.

#include "s57/draw/ChartDrawSettings.h"
#include "s57/draw/ChartDrawWorker.h"
#include "s57/draw/DrawingList.h"
#include "vc/draw/DrawingLayer.h"

#include <array>
#include <deque>
#include <memory>
#include <vector>

class QPainter;

namespace s57
{
class CPresentationLibrary;
class CPresentationLibraries;
class CSencAreaInterest;
class CSpatialFilter;
class CSpatialIterator_Usages;

class CChartDraw
{
public:
    // A feature under a hit rectangle, with what the hit list recorded for it and its slaves.
    struct SHitRecord
    {
        const CFeature* feature = nullptr;
        int pointPriority = 255;
        int linePriority = 255;
        int areaPriority = 255;
        int stage = 3;
        int hitKind = 0;
        const SCellDirectoryEntry* cell = nullptr;
        pvc::CDistance value;
        std::vector<SHitRecord> slaves;
    };

    CChartDraw(std::unique_ptr<CDrawingList> hitList, std::unique_ptr<CDrawingList> workerList);
    CChartDraw(const CChartDraw&) = delete;
    CChartDraw& operator=(const CChartDraw&) = delete;
    virtual ~CChartDraw();

    // Called at the end of setting up each pass context.
    virtual void OnPassSetUp(CSpatialFilter& /*context*/) {}
    // The data to draw, or null.
    virtual std::unique_ptr<CSpatialIterator_Usages> CreateSpatialIterator(const CSpatialFilter& context) = 0;
    // The interest that draws; receives the id of the drawing thread.
    virtual CSencAreaInterest* GetDrawTarget() = 0;

    bool SetDrawParameters(const vc::SDrawParameters& parameters);
    bool SetSettings(const SChartDrawSettings& settings);
    const SChartDrawSettings& GetSettings() const noexcept { return m_settings; }
    void SetPresentationLibraries(std::shared_ptr<CPresentationLibrary> library);
    void SetQueryValues(double group1, double coverage) noexcept { m_queryValues = {group1, coverage}; }

    void Invalidate() noexcept { m_prepared = false; }
    bool NeedsPrepare() const noexcept { return m_changed || !m_prepared; }
    // data: the pixels scrolled (const geo::POINT*), level: the screen's dots per inch.
    void Prepare(const void* data, int level);
    void Draw(QPainter& painter, const geo::RECT& rect, const geo::RECT& clip, geo::CGeoPix& projection,
              bool flag);
    void OnBufferTaken(bool /*complete*/) {}

    CDrawingList& GetDrawingList() noexcept { return m_worker->GetDrawingList(); }
    CChartDrawWorker& GetWorker() noexcept { return *m_worker; }

    // The first feature drawn at the pixel, or null.
    const CFeature* HitTest(const geo::POINT& point, geo::CGeoPix& projection, CSencAreaInterest* target,
                            bool flag);
    void HitTestRect(std::vector<SHitRecord>& hits, const geo::RECT& rect, geo::CGeoPix& projection,
                     CSencAreaInterest* target, bool markHidden, bool flag);
    // The pixels the feature covers drawn alone; empty without libraries.
    geo::RECT GetFeatureExtent(const CFeature* feature, geo::CGeoPix& projection);

    // The pass context of a pass over the geographic rectangle of clip.
    void SetUpPassContext(CSpatialFilter& context, CSencAreaInterest* target, const geo::RECT& clip,
                          const geo::CGeoPix& projection, bool flag, const SChartDrawSettings& settings);

private:
    SHitRecord MakeHitRecord(const CDrawingList::CHitIterator& hits, const CFeature* feature,
                             const SCellDirectoryEntry* masterCell) const;

    std::unique_ptr<CDrawingList> m_hitList;
    vc::SDrawParameters m_parameters;
    SChartDrawSettings m_settings;
    std::vector<std::uint64_t> m_savedTextGroups;
    std::array<double, 2> m_queryValues{4.0, 400.0};
    geo::RECT m_clipRect{};
    std::shared_ptr<const CPresentationLibraries> m_libraries;
    unsigned m_librariesId = 0;
    std::uint8_t m_passOption = 0;
    bool m_prepared = false;
    bool m_changed = true;
    std::unique_ptr<CChartDrawWorker> m_worker;
    std::deque<SCellDirectoryEntry> m_hitEntries;
};
} // namespace s57
