// Pass and cell state: the pass date, resolutions and size factors, group tests, library choice.
#include "s57/PresentationLibrary.h"
#include "s57/draw/DrawingList.h"

#include <algorithm>

namespace s57
{
// Takes the calendar date of t in the zone, drops the time of day and builds half a day past the
// start of that date. With the British rule, 23:30 UTC on 29 March 2026 is already 30 March in
// London, so the result is noon of the 30th.
pvc::CDateTime GetLocalNoon(const pvc::CDateTime& t, const pvc::CTimeZone& zone)
{
    int year = 0;
    int month = 0;
    int day = 0;
    t.GetDate(year, month, day, zone, 2);
    return pvc::CDateTime::FromLocalDate(year, month, day, 0.5, zone, 2);
}

pvc::CDateTime GetLocalNoon(const pvc::CDateTime& t)
{
    return GetLocalNoon(t, pvc::CTimeZone::GetDefault());
}

// Returns the fixed size factor for a symbol number. Numbers without a case get 0.8 from 529 to
// 558, both included, and 0.9 otherwise.
float GetSymbolSizeFactor(int n)
{
    switch (n)
    {
    case 39: case 40: case 45: case 47: case 48: case 55: case 56: case 57: case 58: case 60: // buoys
    case 65: case 66: case 67: case 68:
    case 229: case 230: case 231: case 232: // obstructions
    case 574: case 575:                     // underwater rocks
        return 0.8f;
    case 108: case 109: case 110: // dangers
        return 0.85f;
    case 201:
        return 0.6f;
    case 213:
        return 0.71f;
    default:
        return n >= 529 && n <= 558 ? 0.8f : 0.9f; // topmarks
    }
}

void CDrawingList::BeginPass(bool recordHits, bool markHidden, bool uniteUpperSymbols,
                             const geo::CGeoPix* projection, const SChartDrawSettings* settings)
{
    Reset();
    m_RecordHits = recordHits;
    m_MarkHidden = markHidden;
    m_UniteUpperSymbols = uniteUpperSymbols;
    // Projection and settings are kept as pointers, not copied, so both must outlive the pass.
    // Either may be null.
    m_Projection = projection;
    m_Settings = settings;
    // Must follow the assignment of m_Settings, which the test reads.
    m_ShowInformationMarks = IsViewingGroupShown(31030);

    const pvc::CDateTime when = settings && settings->dateMode == 1 ? settings->date : pvc::CDateTime::Now();
    m_PassDate = GetLocalNoon(when);

    m_DisplayPriority = 0;
    m_Scamin = -1;
    m_DisplayScale = projection ? projection->GetScale() : -1;
    m_Radar = 0;
    m_ViewingGroup = 10000;
    m_DrawnExtent = {};
    m_Boxes = {};
    m_Cell = nullptr;
    m_CellOption = false;
    m_AlternateLibrary = false;
    m_HasScaminEntries = settings && !settings->scaminEntries.empty();

    // Metres per pixel of the screen; 0.0254 m per inch.
    const double pixel = projection ? pvc::Metres(projection->GetPixelSize()) : 0.0;
    const float symbolFactor = settings ? settings->symbolSizeFactor : 1.0f;
    const float textFactor = settings ? settings->textSizeFactor : 1.0f;
    // A pixel of 0.0254 / 96 m with a factor of 1.5 gives 144. Without a pixel size the result is
    // 0, which avoids the division.
    m_PassSymbolDpi = pixel == 0.0 ? 0 : static_cast<int>(symbolFactor * 0.0254 / pixel);
    // Built on the symbol resolution, so the symbol factor scales texts too: 72 dpi with factors
    // 0.5 and 2 gives 36 for symbols and 72 for texts.
    m_PassTextDpi = static_cast<int>(static_cast<float>(m_PassSymbolDpi) * textFactor);
    m_TextDpi = m_NumberDpi = m_PassTextDpi;
    m_SymbolDpi = m_PassSymbolDpi;
    m_ShowSmallTexts = {true, true};
    m_CellMetresPerInch = 0.0;

    InitPassMaps();
    m_Coverage.Reset();
    m_LightPairs.clear();
    m_LightPairKeys.clear();
    const geo::SIZE window = projection ? projection->GetWindowSize() : geo::SIZE{};
    // Odd sizes round up: a width of 801 gives 401.
    m_CentrePixel = {(window.cx + 1) / 2, (window.cy + 1) / 2};
}

void CDrawingList::BeginCell(const SCellDirectoryEntry* cell, bool cellOption)
{
    // Closes the previous cell's coverage before the new cell's key is added.
    FlushCoverageCell();
    if (!cellOption)
        m_Coverage.AddCellKey(cell);
    // The factor below multiplies these in place, so without this restart the factors of
    // successive cells would compound.
    m_SymbolDpi = m_PassSymbolDpi;
    m_TextDpi = m_NumberDpi = m_PassTextDpi;
    m_ShowSmallTexts = {true, true};
    m_CellMetresPerInch = 0.0;
    m_Cell = cell;
    m_CellOption = cellOption;
    if (!cell)
    {
        m_AlternateLibrary = false;
        return;
    }
    // The product number is the high byte of usage.
    const int product = cell->usage >> 8;
    m_AlternateLibrary = (product >= 51 && product <= 57) || (product >= 101 && product <= 117);
    if (m_Settings && m_Settings->alternativeStyle)
    {
        const std::uint32_t c = cell->compilationScale;
        const auto z = static_cast<float>(static_cast<std::uint32_t>(m_DisplayScale));
        float f = 0.9f;
        // A compilation scale of 30000 shown at 100000 gives 0.3; 50000 at 25000 gives 2, cut to
        // 1. Scales 0 and 1 carry no usable ratio and keep 0.9.
        if (c >= 2)
            f = std::max(std::min(static_cast<float>(c) / z, 1.0f), 0.1f);
        m_SymbolDpi = static_cast<int>(static_cast<float>(m_SymbolDpi) * f);
        m_TextDpi = static_cast<int>(static_cast<float>(m_TextDpi) * f);
        m_NumberDpi = static_cast<int>(static_cast<float>(m_NumberDpi) * f);
        // A factor of exactly 0.25 already hides the small texts.
        m_ShowSmallTexts = {f > 0.25f, f > 0.25f};
        m_CellMetresPerInch = c * 0.0254;
    }
}

double CDrawingList::GetSymbolScaleFactor() const
{
    if (!m_Settings || !m_Settings->alternativeStyle)
        return 1.0;
    const double x = static_cast<double>(static_cast<std::uint32_t>(m_DisplayScale)) * 0.026;
    if (x == 0.0)
        return 0.2;
    // At 1:1,000,000, x is 26000 and the factor about 0.43. At 1:100,000 the quotient exceeds 1
    // and is cut to 1; at 1:5,000,000 it falls below the floor of 0.2.
    return std::max(std::min(11112.0 / x, 1.0), 0.2);
}

bool CDrawingList::IsViewingGroupShown(unsigned group) const
{
    return m_Settings && SChartDrawSettings::TestBit(m_Settings->viewingGroups, group);
}

bool CDrawingList::IsTextGroupShown(int group) const
{
    // Groups from 20 up are the small texts. Negative groups are refused before the cast to an
    // unsigned index, which would turn them into huge numbers.
    if (group < 0 || (group >= 20 && !m_ShowSmallTexts[1]))
        return false;
    return m_Settings && SChartDrawSettings::TestBit(m_Settings->textGroups, static_cast<std::size_t>(group));
}

// The pointer is borrowed from the library set. A cell that wants the alternate gets the first
// library when there is no second.
CPresentationLibrary* CDrawingList::GetPresentationLibrary() const
{
    if (!m_Libraries || m_Libraries->GetCount() == 0)
        return nullptr;
    // The second library, when there is one, is the alternate.
    if (m_AlternateLibrary && m_Libraries->GetCount() > 1)
        return m_Libraries->GetLibrary(1).get();
    return m_Libraries->GetLibrary(0).get();
}
} // namespace s57
