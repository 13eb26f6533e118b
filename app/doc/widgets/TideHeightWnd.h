#pragma once
// The tide height graph of a port: the predicted height over a span of 3 hours to 31 days, one sample per
// pixel column, shaded behind by the sun's light at the port. The body is a template over the predictor
// so that its arithmetic runs against any object answering the port's questions.

#include "astro/AstroEvent.h"
#include "astro/SunPosition.h"
#include "core/AccessValueFormats.h"
#include "core/ApplicationValueFormats.h"
#include "doc/Interests.h"
#include "graph/FormatReal.h"
#include "graph/widgets/GraphLineWnd.h"
#include "mfcx/CommandIds.h"
#include "mfcx/widgets/BubbleWnd.h"
#include "mfcx/widgets/SimplePrintProcessor.h"
#include "mfcx/widgets/SystemMetrics.h"
#include "pmx/Colour.h"
#include "winx/Ticker.h"
#include "winx/widgets/ParentBackground.h"
#include "pvc/DateTime.h"
#include "pvc/Distance.h"
#include "pvc/GeoPoint.h"
#include "pvc/TimeZone.h"

#include <QApplication>
#include <QCursor>
#include <QMouseEvent>
#include <QPainter>

class QContextMenuEvent;
class QMenu;

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <memory>
#include <stdexcept>
#include <vector>

namespace hv
{
// One stretch of the shading: from hours after the start on, the sun's light is the state.
struct SDayNightSegment
{
    double hours = 0;
    // 0-2 after the sun rose through -12, -6, -0.833 degrees; 3 day at the start; 4-6 after it set
    // through -12, -6, -0.833 degrees (or below those at the start).
    int state = 0;
    friend bool operator==(const SDayNightSegment&, const SDayNightSegment&) = default;
};

// Where a graph of the span (hours) asked for at the time starts: on the hour in the zone, and for
// spans of a day or two on a fixed grid of hours from local midnight; longer spans start at midnight.
pvc::CDateTime PlaceGraphStart(const pvc::CDateTime& time, int span, const pvc::CTimeZone& zone);

// The light state at the start and then one segment per crossing of -12, -6 and -0.833 degrees.
std::vector<SDayNightSegment> ComputeDayNightSegments(const pvc::CDateTime& start, int span,
                                                      const pvc::CGeoPoint& position);

// The unit heights are shown in: the application's choice, metres without an application.
int GetShownHeightUnit();

// Colours of the seven light states: the base colour dimmed by each state's factor.
using CShadeTable = std::array<COLORREF, 7>;
CShadeTable MakeShadeTable(COLORREF base);
// The luminance of the colour scaled by the factor.
COLORREF ScaleColour(COLORREF colour, double factor);

// Marks at 0, step, 2 step ... up to the span (hours) for the time step of 10 minutes to 2 days that
// gives the most intervals below maxCount; no marks when none fits. The labels are left empty.
void BuildTimeTicks(graph::CTickMarkList& list, int span, int maxCount);

// "Tidal Height (m)", with " above " and the datum's name when the heights have one.
QString MakeHeightAxisTitle(int unit, const QString& datumName);
// The height in the shown unit by the application's formatter ("1.2 m" without one).
QString FormatShownHeight(double metres);
// The date of the time in the zone (date style 1, no time).
QString FormatShownDate(const pvc::CDateTime& time, const pvc::CTimeZone& zone);
// The time in the zone by the application's date-time formatter of the styles.
QString FormatShownTime(int dateStyle, int timeStyle, const pvc::CDateTime& time, const pvc::CTimeZone& zone);

// Where the safe-height labels go: each beside its line when the line is in the plot, the upper one
// above and the lower one below their lines when the two are closer than two text lines, else both
// inside the limits; the axis title moves down past any label it would meet.
struct SSafeLabels
{
    struct SLabel
    {
        bool shown = false;
        int y = 0;
        // Bottom-aligned on y (the text above it), else top-aligned.
        bool above = false;
        friend bool operator==(const SLabel&, const SLabel&) = default;
    };
    SLabel upper, lower;
    int titleTop = 0;
};
SSafeLabels PlaceSafeLabels(int yl, int yu, int top, int bottom, int lineHeight, int penWidth, int titleTop);

// The balloon's text: the time, a space and the height, or "not available" for a failed prediction.
QString MakeReadoutText(const QString& time, const double* metres);

// Height tick labels: one decimal.
class CFormatHeight : public graph::CFormatReal
{
public:
    QString Format(double value) const override;
};

// Time tick labels: hours after the start as a time in the zone.
class CFormatTime : public graph::CFormatReal
{
public:
    CFormatTime(const pvc::CDateTime& start, const pvc::CTimeZone& zone) : m_start(start), m_zone(zone) {}
    QString Format(double hours) const override;

private:
    pvc::CDateTime m_start;
    pvc::CTimeZone m_zone;
};

// The graph and the print job both ask for a font by the same signature: each side gets its own name.
class CTideGraphFonts : public graph::CGraphLineWnd
{
public:
    using graph::CGraphLineWnd::CGraphLineWnd;
    const LOGFONTW* GetFont(QPainter& dc) final { return GetGraphFont(dc); }
    // The points at the device's resolution, variable-pitch sans serif.
    const LOGFONTW* GetGraphFont(QPainter& dc) { return MakeFont(dc, 8, m_graphFont); }

protected:
    static const LOGFONTW* MakeFont(QPainter& dc, int points, LOGFONTW& font);
    LOGFONTW m_graphFont{};
};

class CTidePrinterFonts : public mfcx::CSimplePrinter
{
public:
    const LOGFONTW* GetFont(QPainter& dc) final { return GetPrintFont(dc); }
    virtual const LOGFONTW* GetPrintFont(QPainter& dc) = 0;
};

template <class Predictor>
class CTideHeightWndImpl : public CTideGraphFonts,
                           public CInterest_TimeZone,
                           public pmx::CSubscriber<CAccess_ValueFormats_Publisher>,
                           public CTidePrinterFonts
{
public:
    explicit CTideHeightWndImpl(Predictor* predictor, QWidget* parent = nullptr)
        : CTideGraphFonts(parent), m_predictor(predictor),
          m_balloon(std::make_unique<mfcx::CBubbleWnd>(0, 1, false))
    {
        setMouseTracking(true);
        CInterest_TimeZone::GetMonitor().AddListener(this);
        if (SValueFormats* formats = GetApplicationValueFormats(); formats && formats->publisher)
        {
            m_formats = formats->publisher;
            m_formats->Subscribe(this);
        }
    }
    ~CTideHeightWndImpl() override
    {
        m_ticker.Stop();
        if (m_formats)
            m_formats->Unsubscribe(this);
    }

    void OnChanged(void*) override { OnTimeZoneChanged(); }
    // Units changed: the heights are shown in the new unit.
    void OnPublished(CAccess_ValueFormats_Publisher&) override { Rescale(); }

    // The printed page: the whole graph in the body, sampled at the device's resolution.
    bool DrawPage(QPainter& dc, const QRect& rect, bool paginate) override
    {
        DrawInRect(dc, rect, paginate ? 1 : 0);
        return true;
    }
    const LOGFONTW* GetPrintFont(QPainter& dc) override { return MakeFont(dc, 10, m_printFont); }
    void BeginPrinting(const SPrintInfo& info) override
    {
        m_printing = true;
        m_printRect = info.body;
        Resample(GetPointCount(0));
    }
    void EndPrinting() override
    {
        m_printing = false;
        Resample(GetPointCount(0));
    }
    bool HasMorePages() override { return false; }
    bool IsPrintingJob() const { return m_printing; }

    // The page starts the readout once the window is made.
    void StartReadout()
    {
        if (!m_balloon->IsCreated())
            m_balloon->Create(this);
        m_ticker.StartSeconds(0.25);
    }
    mfcx::CBubbleWnd& GetBalloon() const { return *m_balloon; }
    int GetCursorColumn() const { return m_cursorColumn; }

    // The page's refresh: places the start, takes the safe heights (metres above the station's datum)
    // and samples the span again.
    void SetPeriod(const pvc::CDateTime& time, int span, bool safeOn, double lowerMetres, double upperMetres)
    {
        m_zone = ComputeZone();
        m_start = PlaceGraphStart(time, span, m_zone);
        m_span = span;
        const double offset = DatumOffset();
        m_lowerSafe = offset + lowerMetres;
        m_upperSafe = offset + upperMetres;
        m_cursorColumn = -1;
        m_safeOn = safeOn;
        Resample(GetPointCount(0));
        MakeShades();
        Rescale();
        OnMouseMove(0, mapFromGlobal(QCursor::pos()));
    }

    // One height per column; a failed prediction is NaN, a gap in the curve.
    void Resample(int n)
    {
        n = std::max(0, n);
        const double offset = DatumOffset();
        m_sampledMaximum = -100 + offset;
        m_samples.assign(std::size_t(n), std::numeric_limits<double>::quiet_NaN());
        for (int i = 0; i < n; ++i)
        {
            const pvc::CDateTime t = m_start + pvc::CDateTimeSpan::FromDays(double(i) * m_span / (24.0 * n));
            pvc::CDistance height;
            if (!m_predictor || !m_predictor->GetHeightAt(height, t))
                continue;
            const double metres = height.GetValue(pvc::CDistance::Metres) + offset;
            if (!std::isfinite(metres))
                continue;
            m_samples[std::size_t(i)] = metres;
            m_sampledMaximum = std::max(m_sampledMaximum, metres);
        }
        m_segments.clear();
        if (m_predictor && m_predictor->GetFeature())
            m_segments = ComputeDayNightSegments(m_start, m_span, m_predictor->GetFeature()->GetPosition());
    }

    int GetXLabelChars() override { return 4; }
    int GetPointCount(int) override { return std::max(0, m_printing ? m_printRect.width() : width()); }
    double GetValue(int, int index, int axis) override
    {
        const int n = GetPointCount(0);
        if (index < 0 || std::size_t(index) >= m_samples.size())
            throw std::out_of_range("tide height sample index");
        if (axis == 0)
            return double(m_span) * index / n;
        const double metres = m_samples[std::size_t(index)];
        return std::isfinite(metres)
                   ? pvc::CDistance(metres, pvc::CDistance::Metres).GetValue(GetShownHeightUnit())
                   : metres;
    }
    // The height range only widens while the window lives, and always holds 0 and the port's highest
    // levels.
    void GetDataRange(float& min, float& max, int axis) override
    {
        if (axis == 0)
        {
            min = 0;
            max = float(m_span);
            return;
        }
        if (GetPointCount(0) == 0 || m_samples.empty())
        {
            min = 0;
            max = 1;
            return;
        }
        const int unit = GetShownHeightUnit();
        double low = std::numeric_limits<double>::infinity(), high = -low;
        for (double metres : m_samples)
            if (std::isfinite(metres))
            {
                low = std::min(low, metres);
                high = std::max(high, metres);
            }
        if (std::isfinite(low))
        {
            m_runningMinimum = std::min(m_runningMinimum, low);
            m_runningMaximum = std::max(m_runningMaximum, high);
        }
        const double offset = DatumOffset();
        const double hat = Level(&Predictor::GetHighestAstronomicalTide) + offset;
        const double hhw = Level(&Predictor::GetHighestHighWater) + offset;
        const double top = std::max(std::max(m_sampledMaximum, hat), std::max(hhw, m_runningMaximum));
        const double bottom = std::min(m_runningMinimum, 0.0);
        max = float(1.05 * pvc::CDistance(top, pvc::CDistance::Metres).GetValue(unit));
        min = float(1.05 * pvc::CDistance(bottom, pvc::CDistance::Metres).GetValue(unit));
    }
    double GetMinTickStep(int axis) override { return axis == 1 ? 0.1 : 0; }
    graph::CSideSet GetTickSides() override { return graph::CSideSet(9); }
    bool ShowGrid(int, bool printing) override { return printing; }
    // The window's text colour (a sheet at night passes its own); black on paper.
    COLORREF GetSeriesColour(int) override { return GetInkColour(); }
    COLORREF GetAxisColour() override { return GetInkColour(); }
    COLORREF GetInkColour()
    {
        return m_printing ? RGB(0, 0, 0) : mfcx::GetSysColor(this, mfcx::COLOR_WINDOWTEXT);
    }

    // The curve in runs between failed columns.
    void DrawData(QPainter& dc) override
    {
        if (m_points.empty())
            return;
        const auto& points = m_points[0];
        const int defaultWidth = std::max(1, graph::STextMetrics::Of(dc).height / 10);
        const int w = GetSeriesLineWidth(dc, 0);
        const COLORREF colour = GetSeriesColour(0);
        QPen pen(QColor(GetRValue(colour), GetGValue(colour), GetBValue(colour)),
                 double(w > 0 ? w : defaultWidth));
        pen.setJoinStyle(Qt::RoundJoin);
        pen.setCapStyle(Qt::RoundCap);
        dc.save();
        dc.setRenderHint(QPainter::Antialiasing, true);
        dc.setBrush(Qt::NoBrush);
        dc.setPen(pen);
        const std::size_t n = std::min(points.size(), m_samples.size());
        std::size_t i = 0;
        while (i < n)
        {
            while (i < n && !std::isfinite(m_samples[i]))
                ++i;
            std::size_t j = i;
            while (j < n && std::isfinite(m_samples[j]))
                ++j;
            if (j - i == 1)
                dc.drawPoint(points[i]);
            else if (j > i)
                dc.drawPolyline(points.data() + i, int(j - i));
            i = j;
        }
        dc.restore();
    }

    // Room for the date row when the span crosses a local midnight.
    graph::SRect CalcPlotRect(graph::SRect area, QPainter& dc) override
    {
        graph::SRect plot = graph::CGraphLineWnd::CalcPlotRect(area, dc);
        if (!IsOneDay())
        {
            const graph::STextMetrics tm = graph::STextMetrics::Of(dc);
            plot.bottom -= tm.height + tm.internalLeading + tm.externalLeading;
        }
        return plot;
    }
    void FormatTickLabels(int axis, graph::CTickMarkList& list) override
    {
        if (axis == 1)
        {
            list.FormatLabels(CFormatHeight());
            return;
        }
        BuildTimeTicks(list, m_span, GetMaxTickCount(0));
        list.FormatLabels(CFormatTime(m_start, m_zone));
    }
    int GetLineWidth(QPainter& dc) override
    {
        return m_printing ? std::max(1, graph::STextMetrics::Of(dc).height / 10) : 1;
    }

    // Shading by the sun's light, then the safe-height lines and the hatching of the curve beyond them.
    void DrawBackground(QPainter& dc, const graph::SRect& area) override
    {
        const bool printing = IsPrinting(dc);
        const bool monochrome = printing && dc.device()->depth() == 1;
        const int w = GetLineWidth(dc);
        const graph::SRect& plot = m_plot;
        std::vector<int> boundaries;
        for (std::size_t i = 1; i < m_segments.size(); ++i)
            boundaries.push_back(Round(ValueToPixel(float(m_segments[i].hours), 0)));
        boundaries.push_back(plot.right);

        if (printing)
            dc.fillRect(area.ToQRect(), Qt::white);
        else
            winx::DrawParentBackground(dc, this, area.left, area.top, area.right, area.bottom);
        if (!monochrome && !m_segments.empty())
        {
            const CShadeTable table = printing ? MakeShadeTable(RGB(255, 255, 255)) : m_backgroundShades;
            int x = plot.left;
            for (std::size_t i = 0; i < m_segments.size(); ++i)
            {
                dc.fillRect(QRect(x, plot.top, boundaries[i] - x, plot.Height()), ToColour(table[Clamp(i)]));
                x = boundaries[i];
            }
        }
        // Nothing to hatch or rule without a curve.
        if (!HasSafeHeights() || m_points.empty())
            return;
        const CShadeTable table =
            printing ? MakeShadeTable(ScaleColour(RGB(255, 255, 255), 0.85)) : m_lineShades;
        const int unit = GetShownHeightUnit();
        const int yl =
            Round(ValueToPixel(float(pvc::CDistance(m_lowerSafe, pvc::CDistance::Metres).GetValue(unit)), 1));
        const int yu =
            Round(ValueToPixel(float(pvc::CDistance(m_upperSafe, pvc::CDistance::Metres).GetValue(unit)), 1));
        dc.save();
        if (!monochrome && !m_segments.empty())
        {
            std::size_t k = 0;
            QPen pen(ToColour(table[Clamp(0)]), w, Qt::SolidLine, Qt::FlatCap);
            dc.setPen(pen);
            const auto& points = m_points[0];
            for (std::size_t i = 0; i < points.size() && i < m_samples.size(); ++i)
            {
                if (!std::isfinite(m_samples[i]))
                    continue;
                const int x = Round(points[i].x()), y = Round(points[i].y());
                while (k + 1 < m_segments.size() && x > boundaries[k])
                {
                    ++k;
                    pen.setColor(ToColour(table[Clamp(k)]));
                    dc.setPen(pen);
                }
                if (y > yl)
                    dc.drawLine(x, yl, x, y);
                if (y < yu)
                    dc.drawLine(x, yu, x, y);
            }
        }
        const auto visible = [&](int y) { return plot.top <= y && y < plot.bottom; };
        if (monochrome)
        {
            dc.setPen(QPen(Qt::black, w, Qt::SolidLine, Qt::FlatCap));
            for (int y : {yl, yu})
                if (visible(y))
                    dc.drawLine(plot.left, y, plot.right, y);
        }
        else
        {
            int x = plot.left;
            for (std::size_t i = 0; i < m_segments.size(); ++i)
            {
                dc.setPen(QPen(ToColour(table[Clamp(i)]), w, Qt::SolidLine, Qt::FlatCap));
                for (int y : {yl, yu})
                    if (visible(y))
                        dc.drawLine(x, y, boundaries[i], y);
                x = boundaries[i];
            }
        }
        dc.restore();
    }

    // The date row, the safe-height labels and the axis title.
    void DrawOverlay(QPainter& dc) override
    {
        const graph::STextMetrics tm = graph::STextMetrics::Of(dc);
        const QFontMetrics fm(dc.font(), dc.device());
        const int lh = tm.height, cw = tm.aveCharWidth;
        const graph::SRect& plot = m_plot;
        dc.save();
        dc.setPen(ToColour(IsPrinting(dc) ? RGB(0, 0, 0) : mfcx::GetSysColor(this, mfcx::COLOR_WINDOWTEXT)));
        if (!IsOneDay())
            DrawDateRow(dc, fm, tm);
        int t = plot.top + (tm.externalLeading + lh) / 2;
        if (HasSafeHeights())
        {
            const int pw = GetLineWidth(dc);
            const int unit = GetShownHeightUnit();
            const int yl = Round(
                ValueToPixel(float(pvc::CDistance(m_lowerSafe, pvc::CDistance::Metres).GetValue(unit)), 1));
            const int yu = Round(
                ValueToPixel(float(pvc::CDistance(m_upperSafe, pvc::CDistance::Metres).GetValue(unit)), 1));
            const SSafeLabels labels = PlaceSafeLabels(yl, yu, plot.top, plot.bottom, lh, pw, t);
            const auto label = [&](const SSafeLabels::SLabel& l, const QString& name, double metres)
            {
                if (!l.shown)
                    return;
                const UINT align = l.above ? graph::TA_BOTTOM : graph::TA_TOP;
                TextOut(dc, plot.left, l.y, graph::TA_LEFT | align, name);
                TextOut(dc, plot.right - cw, l.y, graph::TA_RIGHT | align, FormatShownHeight(metres));
            };
            label(labels.upper, QStringLiteral(" Max Safe Height"), m_upperSafe);
            label(labels.lower, QStringLiteral(" Min Safe Height"), m_lowerSafe);
            t = labels.titleTop;
        }
        TextOut(dc, plot.left + cw, t, graph::TA_LEFT | graph::TA_TOP, GetHeightAxisTitle());
        dc.restore();
    }
    // The cursor line over the copied picture.
    void DrawOnPaint(QPainter& dc) override
    {
        if (m_cursorColumn < 0)
            return;
        dc.save();
        dc.setPen(QPen(Qt::black, 0));
        dc.drawLine(m_cursorColumn, m_plot.top, m_cursorColumn, m_plot.bottom);
        dc.restore();
    }
    // The station's name in the copy's corner, and the date when the graph holds one day.
    void DrawOnCopy(QPainter& dc, int cx, int) override
    {
        dc.save();
        dc.setFont(GraphFont(*GetGraphFont(dc)));
        dc.setPen(ToColour(mfcx::GetSysColor(this, mfcx::COLOR_WINDOWTEXT)));
        const QFontMetrics fm(dc.font(), dc.device());
        if (m_predictor && m_predictor->GetFeature())
            TextOut(dc, cx - 1, 1, graph::TA_RIGHT | graph::TA_TOP,
                    m_predictor->GetFeature()->GetDisplayName(QStringLiteral(" ")));
        if (IsOneDay())
            TextOut(dc, cx - 1, fm.height() + 2, graph::TA_RIGHT | graph::TA_TOP,
                    FormatShownDate(m_start, m_zone));
        dc.restore();
    }
    QString GetHeightAxisTitle() const
    {
        return MakeHeightAxisTitle(GetShownHeightUnit(),
                                   m_predictor ? m_predictor->GetDatumName() : QString());
    }

    // Follows the mouse over the plot with the cursor line and the balloon.
    void OnMouseMove(unsigned, const QPoint& point)
    {
        QWidget* active = QApplication::activeWindow();
        if (!active || !active->isAncestorOf(this) || !IsCursorInPlot(mapToGlobal(point)))
            return;
        ShowReadoutAt(point);
    }
    // The cursor column and the balloon at a client point; the mouse handler's work after its checks.
    void ShowReadoutAt(const QPoint& point)
    {
        InvalidateColumn(m_cursorColumn);
        m_cursorColumn = point.x();
        if (m_cursorColumn < 0)
            return;
        InvalidateColumn(m_cursorColumn);
        m_balloonCountdown = 2;
        if (!m_balloon->IsCreated())
            m_balloon->Create(this);
        m_balloon->Show(mapToGlobal(point) + QPoint(16, 16), m_readout, {});
    }
    // Every quarter second: the readout under the cursor, or the countdown to hiding the balloon.
    void OnTik(winx::TickerNumber<1>)
    {
        if (IsCursorInPlot(QCursor::pos()) && m_cursorColumn != -1)
        {
            const double hours = PixelToValue(m_cursorColumn + 1, 0);
            m_readout = ReadoutAt(hours);
            if (m_balloon->GetText() != m_readout)
                m_balloon->SetText(m_readout);
            return;
        }
        if (--m_balloonCountdown > 0)
            return;
        m_balloon->hide();
        m_balloonCountdown = 0;
        if (m_cursorColumn >= 0)
            InvalidateColumn(m_cursorColumn);
        m_cursorColumn = -1;
    }
    // The readout of the instant hours after the start.
    QString ReadoutAt(double hours) const
    {
        const QString time = CFormatTime(m_start, m_zone).Format(hours);
        pvc::CDistance height;
        if (m_predictor &&
            m_predictor->GetHeightAt(height, m_start + pvc::CDateTimeSpan::FromDays(hours / 24)))
        {
            const double metres = height.GetValue(pvc::CDistance::Metres) + DatumOffset();
            if (std::isfinite(metres))
                return MakeReadoutText(time, &metres);
        }
        return MakeReadoutText(time, nullptr);
    }
    // The window under the screen point is this one and the point lies in the plot.
    bool IsCursorInPlot(const QPoint& screenPoint) const
    {
        if (QApplication::widgetAt(screenPoint) != this)
            return false;
        const QPoint p = mapFromGlobal(screenPoint);
        return m_plot.left <= p.x() && p.x() < m_plot.right && m_plot.top <= p.y() && p.y() < m_plot.bottom;
    }

    // True when safe heights are on and the upper lies above the lower in the shown unit.
    bool HasSafeHeights() const
    {
        const int unit = GetShownHeightUnit();
        return m_safeOn && pvc::CDistance(m_upperSafe, pvc::CDistance::Metres).GetValue(unit) >
                               pvc::CDistance(m_lowerSafe, pvc::CDistance::Metres).GetValue(unit);
    }

    // The application zone changed: labels follow at once, the start at the next refresh.
    void OnTimeZoneChanged()
    {
        m_zone = ComputeZone();
        Refresh();
    }

    // Start and end on one local day of the zone: no date row.
    bool IsOneDay() const
    {
        return m_start.IsSameLocalDay(m_start + pvc::CDateTimeSpan::FromDays(m_span / 24.0), m_zone);
    }

    const pvc::CDateTime& GetStart() const { return m_start; }
    int GetSpan() const { return m_span; }
    const pvc::CTimeZone& GetZone() const { return m_zone; }
    // Metres above the datum shown, NaN where the prediction failed.
    const std::vector<double>& GetSamples() const { return m_samples; }
    const std::vector<SDayNightSegment>& GetSegments() const { return m_segments; }
    double GetLowerSafeHeight() const { return m_lowerSafe; }
    double GetUpperSafeHeight() const { return m_upperSafe; }

protected:
    // The shading is made from the face the window inherits (a sheet at night passes its own).
    void MakeShades()
    {
        const COLORREF face = mfcx::GetSysColor(this, mfcx::COLOR_BTNFACE);
        m_backgroundShades = MakeShadeTable(face);
        m_lineShades = MakeShadeTable(ScaleColour(face, 0.85));
    }
    void changeEvent(QEvent* event) override
    {
        if (event->type() == QEvent::PaletteChange)
            MakeShades();
        CTideGraphFonts::changeEvent(event);
    }
    void mouseMoveEvent(QMouseEvent* event) override
    {
        OnMouseMove(0, event->position().toPoint());
        graph::CGraphLineWnd::mouseMoveEvent(event);
    }
    // The cursor column with a pixel either side, over the plot's height.
    void InvalidateColumn(int x)
    {
        if (x >= 0)
            update(QRect(x - 1, m_plot.top, 3, m_plot.Height() + 1));
    }

    // One label per local midnight of the span, dates when they all fit, else day numbers; labels that
    // would overlap are dropped.
    void DrawDateRow(QPainter& dc, const QFontMetrics& fm, const graph::STextMetrics& tm)
    {
        const pvc::CDateTime end = m_start + pvc::CDateTimeSpan::FromDays(m_span / 24.0);
        std::vector<pvc::CDateTime> midnights;
        for (pvc::CDateTime m = m_start.Truncate(pvc::CDateTime::Day, m_zone, pvc::CDateTime::AutomaticDst);
             m <= end && midnights.size() < 64; m = m.AddLocalDay(m_zone))
            if (m >= m_start)
                midnights.push_back(m);
        if (midnights.empty())
            return;
        const int cw = tm.aveCharWidth;
        const int wd = fm.horizontalAdvance(FormatShownDate(midnights.front(), m_zone));
        const bool full = int(midnights.size()) * (wd + cw) <= m_plot.Width();
        const int y = m_plot.bottom + 2 * (tm.externalLeading + tm.height);
        int limit = m_area.left;
        for (const pvc::CDateTime& m : midnights)
        {
            const QString label = full ? FormatShownDate(m, m_zone)
                                       : QString::number(m.GetDay(m_zone, pvc::CDateTime::AutomaticDst));
            const int lw = fm.horizontalAdvance(label);
            const int x = Round(ValueToPixel(float((m - m_start).GetValue() * 24), 0));
            int left = std::max(x - lw / 2, limit);
            if (left + lw > m_area.right)
                left = m_area.right - lw;
            if (left < limit)
                continue;
            TextOut(dc, left, y, graph::TA_LEFT | graph::TA_TOP, label);
            limit = left + lw + cw;
        }
    }

    static QColor ToColour(COLORREF c) { return QColor(GetRValue(c), GetGValue(c), GetBValue(c)); }
    // The segment's state as an index of a shade table.
    std::size_t Clamp(std::size_t segment) const
    {
        return std::size_t(std::clamp(m_segments[segment].state, 0, 6));
    }

    pvc::CTimeZone ComputeZone() const
    {
        const int mode = GetTimeZoneMode();
        if (mode == 0)
            return pvc::CTimeZone::GetDefault();
        if (mode == 2 && m_predictor)
            return m_predictor->GetEffectiveZoneTime();
        return pvc::CTimeZone();
    }
    double DatumOffset() const
    {
        return m_predictor ? m_predictor->GetDatumOffset().GetValue(pvc::CDistance::Metres) : 0.0;
    }
    // 0 when the server gives no finite value.
    template <class Method> double Level(Method method) const
    {
        pvc::CDistance level(0, pvc::CDistance::Metres);
        if (!m_predictor || !(m_predictor->*method)(level))
            return 0;
        const double metres = level.GetValue(pvc::CDistance::Metres);
        return std::isfinite(metres) ? metres : 0;
    }

    Predictor* m_predictor;
    pvc::CDateTime m_start;
    int m_span = 24;
    pvc::CTimeZone m_zone = pvc::CTimeZone::GetDefault();
    std::vector<double> m_samples;
    double m_sampledMaximum = -100;
    // Both start at 0 m and only widen.
    double m_runningMaximum = 0;
    double m_runningMinimum = 0;
    double m_lowerSafe = 0;
    double m_upperSafe = 0;
    bool m_safeOn = false;
    std::vector<SDayNightSegment> m_segments;
    CShadeTable m_backgroundShades{};
    CShadeTable m_lineShades{};
    bool m_printing = false;
    QRect m_printRect;
    int m_cursorColumn = -1;
    std::unique_ptr<mfcx::CBubbleWnd> m_balloon;
    LOGFONTW m_printFont{};
    std::shared_ptr<CAccess_ValueFormats_Publisher> m_formats;
    int m_balloonCountdown = 0;
    QString m_readout;
    winx::CTicker<1, CTideHeightWndImpl> m_ticker{this};
};

class CPredictorPort;

// The graph of a port's sheet with its context menu (copy, print, scroll list and chart) and its
// one-page print; after a resize it samples the new width without rescaling.
class CTideHeightWnd : public CTideHeightWndImpl<CPredictorPort>
{
public:
    static constexpr int kMenuId = 167;
    static constexpr int kCommandCopy = mfcx::ID_EDIT_COPY;
    static constexpr int kCommandPrint = 32811;
    static constexpr int kCommandScrollListAndChart = 32866;

    explicit CTideHeightWnd(CPredictorPort* predictor, QWidget* parent = nullptr);
    ~CTideHeightWnd() override;

    // Made on first use and kept to the end of the process: "Copy", "Print", a separator and
    // "Scroll List && Chart  ", each item carrying its command id. "Print" is enabled only while a default
    // printer is set up. No default item.
    static QMenu& GetContextMenu();

    // The readout goes first, so the menu does not sit under a stale balloon; (-1, -1), from the
    // keyboard, opens at the cursor.
    void OnContextMenu(const QPoint& screenPoint);
    // Posts the menu's default command to the window, when the menu has one.
    void OnLButtonDblClk();
    void OnScrollListAndChart();
    // "Zelvane Graph", one page on the default printer with the station's heading and footer; failures
    // are reported by the job and the command returns normally.
    void OnPrint();
    void PrintGraph();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    bool event(QEvent* event) override;
    // Shows the menu and runs the chosen command on the window; tests look at the menu instead.
    virtual void TrackPopupMenu(QMenu& menu, const QPoint& screenPoint);
};
} // namespace hv
