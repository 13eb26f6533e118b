#pragma once
// The drawing half of a chart draw: its own drawing list, its palette for the display parameters and its
// copy of the settings. Prepared on the user-interface thread, it fills the list from the cells of a
// spatial query and paints the list on the thread that draws.

#include "s57/draw/ChartDrawSettings.h"
#include "s57/draw/DrawingList.h"
#include "s57/draw/Palette.h"
#include "vc/draw/DrawingLayer.h"

#include <deque>
#include <memory>

class QPainter;

namespace s57
{
class CSpatialFilter;
class CSpatialIterator_Usages;

// One pass of the list over a spatial query: each usage in the iterator's order, its cells and their
// features; a usage whose cells cover rect ends the walk. The directory entries the list names stay in
// entries until the next pass.
void RunChartPass(CDrawingList& list, CSpatialIterator_Usages& usages, const CSpatialFilter& filter,
                  const SChartDrawSettings& settings, const geo::RECT& rect,
                  std::deque<SCellDirectoryEntry>& entries);

class CChartDrawWorker
{
public:
    explicit CChartDrawWorker(std::unique_ptr<CDrawingList> list);
    CChartDrawWorker(const CChartDrawWorker&) = delete;
    CChartDrawWorker& operator=(const CChartDrawWorker&) = delete;
    virtual ~CChartDrawWorker();

    // Rebuilds the palette when the parameters changed or none is built yet (and libraries are set).
    CPalette* SetDrawParameters(const vc::SDrawParameters& parameters);
    // A new id stores the libraries and hands them to the list.
    void SetPresentationLibrary(unsigned id, std::shared_ptr<const CPresentationLibraries> libraries);
    void SetSettings(const SChartDrawSettings& settings) { m_settings = settings; }
    SChartDrawSettings& GetSettings() noexcept { return m_settings; }
    void SetFlag(bool flag) noexcept { m_flag = flag; }
    void SetListOption(const geo::RECT& clip) { m_list->SetClipRect(clip); }
    // Fill the whole picture with the unknown-object pattern before the list (off by default).
    void SetPatternFill(bool on) noexcept { m_patternFill = on; }
    // Moves the pattern phases by the pixels the view scrolled, at the screen's resolution.
    void PrepareAt(const geo::POINT& scrolled, int dpi);

    bool HasCoverageOverlap() const noexcept { return m_list->HasCoverageOverlap(); }
    std::uint32_t GetOverscaleScale() const noexcept { return m_list->GetOverscaleScale(); }
    bool HasUnofficialData() const noexcept { return m_list->HasUnofficialData(); }

    // Builds the list from the query and paints it into the painter, antialiased, clipped to rect unless
    // rect is the whole target.
    void Draw(QPainter& painter, const geo::RECT& rect, const geo::RECT& drawRect,
              const geo::CGeoPix& projection, const CSpatialFilter& query, CSpatialIterator_Usages& usages);

    CDrawingList& GetDrawingList() noexcept { return *m_list; }
    const CPalette& GetPalette() const noexcept { return m_palette; }
    const vc::SDrawParameters& GetDrawParameters() const noexcept { return m_parameters; }

private:
    bool BuildPalette();

    vc::SDrawParameters m_parameters;
    CPalette m_palette;
    std::unique_ptr<CDrawingList> m_list;
    SChartDrawSettings m_settings;
    unsigned m_libraryId = 0;
    std::shared_ptr<const CPresentationLibraries> m_libraries;
    bool m_flag = false;
    bool m_patternFill = false;
    std::deque<SCellDirectoryEntry> m_entries;
};
} // namespace s57
