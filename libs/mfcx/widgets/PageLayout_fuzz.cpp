// Print scale, area, margins and printer figures as the settings store and a printer driver may hand
// them over, into the page layout: no crash and no division by zero; a refused layout changes no page
// range and leaves an all-zero page record; an accepted one gives pages whose parts lie in the area and
// whose destinations lie on the page.
#include "mfcx/widgets/DoubleBuffer.h"

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace
{
class CReader
{
public:
    CReader(const std::uint8_t* data, std::size_t size) : m_data(data), m_size(size) {}
    template <class T> T Next()
    {
        T value{};
        const std::size_t n = std::min(sizeof(T), m_size - m_at);
        std::memcpy(&value, m_data + m_at, n);
        m_at += n;
        return value;
    }

private:
    const std::uint8_t* m_data;
    std::size_t m_size;
    std::size_t m_at = 0;
};

class CNoView : public mfcx::CDoubleBuffer_Base
{
public:
    void PrepareDC(QWidget*, QPainter&) override {}
    void Draw(QWidget*, QPainter&) override {}
};

void Check(bool condition)
{
    if (!condition)
        std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    CReader in(data, size);
    // One read per statement: the order of reads inside one call's arguments is not defined.
    const double scale = in.Next<double>();
    std::int32_t edges[4], margins[4];
    for (std::int32_t& edge : edges)
        edge = in.Next<std::int32_t>();
    for (std::int32_t& margin : margins)
        margin = in.Next<std::int32_t>();
    // Left, top, width, height; the far edges worked out in 64 bits (QRect's own sum overflows), then held to int.
    const auto farEdge = [](std::int32_t start, std::int32_t length)
    {
        const std::int64_t edge = std::int64_t{start} + length - 1;
        return static_cast<int>(std::clamp<std::int64_t>(edge, INT32_MIN, INT32_MAX));
    };
    const QRect area(QPoint(edges[0], edges[1]), QPoint(farEdge(edges[0], edges[2]), farEdge(edges[1], edges[3])));
    const bool metric = in.Next<std::uint8_t>() & 1;
    mfcx::SPrinterMetrics printer;
    printer.horzRes = in.Next<std::int32_t>();
    printer.vertRes = in.Next<std::int32_t>();
    printer.logPixelsX = in.Next<std::int16_t>();
    printer.logPixelsY = in.Next<std::int16_t>();

    CNoView view;
    mfcx::SPrintInfo info;
    info.maxPage = 12345;
    const bool prepared = view.PreparePrinting(info, {scale, pvc::CDistance::Metres}, area, margins[0],
                                               margins[1], margins[2], margins[3], metric, {}, &printer);
    if (!prepared)
    {
        Check(info.maxPage == 12345 && !view.GetPrintError().isEmpty());
        return 0;
    }
    Check(info.minPage == 1 && info.maxPage >= 1 && info.maxPage <= 0xFFFF);
    info.drawRect = QRect(0, 0, printer.horzRes, printer.vertRes);
    for (const int page : {1, 2, info.maxPage})
    {
        info.currentPage = page;
        mfcx::CDoubleBufferInfo layout;
        if (!view.GetPageLayout(layout, printer, info))
        {
            Check(layout.source.isNull() && layout.destination.isNull() && layout.pagesAcross == 0);
            continue;
        }
        Check(!layout.source.isEmpty() && area.contains(layout.source));
        Check(layout.row < layout.pagesDown && layout.column < layout.pagesAcross);
        Check(info.drawRect.contains(layout.destination) || layout.destination.isEmpty());
    }
    return 0;
}
