/*
 * Feeds a chart draw from vectors that a test fills itself. CMemoryChartDraw answers each query
 * with a CMemoryIterator over its usages, which hands out an iterator over cells, which in turn
 * hands out one over features. At each level Next has to return true before the getters are read,
 * and a parent owns its child iterator and replaces it when it makes the next one. The query's
 * filter is recorded but not applied, so the same cells come back whatever it asks for.
 */
#pragma once
// A chart draw over cells held in memory: the usages in order, each with its cells and their features,
// as the cell store's spatial iterator gives them.

#include "s57/CellDirectory.h"
#include "s57/FeatureSpatialIndex.h"
#include "s57/Senc.h"
#include "s57/draw/ChartDraw.h"
#include "s57/draw/DrawTesting.h"

#include <atomic>
#include <memory>
#include <vector>

namespace s57test
{
struct SMemoryCell
{
    // Not owned: the cell has to outlive the chart draw and its iterators. Null gives a cell
    // without features.
    const s57::CCell* cell = nullptr;
    s57::CCellDirectoryEntry entry;
};

struct SMemoryUsage
{
    s57::SUsage usage;
    std::vector<SMemoryCell> cells;
};

inline SMemoryCell MemoryCell(const s57::CCell& cell, const QString& name, s57::SUsage usage,
                              std::int32_t scale)
{
    SMemoryCell c;
    c.cell = &cell;
    c.entry.SetKey({name, usage});
    c.entry.SetCompilationScale(scale);
    return c;
}

class CMemoryIterator : public s57::CSpatialIterator_Usages
{
    class CFeatures : public s57::CSpatialIterator_Features
    {
    public:
        explicit CFeatures(const s57::CCell* cell) : m_cell(cell) {}
        // The index starts at the largest size_t, so the first increment wraps to 0. An empty list
        // therefore ends at once.
        bool Next() override { return m_cell && ++m_index < m_cell->GetDiscreteFeatures().size(); }
        s57::CFeature* GetFeature() const override
        {
            // The interface hands out mutable features while the cell is held const, hence the
            // cast.
            return const_cast<s57::CFeature*>(m_cell->GetDiscreteFeatures()[m_index]);
        }

    private:
        const s57::CCell* m_cell;
        std::size_t m_index = static_cast<std::size_t>(-1);
    };
    class CCells : public s57::CSpatialIterator_Cells
    {
    public:
        explicit CCells(const std::vector<SMemoryCell>& cells) : m_cells(cells) {}
        bool Next() override { return ++m_index < m_cells.size(); }
        const s57::CCellDirectoryEntry& GetDirectoryEntry() const override { return m_cells[m_index].entry; }
        s57::CSpatialIterator_Features* GetFeatures() override
        {
            // Each call starts again at the first feature and destroys the iterator returned
            // before it.
            m_features = std::make_unique<CFeatures>(m_cells[m_index].cell);
            return m_features.get();
        }

    private:
        const std::vector<SMemoryCell>& m_cells;
        std::size_t m_index = static_cast<std::size_t>(-1);
        std::unique_ptr<CFeatures> m_features;
    };

public:
    explicit CMemoryIterator(const std::vector<SMemoryUsage>& usages) : m_usages(usages) {}
    bool Next() override
    {
        if (++m_index >= m_usages.size())
            return false;
        m_cells = std::make_unique<CCells>(m_usages[m_index].cells);
        return true;
    }
    s57::SUsage GetUsage() const override { return m_usages[m_index].usage; }
    s57::CSpatialIterator_Cells* GetCells() override { return m_cells.get(); }
    bool IsGroup1Pass() const override { return false; }

private:
    const std::vector<SMemoryUsage>& m_usages;
    std::size_t m_index = static_cast<std::size_t>(-1);
    std::unique_ptr<CCells> m_cells;
};

class CMemoryChartDraw : public s57::CChartDraw
{
public:
    CMemoryChartDraw()
        : CChartDraw(std::make_unique<s57::CDrawingList>(), std::make_unique<s57::CDrawingList>())
    {
    }
    std::unique_ptr<s57::CSpatialIterator_Usages>
    CreateSpatialIterator(const s57::CSpatialFilter& context) override
    {
        ++iterators;
        lastContext = context;
        return std::make_unique<CMemoryIterator>(usages);
    }
    s57::CSencAreaInterest* GetDrawTarget() override { return &target; }

    std::vector<SMemoryUsage> usages;
    s57::CSencAreaInterest target;
    // Atomic because a test may draw on another thread; the difference across a Draw tells how
    // many queries it made.
    std::atomic<int> iterators{0};
    s57::CSpatialFilter lastContext;
};
} // namespace s57test
