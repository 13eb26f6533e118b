#pragma once
// The draw state of one symbol drawing: pen, brush and the transform from the symbol's 0.01 mm to
// pixels (turned clockwise on the screen), plus the shared font of symbol texts.

#include "s57/Symbol.h"
#include "vc/PixelAreaBuilder.h"

#include <QBrush>
#include <QFont>
#include <QPainterPath>
#include <QPen>
#include <QPointF>
#include <QVarLengthArray>

#include <array>
#include <cstddef>
#include <vector>

namespace s57
{
// Pixels per 0.01 mm at one pixel per inch.
constexpr double kSymbolInchesPer100thMm = 0.0003937008;
// The em size of symbol texts in 0.01 mm.
constexpr double kSymbolTextEm = 476.25;

// The one font of symbol texts at an em size in pixels. Safe from any thread: the font is made and
// replaced under a lock, and each caller gets its own copy.
QFont GetSymbolFont(double emSize);

// Draws a point symbol as DrawAt does, but always through the painter, never from a kept image.
void DrawSymbolThroughPainter(const CSymbol& symbol, CDrawContext& dc, const geo::SPixelF& position, double rotation,
                              double resolution);
// How many images of drawn point symbols this thread keeps.
std::size_t GetKeptSymbolImageCount();

class CSymbol::CDrawState
{
public:
    // Symbols calling symbols deeper than this draw nothing more.
    static constexpr int kMaxDepth = 8;

    CDrawState(double rotation, double resolution, const geo::SPixelF& translation = {});
    // The state of a symbol that callerSymbol, drawn with caller, calls.
    CDrawState(double rotation, double resolution, const geo::SPixelF& translation, const CDrawState& caller,
               const CSymbol& callerSymbol);

    // Recomputes the transform only when the angle or the resolution changes.
    void Set(double rotation, double resolution);
    void SetTranslation(const geo::SPixelF& translation) { m_translation = translation; }

    QPointF Map(const SPoint& p) const
    {
        return {m_sc * p.x - m_ss * p.y + m_translation.x, m_ss * p.x + m_sc * p.y + m_translation.y};
    }
    // Every point of the symbol into the buffer.
    void Transform(const std::vector<SPoint>& points);

    double GetRotation() const { return m_rotation; }
    double GetResolution() const { return m_resolution; }
    // Pixels per 0.01 mm.
    double GetScale() const { return m_scale; }
    double GetSin() const { return m_sin; }
    double GetCos() const { return m_cos; }
    const geo::SPixelF& GetTranslation() const { return m_translation; }
    int GetDepth() const { return m_depth; }
    // Whether the symbol is one of those whose drawing called this state's symbol. A library may call
    // in a circle, and each turn would draw again everything that every symbol on it calls.
    bool IsCalledFrom(const CSymbol& symbol) const;

    QPen pen{Qt::black, 1};
    QBrush brush{Qt::black};
    bool valid = true;
    QVarLengthArray<QPointF, 64> buffer;
    // The outline of a wide stroke, relative to the pivot, with its rings where it has no curves.
    struct SOutline
    {
        QPainterPath path;
        bool flat = false; // whether points and counts hold its rings
        std::vector<QPointF> points;
        std::vector<int> counts;
    };
    // The outlines of wide strokes made once for this rotation and resolution, one per command (empty
    // where the command draws itself).
    const std::vector<SOutline>* outlines = nullptr;

private:
    double m_rotation = 0;
    double m_resolution = 0;
    double m_sin = 0;
    double m_cos = 1;
    double m_scale = 0;
    double m_sc = 0; // scale × cos
    double m_ss = 0; // scale × sin
    geo::SPixelF m_translation;
    int m_depth = 0;
    // The symbols drawing this one, outermost first; m_depth of them.
    std::array<const CSymbol*, kMaxDepth> m_callers{};
};
} // namespace s57
