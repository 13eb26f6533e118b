/*
 * Tests a window that paints scrolled content from a kept image, and a picture window that dims
 * with the palette. ColumnTable supplies extent and content through overrides and counts the calls
 * it gets, so a test takes a counter's value, acts, and compares it to see whether drawing or
 * layout was redone. TableFixture shows such a table, 40 pixels wide, with a horizontal bar, and
 * paints it once before a test starts. The picture test reads single pixels back from a grab of
 * the window.
 */
#include "mfcx/widgets/VirtualWnd.h"

#include "testing/widgets/WidgetTest.h"

#include <QDir>
#include <QPainter>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QGuiApplication>
#include <QTest>

using namespace mfcx;

namespace
{
using VirtualWnd = zvtest::WidgetTest;
using BitmapWnd = zvtest::WidgetTest;

// Columns 10 pixels wide, each filled with a grey of its index.
class ColumnTable : public CVirtualWnd
{
public:
    int m_units = 10;
    int m_draws = 0;
    int m_layouts = 0;
    int m_pages = 0;

    void Changed(int units)
    {
        m_units = units;
        InvalidateContent();
    }

protected:
    // The page follows the width: 40 pixels give 4 columns. With pageOnly the total is left
    // unwritten, so the caller has to go on using the one it got before; m_layouts therefore
    // counts just the full queries.
    void GetExtent(int& total, int& page, bool pageOnly) override
    {
        page = width() / 10;
        ++m_pages;
        if (!pageOnly)
        {
            ++m_layouts;
            total = m_units;
        }
    }
    void DrawContent(QPainter& painter) override
    {
        ++m_draws;
        // Column i lands at (i - position) * 10, so at position 6 column 6 fills x 0 to 9 with
        // grey 120. The grey stays within 255 up to index 12, enough for the ten units used here.
        for (int i = GetScrollPosition(); i < m_units; ++i)
            painter.fillRect((i - GetScrollPosition()) * 10, 0, 10, height(), QColor(i * 20, i * 20, i * 20));
    }
};

struct TableFixture
{
    // Declared before the table, which is given its address, so that it is destroyed after it.
    QScrollBar bar{Qt::Horizontal};
    ColumnTable table;

    TableFixture()
    {
        table.resize(40, 30); // 4 of 10 columns fit
        table.SetScrollBar(&bar, true);
        table.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&table));
        table.repaint(); // the first paint lays out
    }
};

// A palette whose type a test can set; the change is announced with NotifyAll after the new type
// is stored, so an observer that asks at once reads the new value.
class TestPalette : public pmx::CInterestSubjectImpl<pmx::CInterestSubject_DisplayPaletteInterface>
{
public:
    int m_type = 0;
    pmx::SDisplayPaletteSettings GetPaletteSettings() override { return {m_type, 1, 1}; }
    pmx::SDisplayPaletteSettings GetPaletteSettingsFolded() override { return {m_type, 1, 1}; }
    bool UseWindowsTheme() override { return false; }
    COLORREF AdjustColour(COLORREF colour) override { return colour; }
    pmx::SDisplayPaletteSettings GetPaletteSettingsEx(int) override { return {m_type, 1, 1}; }
    void SetPaletteSettings(const pmx::SDisplayPaletteSettings& settings, bool) override
    {
        m_type = settings.type;
        NotifyAll();
    }
    void Refresh() override {}
};
} // namespace

TEST_F(VirtualWnd, PagingRedrawsOncePerChangeAndStopsAtTheLastPage)
{
    TableFixture f;
    EXPECT_TRUE(f.bar.isEnabled());
    EXPECT_EQ(f.bar.minimum(), 0);
    EXPECT_EQ(f.bar.maximum(), 6); // units 0-9, page 4
    EXPECT_EQ(f.bar.pageStep(), 4);
    // The fixture has painted already, so draws are counted from here.
    const int draws = f.table.m_draws;

    // 0 + 4 = 4; 4 + 4 = 8 is cut to the last full page, 10 - 4 = 6; the third page down stays at
    // 6.
    const int expected[] = {4, 6, 6};
    for (int i = 0; i < 3; ++i)
    {
        f.table.OnScrollCommand(CVirtualWnd::SB_PAGEDOWN, 0);
        f.table.repaint();
        f.table.repaint(); // a second paint copies
        EXPECT_EQ(f.table.GetScrollPosition(), expected[i]);
        EXPECT_EQ(f.bar.value(), expected[i]);
    }
    // Six paints but two changes of position, so two draws: a page down at the end must not throw
    // the image away.
    EXPECT_EQ(f.table.m_draws, draws + 2);
    // The image holds the columns from the position on.
    EXPECT_EQ(f.table.CopyToBitmap().pixelColor(5, 5), QColor(120, 120, 120));
}

TEST_F(VirtualWnd, ScrollCodesMoveAsTheyShould)
{
    TableFixture f;
    // The rows run in order on one table, each starting where the last one ended. A thumb position
    // is ignored while thumb tracking moves; tracking to 9 is cut to 6, and a page up from there
    // gives 6 - 4 = 2. Code 8 moves nothing.
    const struct
    {
        int code, thumb, position;
    } cases[] = {
        {CVirtualWnd::SB_LINEDOWN, 0, 1},   {CVirtualWnd::SB_LINEUP, 0, 0},
        {CVirtualWnd::SB_LINEUP, 0, 0},     {CVirtualWnd::SB_THUMBPOSITION, 5, 0},
        {CVirtualWnd::SB_THUMBTRACK, 5, 5}, {CVirtualWnd::SB_THUMBTRACK, 9, 6},
        {CVirtualWnd::SB_PAGEUP, 0, 2},     {8, 0, 2},
    };
    for (const auto& c : cases)
    {
        f.table.OnScrollCommand(c.code, c.thumb);
        EXPECT_EQ(f.table.GetScrollPosition(), c.position) << "code " << c.code << " thumb " << c.thumb;
    }
    // Moving the bar itself scrolls too.
    f.bar.setValue(3);
    EXPECT_EQ(f.table.GetScrollPosition(), 3);
}

TEST_F(VirtualWnd, FewerUnitsPullThePositionBackAndDisableTheBar)
{
    TableFixture f;
    f.table.OnScrollCommand(CVirtualWnd::SB_THUMBTRACK, 6);
    f.table.Changed(3);
    // Three units fit in a page of four, so 0 is the one valid position. The test asks without a
    // repaint of its own, so the position may not wait for one.
    EXPECT_EQ(f.table.GetScrollPosition(), 0);
    EXPECT_FALSE(f.bar.isEnabled());
    f.table.OnScrollCommand(CVirtualWnd::SB_PAGEDOWN, 0);
    EXPECT_EQ(f.table.GetScrollPosition(), 0);
}

TEST_F(VirtualWnd, OnlyAResizeAcrossTheScrollDirectionRedoesTheLayout)
{
    TableFixture f;
    const int layouts = f.table.m_layouts;
    // The bar is horizontal, so a new width changes the page alone: 60 / 10 = 6.
    f.table.resize(60, 30); // along: page only
    EXPECT_EQ(f.table.m_layouts, layouts);
    EXPECT_EQ(f.bar.pageStep(), 6);
    f.table.resize(60, 50); // across: layout
    EXPECT_EQ(f.table.m_layouts, layouts + 1);
}

TEST_F(VirtualWnd, WithoutAScrollBarNothingScrolls)
{
    ColumnTable table;
    table.resize(40, 30);
    table.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&table));
    table.repaint();
    table.OnScrollCommand(CVirtualWnd::SB_PAGEDOWN, 0);
    EXPECT_EQ(table.GetScrollPosition(), 0);
    // The ignored command must not cost a second draw.
    EXPECT_EQ(table.m_draws, 1);
}

TEST_F(BitmapWnd, KeyColourIsTransparentAndTheNightPaletteDims)
{
    QTemporaryDir dir;
    QImage picture(4, 4, QImage::Format_RGB32);
    picture.fill(QColor(200, 100, 50));
    // This colour reads the same with red and blue exchanged, so the match with the key does not
    // depend on the byte order of a COLORREF.
    picture.setPixelColor(0, 0, QColor(255, 0, 255));
    // PNG is lossless, so the colours can be compared exactly after loading.
    const QString file = dir.filePath(QStringLiteral("p.png"));
    ASSERT_TRUE(picture.save(file));

    TestPalette palette;
    QWidget parent;
    const QColor background = QGuiApplication::palette().color(QPalette::Active, QPalette::Button);
    CBitmapWnd window(&parent);
    window.resize(10, 10);
    window.SetBitmap(file, 1, 0x00FF00FF);
    EXPECT_EQ(window.GetBitmapSize(), QSize(4, 4));

    // The 4 by 4 picture is centred in 10 by 10 and starts at (10 - 4) / 2 = 3: window pixel (3,
    // 3) is the keyed picture pixel (0, 0), and (4, 4) is (1, 1).
    QImage shown = window.grab().toImage();
    EXPECT_EQ(shown.pixelColor(3, 3), background) << "key colour shows the background";
    EXPECT_EQ(shown.pixelColor(4, 4), QColor(200, 100, 50));
    EXPECT_EQ(shown.pixelColor(0, 0), background) << "outside the centred picture";

    palette.SetPaletteSettings({4, 1, 1}, false);
    EXPECT_DOUBLE_EQ(CBitmapWnd::GetDimmingLevel(), 0.5);
    shown = window.grab().toImage();
    // The values fit a subtraction, not a scaling: at level 0.5 each channel loses 128 and stops
    // at 0, so 200 becomes 72 while 100 and 50 become 0.
    EXPECT_EQ(shown.pixelColor(4, 4), QColor(72, 0, 0));
    palette.SetPaletteSettings({3, 1, 1}, false);
    EXPECT_DOUBLE_EQ(CBitmapWnd::GetDimmingLevel(), 0.25);
    palette.SetPaletteSettings({0, 1, 1}, false);
    EXPECT_DOUBLE_EQ(CBitmapWnd::GetDimmingLevel(), 0.0);

    // A picture that cannot be read is held but keeps the size.
    window.SetBitmap(dir.filePath(QStringLiteral("missing.png")), 0, 0);
    EXPECT_TRUE(window.GetBitmap().isNull());
    EXPECT_EQ(window.GetBitmapSize(), QSize(4, 4));
}
