#pragma once
// A side view of the user's vessel at the predicted height of tide: the sea, the seabed at the port's
// shallowest depth, the vessel with its draught, under-keel allowance and mast, and a bridge at the
// lowest obstruction. A column at the right names every level; the names of values entered elsewhere
// are links. Warning icons mark where the vessel would touch the bottom or the bridge.

#include "mfcx/widgets/XWnd.h"
#include "pvc/Distance.h"

#include <QRect>
#include <QString>

#include <array>
#include <functional>
#include <vector>

class QPainter;

namespace hv
{
class CPredictor;

// The levels the window is given, in metres, in this order.
enum EClearanceLevel
{
    ClearanceDepth,       // shallowest depth below chart datum, positive downwards
    ClearanceHighWater,   // the obstruction's reference level above chart datum; 0: no obstruction
    ClearanceObstruction, // the obstruction above its reference level
    ClearanceTide,        // height of tide
    ClearanceDraught,
    ClearanceAllowance, // wanted between keel and seabed
    ClearanceMast,      // highest point above the waterline
    ClearanceLevelCount
};

using ClearanceLevels = std::array<double, ClearanceLevelCount>;

// Where the diagram's lines go: fractions of the diagram's height from its top.
struct SClearancePositions
{
    double obstruction = 0;
    double datumLine = 0.6;
    double chartDatum = 0.8;
    double seabed = 0;
    double waterSurface = 0.5;
    double waterline = 0.5;
    double keel = 0.6;
    double keelAllowance = 0.65;
    double masthead = 0.4;
};

// The levels as the diagram takes them: a value that is not finite counts as 0, any other is kept
// within ±10 km, and the vessel's sizes are at least 0.
ClearanceLevels SanitiseClearanceLevels(const ClearanceLevels& levels);

// The positions for the levels with the shown datum's offset. A very deep port and a very high
// obstruction are drawn compressed. The levels are taken sanitised, so every position is finite.
SClearancePositions ComputeClearancePositions(const ClearanceLevels& levels, double datumOffset);

// The label kinds, in drawing order.
enum EClearanceLabel
{
    LabelDepth,
    LabelHighWater, // MHWS / MHHW
    LabelHat,
    LabelObstruction,
    LabelTide,
    LabelDraught,
    LabelAllowance,
    LabelMast,
    LabelChartDatum,
    LabelKindCount
};

struct SClearanceLabel
{
    QString text; // "$" separates a second line
    double y = 0; // pixels from the top of the label column
    int kind = 0;
    int lines = 1;
};

struct SClearanceHotSpot
{
    QRect rect;
    int kind = 0;
};

// Moves the labels apart so that each occupies lines × lineH from its y down without overlapping the
// others, each as near its own y as they allow, within 0 … bound. Sorts them by y. The y's become
// whole pixels.
void DeclutterLabels(std::vector<SClearanceLabel>& labels, int lineH, int bound);

class CClearanceWnd : public mfcx::CXWnd
{
public:
    CClearanceWnd(CPredictor* predictor, QWidget* parent = nullptr);
    ~CClearanceWnd() override;

    // Takes the levels (metres, stored datum) and the shown datum's offset; the caller repaints.
    void SetData(const ClearanceLevels& levels, bool obstructionAboveHat, const pvc::CDistance& datumOffset);
    // Not set up: the window shows a message instead of the diagram.
    void ClearData();

    bool HasData() const { return m_hasData; }
    bool IsHatAvailable() const { return m_hatAvailable; }
    const ClearanceLevels& GetLevels() const { return m_levels; }
    const SClearancePositions& GetPositions() const { return m_positions; }
    // The links drawn by the last paint.
    const std::vector<SClearanceHotSpot>& GetHotSpots() const { return m_hotSpots; }
    // Where the last paint put the warning icons.
    const std::vector<QPoint>& GetWarnings() const { return m_warnings; }
    bool IsVisited(int kind) const { return m_visited[std::size_t(kind)]; }
    bool IsLinkKind(int kind) const;
    // The label of the kind with the formatted value, or empty when the kind is not shown.
    QString GetLabelText(int kind) const;

    // What a click on the draught, allowance or mast height opens (the vessel options); nothing unset.
    void SetVesselLinkHandler(std::function<void()> handler) { m_vesselLink = std::move(handler); }

    static const QString& GetNotSetUpText();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    struct SLayout;
    SLayout MakeLayout(QPainter& dc) const;
    void DrawLabels(QPainter& dc, const SLayout& l);
    void DrawSeaAndSeabed(QPainter& dc, const SLayout& l) const;
    void DrawVessel(QPainter& dc, const SLayout& l) const;
    void DrawBridge(QPainter& dc, const SLayout& l) const;
    void DrawWarnings(QPainter& dc, const SLayout& l);
    double GetLabelPosition(int kind) const;
    const SClearanceHotSpot* HitTest(QPoint point) const;

    CPredictor* m_predictor;
    ClearanceLevels m_levels{};
    bool m_obstructionAboveHat = true;
    bool m_hasData = false;
    bool m_hatAvailable = false;
    pvc::CDistance m_datumOffset;
    SClearancePositions m_positions;
    std::vector<SClearanceHotSpot> m_hotSpots;
    std::vector<QPoint> m_warnings;
    std::array<bool, LabelKindCount> m_visited{};
    std::function<void()> m_vesselLink;
};
} // namespace hv
