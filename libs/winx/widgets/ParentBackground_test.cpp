/*
 * Draws a small rectangle through DrawParentBackground and reads back what was painted. A parent
 * widget answers the colour request with a green brush or leaves it unanswered, and a fake printer
 * device stores the colour of each rectangle it is asked to fill. Filled runs one drawing on
 * either kind of device and returns the resulting colour, so the test compares the sources one by
 * one with the same call.
 */
#include "winx/widgets/ParentBackground.h"

#include "winx/MessageEvent.h"

#include "testing/widgets/WidgetTest.h"

#include <QApplication>
#include <QPaintEngine>
#include <QPainter>
#include <QWidget>

#include <gtest/gtest.h>

#include <vector>

namespace winx
{
namespace
{
using ParentBackground = zvtest::WidgetTest;

// A parent that answers the control-colour request with its own brush, when it has one.
class CParent : public QWidget
{
public:
    QBrush brush{QColor(10, 200, 30)};
    bool answers = true;
    QWidget* askedFor = nullptr;

protected:
    bool event(QEvent* e) override
    {
        if (e->type() != CMessageEvent::EventType())
            return QWidget::event(e);
        auto* m = static_cast<CMessageEvent*>(e);
        if (m->m_message == WM_CTLCOLORSTATIC && answers)
        {
            askedFor = reinterpret_cast<QWidget*>(m->m_lParam);
            m->m_result = reinterpret_cast<LRESULT>(&brush);
        }
        return true;
    }
};

// A printer as far as the painter can tell, whose engine records the brush of each filled rectangle.
class CPrinterDevice : public QPaintDevice
{
public:
    int devType() const override { return QInternal::Printer; }
    QPaintEngine* paintEngine() const override { return &m_engine; }
    const std::vector<QColor>& Fills() const { return m_engine.fills; }

protected:
    int metric(PaintDeviceMetric metric) const override
    {
        // 32 bits deep, 72 dots per inch, and 100 for every other metric, width and height among
        // them.
        return metric == PdmDepth ? 32 : metric == PdmDpiX || metric == PdmDpiY ? 72 : 100;
    }

private:
    struct SEngine : QPaintEngine
    {
        bool begin(QPaintDevice*) override { return true; }
        bool end() override { return true; }
        void updateState(const QPaintEngineState& state) override
        {
            // The painter reports a changed brush here before it draws, so the rectangles that
            // follow can record its colour.
            if (state.state() & DirtyBrush)
                brush = state.brush();
        }
        void drawRects(const QRect*, int count) override
        {
            for (int i = 0; i < count; ++i)
                fills.push_back(brush.color());
        }
        void drawRects(const QRectF*, int count) override
        {
            for (int i = 0; i < count; ++i)
                fills.push_back(brush.color());
        }
        void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
        Type type() const override { return User; }
        QBrush brush;
        std::vector<QColor> fills;
    };
    // paintEngine is const but hands out a pointer the painter writes through.
    mutable SEngine m_engine;
};

// Pixel 5, 4 lies inside the rectangle, which covers columns 2 to 7 and rows 2 to 5. On the
// printer the last recorded fill is read, so at least one must have happened.
QColor Filled(QPaintDevice& device, QWidget* window)
{
    QPainter painter(&device);
    painter.setBrush(Qt::blue);
    DrawParentBackground(painter, window, 2, 2, 8, 6);
    EXPECT_EQ(painter.brush().color(), QColor(Qt::blue)); // the painter's brush is kept
    painter.end();
    return device.devType() == QInternal::Printer ? static_cast<CPrinterDevice&>(device).Fills().back()
                                                  : static_cast<QImage&>(device).pixelColor(5, 4);
}
} // namespace

TEST_F(ParentBackground, TheParentsBrushElseTheButtonColourElseWhiteWhenPrinting)
{
    CParent parent;
    QWidget child(&parent);
    QImage image(10, 10, QImage::Format_RGB32);
    image.fill(Qt::black);
    EXPECT_EQ(Filled(image, &child), QColor(10, 200, 30));
    EXPECT_EQ(parent.askedFor, &child);
    EXPECT_EQ(image.pixelColor(1, 1), QColor(Qt::black)); // outside the rectangle
    EXPECT_EQ(image.pixelColor(8, 4), QColor(Qt::black)); // right edge excluded

    const QColor button = QApplication::palette().color(QPalette::Active, QPalette::Button);
    // The parent still takes the message but sets no brush, so the palette decides.
    parent.answers = false;
    EXPECT_EQ(Filled(image, &child), button);
    EXPECT_EQ(Filled(image, &parent), button); // no parent to ask
    EXPECT_EQ(Filled(image, nullptr), button);

    parent.answers = true;
    CPrinterDevice printer;
    EXPECT_EQ(Filled(printer, &child), QColor(Qt::white));
    // One fill in all: white is not followed by the parent's brush even though the parent would
    // answer.
    EXPECT_EQ(printer.Fills().size(), 1u);
}
} // namespace winx
