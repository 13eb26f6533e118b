#pragma once
// The tide height graph of a port: the predicted height over a span of 3 hours to 31 days, one sample per
// pixel column, shaded behind by the sun's light at the port. The body is a template over the predictor
// so that its arithmetic runs against any object answering the port's questions.

#include "astro/AstroEvent.h"
#include "astro/SunPosition.h"
#include "core/AccessValueFormats.h"
#include "core/ApplicationValueFormats.h"
#include "doc/Interests.h"
#include "graph/widgets/GraphLineWnd.h"
#include "mfcx/widgets/SystemMetrics.h"
#include "pvc/DateTime.h"
#include "pvc/Distance.h"
#include "pvc/GeoPoint.h"
#include "pvc/TimeZone.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <limits>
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

template <class Predictor> class CTideHeightWndImpl : public graph::CGraphLineWnd
{
public:
    explicit CTideHeightWndImpl(Predictor* predictor, QWidget* parent = nullptr)
        : graph::CGraphLineWnd(parent), m_predictor(predictor)
    {
    }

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
        Rescale();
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
    COLORREF GetSeriesColour(int) override { return mfcx::GetSysColor(mfcx::COLOR_WINDOWTEXT); }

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

    const pvc::CDateTime& GetStart() const { return m_start; }
    int GetSpan() const { return m_span; }
    const pvc::CTimeZone& GetZone() const { return m_zone; }
    // Metres above the datum shown, NaN where the prediction failed.
    const std::vector<double>& GetSamples() const { return m_samples; }
    const std::vector<SDayNightSegment>& GetSegments() const { return m_segments; }
    double GetLowerSafeHeight() const { return m_lowerSafe; }
    double GetUpperSafeHeight() const { return m_upperSafe; }

protected:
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
    bool m_printing = false;
    QRect m_printRect;
    int m_cursorColumn = -1;
};
} // namespace hv
