// The chart draw worker: the pass over the spatial query and the paint of the list.
#include "s57/draw/ChartDrawWorker.h"

#include "s57/CellDirectory.h"
#include "s57/Feature.h"
#include "s57/FeatureSpatialIndex.h"
#include "s57/PresentationLibrary.h"
#include "s57/SpatialFilter.h"
#include "s57/Symbol.h"
#include "s57/SymbolLookup.h"
#include "s57/draw/DrawContext.h"

#include <QPainter>

#include <cmath>
#include <vector>

namespace s57
{
namespace
{
constexpr int kUnknownPattern = 16;
} // namespace

void RunChartPass(CDrawingList& list, CSpatialIterator_Usages& usages, const CSpatialFilter& filter,
                  const SChartDrawSettings& settings, const geo::RECT& rect,
                  std::deque<SCellDirectoryEntry>& entries)
{
    // The list may still name these entries from the pass before, so the caller has to call
    // BeginPass on it first, as Draw does.
    entries.clear();
    std::vector<const CFeature*> features;
    while (usages.Next())
    {
        const std::uint16_t usage = usages.GetUsage().GetCode();
        // Opens the usage with no cell named; the cells that follow each open their own part
        // below.
        list.BeginCell(nullptr, false);
        CSpatialIterator_Cells* cells = usages.GetCells();
        const bool group1 = usages.IsGroup1Pass();
        // A usage without a cell iterator skips the loop but still reaches the closing EndCell.
        while (cells && cells->Next())
        {
            const CCellDirectoryEntry& directory = cells->GetDirectoryEntry();
            // The list keeps pointers to the entry (hit details name the cell) until the next pass.
            SCellDirectoryEntry& entry = entries.emplace_back(
                SCellDirectoryEntry{directory.GetKey().usage.GetCode(),
                                    static_cast<std::uint32_t>(directory.GetCompilationScale()),
                                    directory.GetKey().name, directory.GetByte1()});
            // The address stays good while more cells are appended, because a deque does not move
            // its elements when it grows at the end. A vector here would leave the list with
            // dangling pointers.
            list.BeginCell(&entry, filter.Classify(&directory) == 1);
            features.clear();
            // A cell that failed to load has no features; the store logs it and the rest is drawn.
            if (CSpatialIterator_Features* found = cells->GetFeatures())
                while (found->Next())
                    features.push_back(found->GetFeature());
            // The high byte of the code is the second part of the usage: SUsage(5, 1) has code
            // 0x0105, and 0x0105 >> 8 is 1. When overlaps were added, the part is closed here so
            // that they are kept apart from the cell's own features, which follow.
            if (settings.laterGroups && (usage >> 8) == 1 && list.AddCoverageOverlaps(features))
                list.EndCell(usage, group1 ? 1 : 0, rect, false);
            list.AddFeatures(features);
        }
        // Only this call, with true as its last argument, can end the walk; the result of the
        // EndCell inside the cell loop is ignored.
        if (list.EndCell(usage, group1 ? 1 : 0, rect, true))
            break;
    }
}

CChartDrawWorker::CChartDrawWorker(std::unique_ptr<CDrawingList> list) : m_list(std::move(list)) {}

CChartDrawWorker::~CChartDrawWorker() = default;

bool CChartDrawWorker::BuildPalette()
{
    if (!m_libraries || m_libraries->GetCount() == 0 || !m_libraries->GetLibrary(0))
        return false;
    const int mode = m_parameters.mode;
    // The mode indexes the palette tables, so a value outside 0 to ePaletteCount - 1 is refused
    // and m_palette is left as it was.
    if (mode < 0 || mode >= CPaletteDB::ePaletteCount)
        return false;
    const SPaletteTable& table = m_libraries->GetLibrary(0)->GetPaletteDB().GetPalette(mode);
    return m_palette.Build(table, m_parameters.a, m_parameters.b);
}

CPalette* CChartDrawWorker::SetDrawParameters(const vc::SDrawParameters& parameters)
{
    const bool changed = !m_parameters.IsSameAs(parameters);
    // Stored even without libraries, so that a later build uses the newest values. Differences
    // that IsSameAs tolerates are not stored, so small steps cannot add up unnoticed: the next
    // comparison is still with the last stored set.
    if (changed)
        m_parameters = parameters;
    if (!m_libraries)
        return &m_palette;
    if (!changed && m_palette.IsBuilt())
        return &m_palette;
    // The result is not passed on: the caller gets the palette's address in any case and has to
    // ask IsBuilt.
    BuildPalette();
    return &m_palette;
}

void CChartDrawWorker::SetPresentationLibrary(unsigned id,
                                              std::shared_ptr<const CPresentationLibraries> libraries)
{
    // The id alone decides, not the pointer. As m_libraryId starts at 0, the first libraries need
    // another id to be taken.
    if (id == m_libraryId)
        return;
    m_libraryId = id;
    m_libraries = std::move(libraries);
    // The list gets a bare pointer; m_libraries keeps the object alive for it.
    m_list->SetPresentationLibraries(m_libraries.get());
}

void CChartDrawWorker::PrepareAt(const geo::POINT& scrolled, int dpi)
{
    if (!m_libraries)
        return;
    m_list->SetPresentationLibraries(m_libraries.get());
    m_list->UpdatePatternOffsets({static_cast<float>(scrolled.x), static_cast<float>(scrolled.y)}, dpi);
}

void CChartDrawWorker::Draw(QPainter& painter, const geo::RECT& rect, const geo::RECT& drawRect,
                            const geo::CGeoPix& projection, const CSpatialFilter& query,
                            CSpatialIterator_Usages& usages)
{
    if (!m_list || !m_libraries)
        return;
    // Catches libraries that arrived after the last SetDrawParameters, which could not build a
    // palette then.
    if (!m_palette.IsBuilt())
        BuildPalette();
    // Metres per pixel turned into dots per inch: 0.000254 m gives 0.0254 / 0.000254 = 100. A zero
    // pixel size gives 0 instead of a division by zero.
    const double pixel = pvc::Metres(projection.GetPixelSize());
    const double dpi = pixel == 0.0 ? 0.0 : 0.0254 / pixel;

    // The list is given the addresses of the projection and the settings, and both stay in place
    // until Render below has finished.
    m_list->BeginPass(false, false, false, &projection, &m_settings);
    RunChartPass(*m_list, usages, query, m_settings, drawRect, m_entries);
    m_list->ReleaseFreeLists();

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    // A clip would take the list's colour fills off their direct path into the image.
    const QRect whole =
        painter.device() ? QRect(0, 0, painter.device()->width(), painter.device()->height()) : QRect();
    // The right and bottom edges are exclusive, so {0, 0, 640, 360} becomes a rectangle 640 wide
    // and 360 high.
    const QRect target(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
    if (target != whole)
        painter.setClipRect(target, Qt::IntersectClip);
    {
        // The inner block ends the context before painter.restore() puts back the state saved
        // above.
        CDrawContext dc(painter, m_palette.GetDrawPalette(), m_settings.opacity);
        if (m_patternFill)
            if (CPresentationLibrary* library = m_list->GetPresentationLibrary())
                if (const CSymbol* pattern = GetPatternSymbol(library->GetAreaPatterns(), kUnknownPattern))
                {
                    const geo::POINT corners[4] = {{rect.left, rect.top},
                                                   {rect.right, rect.top},
                                                   {rect.right, rect.bottom},
                                                   {rect.left, rect.bottom}};
                    pattern->FillPattern(dc, corners, 4, {0, 0}, dpi,
                                         {(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2});
                }
        // Comes after the pattern so that the chart covers it.
        m_list->Render(dc);
    }
    painter.restore();
}
} // namespace s57
