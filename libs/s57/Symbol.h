#pragma once
// A compiled point symbol, complex line style or area pattern of the presentation library: vector
// drawing commands in hundredths of a millimetre relative to the symbol's pivot (y downwards), and the
// few values derived from them that drawing needs. The symbol tables own the objects; the library's
// symbol builders and the station symbology make them. Built once, never changed afterwards.

#include "geo/GeoPix.h"
#include "geo/PixelRect.h"
#include "s57/SharedTextFontRef.h"
#include "vc/PixelPolylines.h"

#include <QString>

#include <cstdint>
#include <vector>

class QPainterPath;
class QString;

namespace s57
{
class CDrawContext;
class CPatternArea;
class CSymbol;

// Each edge of a float rectangle rounded half away from zero.
geo::RECT ToPixelRect(const vc::SRectF& r);

// A symbol that a command draws: its object once resolved, its name until then.
struct SSymbolRef
{
    SSymbolRef() = default;
    explicit SSymbolRef(const QString& symbolName) : name(symbolName) {}
    bool HasName() const { return !name.isEmpty(); }

    const CSymbol* symbol = nullptr; // owned by the symbol table
    QString name;
    int number = 0; // the point symbol's number in the library's table; 0 while not known
};

// The symbols' drawing members are defined with the drawing code (s57/draw/SymbolDraw.cpp and
// SymbolLines.cpp), so that the chart data itself needs no GUI library.
class CSymbol
{
public:
    // Pen, brush and the transform from 0.01 mm to pixels of one drawing (s57/draw/SymbolDraw.h).
    class CDrawState;

    struct SPoint
    {
        int x = 0;
        int y = 0;
        bool operator==(const SPoint&) const = default;
    };

    struct SBox
    {
        int left = 0;
        int top = 0;
        int right = 0;
        int bottom = 0;
        bool operator==(const SBox&) const = default;
    };

    // One drawing command. Types and operands:
    //  0 pen: a colour, b width          1 fill: a colour, b transparency 0-3
    //  2 polyline, 3 polygon outline, 6 filled polygon: a first point, b point count
    //  4 circle outline, 7 filled circle: a centre point, b radius    5 dot: a point
    //  8-10 referenced symbol (upright, tangential, perpendicular): a symbol, b point
    //  11, 12 text (centred, top-aligned): a text, b point
    //  13 image: a image, b first of three corner points
    //  14 filled figure: up to three parts in a, b, c, each the start point in the low 16 bits and the
    //     count in the high 16 bits (signed); count 0 ends the list, -r is a circle of radius r.
    // Colours 0x1000000-0x1FFFFFF refer to the palette (entry in the low byte); others are RGB.
    struct SCommand
    {
        std::int32_t type = 0;
        std::int32_t a = 0;
        std::int32_t b = 0;
        std::int32_t c = 0;
        bool operator==(const SCommand&) const = default;

        // A command of the station symbology's compact tables: pen and fill colours are palette
        // numbers, and a filled figure is its one part (start a, count b).
        static SCommand Convert(const SCommand& compact);

        // Points this command's run to the first earlier run of the same points, moving all of its
        // point indices by the same amount. Returns the run's start; -1 for a command without points
        // or one whose run does not lie within points.
        int ShareRun(const std::vector<SPoint>& points);
    };

    static constexpr std::int32_t kPaletteColour = 0x1000000;

    // A point symbol. unitsPerInch is the unit of box, points, pen widths and radii: 2540 keeps them,
    // 254 (tenths of a millimetre) multiplies them by ten.
    CSymbol(const QString& kind, const QString& name, const SBox& box, const QString& description,
            const QString& vectorText, int unitsPerInch, std::vector<SPoint> points,
            std::vector<SSymbolRef> symbols, std::vector<QString> texts, std::vector<SCommand> commands);
    // A complex line style; joinLines is false only for the CHCRDEL and CHCRID styles.
    CSymbol(const QString& kind, const QString& name, const SBox& box, const QString& description,
            const QString& vectorText, int unitsPerInch, std::vector<SPoint> points,
            std::vector<SSymbolRef> symbols, std::vector<QString> texts, std::vector<SCommand> commands,
            bool joinLines);
    // An area pattern: minimum distance between pattern symbols (same unit) and staggered rows.
    CSymbol(const QString& kind, const QString& name, const SBox& box, const QString& description,
            const QString& vectorText, int unitsPerInch, std::vector<SPoint> points,
            std::vector<SSymbolRef> symbols, std::vector<QString> texts, std::vector<SCommand> commands,
            int spacing, bool staggered);

    // Drops the points no command uses, keeping their order, and renumbers the commands' indices.
    static void CompactPoints(std::vector<SPoint>& points, std::vector<SCommand>& commands);

    // The pixels the symbol may touch drawn with its pivot at position, turned clockwise by rotation
    // degrees, at resolution pixels per inch: its box's corners, two pixels more on each side for the pen.
    geo::RECT GetExtent(const geo::SPixelF& position, double rotation, double resolution) const;
    // The anchor in pixels at the resolution, each axis rounded half away from zero.
    geo::POINT GetAnchorPixels(double resolution) const;
    // The box's height in pixels, rounded.
    int GetHeightPixels(double resolution) const;

    // How line styles measure their texts (0.01 mm, centred on the point) while they are analysed. The
    // drawing code installs the real measure; without it a text counts as its point alone.
    using TextMeasure = SBox (*)(const QString& text, const SPoint& at);
    static void SetTextMeasure(TextMeasure measure);

    // Drawing (defined with the drawing code). Nothing here throws or reports: painter failures are the
    // painter's, and a missing called symbol draws nothing.
    void DrawAt(CDrawContext& dc, const geo::SPixelF& position, double rotation, double resolution) const;
    void Draw(CDrawContext& dc, CDrawState& state) const;
    void ExecuteCommand(CDrawContext& dc, CDrawState& state, const SCommand& command) const;
    // A text of a symbol as drawn at scale 1 (0.01 mm), centred on the point.
    static SBox MeasureText(const QString& text, const SPoint& at);
    // Line styles along pixel polylines: true when a part of at least two points was drawn.
    bool DrawAlongPolylines(CDrawContext& dc, const vc::CPixelPolylines& polylines, double resolution) const;
    void DrawDashed(CDrawContext& dc, CDrawState& state, const geo::SPixelF* points, int count) const;
    void DrawRepeated(CDrawContext& dc, CDrawState& state, const geo::SPixelF* points, int count) const;
    void SetJoinPen(CDrawContext& dc, CDrawState& state) const;
    // Area patterns: the grid is anchored at centre minus the phase (0.01 mm) so that neighbouring
    // areas share it. False for an area without points.
    bool FillPattern(CDrawContext& dc, const vc::CPixelPolygons& area, const geo::POINT& phase, double resolution,
                     const geo::POINT& centre) const;
    bool FillPattern(CDrawContext& dc, const geo::POINT* points, int count, const geo::POINT& phase,
                     double resolution, const geo::POINT& centre) const;
    bool TilePattern(CDrawContext& dc, CPatternArea& area, const geo::POINT& phase, double resolution,
                     const geo::POINT& centre) const;
    // Moves a phase (0.01 mm) by a pixel offset, modulo the pattern's period on each axis.
    void GetPatternPhase(geo::SPixelF& phase, double resolution, const geo::SPixelF& offset) const;
    // Width and height of one pattern cell in pixels; twice the row step for staggered patterns.
    geo::SIZE GetPatternCell(const CDrawState& state) const;

    const QString& GetKind() const { return m_kind; }
    const QString& GetName() const { return m_name; }
    const SBox& GetBox() const { return m_box; }
    const QString& GetDescription() const { return m_description; }
    const QString& GetVectorText() const { return m_vectorText; }
    const std::vector<SPoint>& GetPoints() const { return m_points; }
    const std::vector<SSymbolRef>& GetSymbols() const { return m_symbols; }
    std::vector<SSymbolRef>& GetSymbols() { return m_symbols; } // resolved by the point-symbol table
    const std::vector<QString>& GetTexts() const { return m_texts; }
    const std::vector<SCommand>& GetCommands() const { return m_commands; }
    bool GetJoinLines() const { return m_joinLines; }
    int GetSpacing() const { return m_spacing; }
    bool IsStaggered() const { return m_staggered; }
    const SPoint& GetAnchor() const { return m_anchor; }
    std::int32_t GetColour() const { return m_colour; }
    int GetPenWidth() const { return m_penWidth; }
    int GetColourCount() const { return m_colourCount; }
    int GetLength() const { return m_length; }
    bool IsDashPattern() const { return m_isDashPattern; }
    // Start of the first dash and the dash and gap lengths, in pen widths.
    float GetDashOffset() const { return m_dashOffset; }
    const std::vector<float>& GetDashes() const { return m_dashes; }

private:
    enum class EShape
    {
        Point,
        Line,
        Pattern
    };

    CSymbol(EShape shape, const QString& kind, const QString& name, const SBox& box,
            const QString& description, const QString& vectorText, int unitsPerInch,
            std::vector<SPoint> points, std::vector<SSymbolRef> symbols, std::vector<QString> texts,
            std::vector<SCommand> commands, bool joinLines, int spacing, bool staggered);
    void AnalyseDashes();

    QString m_kind;
    QString m_name;
    SBox m_box;
    QString m_description;
    QString m_vectorText;
    std::vector<SPoint> m_points;
    std::vector<SSymbolRef> m_symbols;
    std::vector<QString> m_texts;
    std::vector<SCommand> m_commands;
    bool m_joinLines = true;
    int m_spacing = 0;
    bool m_staggered = false;
    SPoint m_anchor;
    std::int32_t m_colour = 0;
    int m_penWidth = 1;
    int m_colourCount = 0;
    int m_length = 0;
    bool m_isDashPattern = false;
    float m_dashOffset = 0;
    std::vector<float> m_dashes;
    // Keeps the shared symbol font alive while any symbol is.
    CSharedTextFontRef m_fontRef;
};
} // namespace s57
