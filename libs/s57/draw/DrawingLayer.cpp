// The background layer of an S-57 chart.
#include "s57/draw/DrawingLayer.h"

#include "s57/PresentationLibrary.h"
#include "s57/draw/DrawContext.h"

#include <QPainter>

namespace s57
{
namespace
{
constexpr int kTransparentIndex = 20;
} // namespace

CDrawingLayer_Background::CDrawingLayer_Background(std::shared_ptr<const CPresentationLibraries> libraries,
                                                   int colourIndex)
    : m_libraries(std::move(libraries)), m_colourIndex(colourIndex)
{
}

bool CDrawingLayer_Background::SetDrawParameters(const vc::SDrawParameters& parameters)
{
    if (!m_parameters.IsSameAs(parameters))
    {
        m_parameters = parameters;
        m_needsPrepare = true;
    }
    // The base interface asks for an answer the background never gives.
    return false;
}

void CDrawingLayer_Background::SetColourIndex(int index)
{
    if (index == m_colourIndex)
        return;
    m_colourIndex = index;
    m_needsPrepare = true;
}

// Copies the libraries and colour index into the holder members that Draw reads, so a change made
// through a setter reaches the picture only after the next Prepare.
void CDrawingLayer_Background::Prepare(const void*, int)
{
    if (!m_needsPrepare)
        return;
    m_holderLibraries = m_libraries;
    m_holderColourIndex = m_colourIndex;
    if (m_libraries && m_libraries->GetCount() > 0 && m_libraries->GetLibrary(0) &&
        (!m_lastParameters.IsSameAs(m_parameters) || !m_palette.IsBuilt()))
    {
        m_lastParameters = m_parameters;
        const int mode = m_parameters.mode;
        // A mode outside the palette range keeps the palette built earlier; if there was none,
        // Draw paints nothing.
        if (mode >= 0 && mode < CPaletteDB::ePaletteCount)
            m_palette.Build(m_libraries->GetLibrary(0)->GetPaletteDB().GetPalette(mode), m_parameters.a,
                            m_parameters.b);
    }
    // Cleared even without libraries: Draw then returns early, and SetLibraries raises the flag
    // again.
    m_needsPrepare = false;
}

void CDrawingLayer_Background::Draw(QPainter& painter, const geo::RECT& rect, const geo::RECT&, geo::CGeoPix&,
                                    bool)
{
    if (!m_holderLibraries || !m_palette.IsBuilt())
        return;
    // The right and bottom edges are exclusive: left 10 and right 266 give a width of 256, pixels
    // 10 to 265.
    const QRect r(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
    if (m_holderColourIndex == kTransparentIndex)
    {
        const QPainter::CompositionMode mode = painter.compositionMode();
        // Under source-over blending a fill with alpha 0 would change nothing; Source overwrites
        // the pixels with it. The caller's mode is put back afterwards.
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.fillRect(r, QColor::fromRgba(0));
        painter.setCompositionMode(mode);
        return;
    }
    const CDrawContext dc(painter, m_palette.GetDrawPalette());
    // Index 5 becomes 0x1000005, which the context resolves to palette entry 5.
    painter.fillRect(r, dc.GetQColor(255, CDrawContext::PaletteColour(m_holderColourIndex)));
}
} // namespace s57
