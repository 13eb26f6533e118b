#include "s57/Feature.h"
#include "s57/draw/DrawingList.h"
#include "s57/draw/GuiTesting.h"

#include <QFontInfo>
#include <QFontMetricsF>
#include <QImage>

#include <gtest/gtest.h>

namespace
{
using s57::CDrawingList;

class DrawingListFonts : public s57test::CGuiTest
{
};

TEST_F(DrawingListFonts, ReuseOrder)
{
    CDrawingList::CFontCache cache;
    cache.CreateAll();
    EXPECT_EQ(cache.GetCreatedCount(), 10);
    cache.CreateAll(); // already made: nothing happens
    EXPECT_EQ(cache.GetCreatedCount(), 10);

    // The initial (10, regular) entries are found where the search stands.
    EXPECT_EQ(&cache.GetFont(10, 0), &cache.GetEntry(0));
    // Eleven new pairs: the eleventh reuses the entry of the first.
    for (int i = 0; i < 11; ++i)
        cache.GetFont(20 + i, i % 2);
    EXPECT_EQ(cache.GetCreatedCount(), 21);
    const auto& again = cache.GetFont(20, 0);
    EXPECT_EQ(cache.GetCreatedCount(), 22); // the first pair was pushed out and is made again
    EXPECT_EQ(again.size, 20);
    const int at = cache.GetNext();
    EXPECT_EQ(&cache.GetFont(20, 0), &again); // asked twice in a row: the same entry, nothing made
    EXPECT_EQ(cache.GetNext(), at);
    EXPECT_EQ(cache.GetCreatedCount(), 22);
    // Still cached pairs are found by the search, which then stands on them.
    const auto& found = cache.GetFont(30, 0);
    EXPECT_EQ(found.size, 30);
    EXPECT_EQ(&found, &cache.GetEntry(cache.GetNext()));
    EXPECT_EQ(cache.GetCreatedCount(), 22);
}

TEST_F(DrawingListFonts, MetricsAreThoseOfLiberationSans)
{
    CDrawingList::CFontCache cache;
    cache.CreateAll();
    for (const auto& [size, style] : {std::pair{10, 0}, std::pair{14, 1}, std::pair{8, 0}})
    {
        auto& entry = cache.GetFont(size, style);
        ASSERT_TRUE(entry.font.has_value());
        EXPECT_EQ(QFontInfo(*entry.font).family(), QStringLiteral("Liberation Sans"));
        QImage device(1, 1, QImage::Format_ARGB32_Premultiplied);
        device.setDotsPerMeterX(3780);
        device.setDotsPerMeterY(3780);
        const QFontMetricsF metrics(*entry.font, &device);
        const double one = metrics.horizontalAdvance(QStringLiteral("8"));
        const double two = metrics.horizontalAdvance(QStringLiteral("88"));
        const auto m = entry.GetMetrics();
        EXPECT_FLOAT_EQ(m.height, static_cast<float>(metrics.height()));
        EXPECT_FLOAT_EQ(m.advance, static_cast<float>(two - one));
        EXPECT_FLOAT_EQ(m.allowance, static_cast<float>(2 * one - two));
        EXPECT_FLOAT_EQ(entry.GetWidth(0), m.allowance);
        EXPECT_FLOAT_EQ(entry.GetWidth(3), 3 * m.advance + m.allowance);
        // The em size is 1.35 times the size key.
        EXPECT_NEAR(metrics.height(), size * 1.35 * 1.15, size * 0.2);
    }
}

TEST_F(DrawingListFonts, NumberLabelsAreHitThroughTheirBox)
{
    CDrawingList list;
    list.SetRecordHits(true, true);
    const s57::CFeature_NoGeo noGeometry;
    const s57::CFeature* feature = &noGeometry;
    CDrawingList::CNumberObject* n = list.NewNumberObject();
    n->label.SetText(u"123");
    n->label.loweredLast = 1;
    n->size = 10;
    n->position = {100, 100};
    n->fonts = &list.Fonts();
    list.Current().numbers.PushBack(n);
    list.SetObjectValue(n, pvc::CDistance(3.0, 0));
    list.SetHitKey(feature);
    list.CommitFeature(feature, 2);
    list.EndCell(1, 0);
    const geo::RECT box = CDrawingList::GetNumberBox(*n);
    EXPECT_EQ(list.GetDrawnExtent(), box);
    EXPECT_LT(box.left, 100);
    EXPECT_GT(box.right, 100);
    EXPECT_GT(box.bottom - 100, 100 - box.top); // a tall label reaches further down
    EXPECT_EQ(CDrawingList::CHitIterator(list, {box.right - 1, box.bottom - 1, box.right + 5, box.bottom + 5}).GetCount(), 1u);
    EXPECT_EQ(CDrawingList::CHitIterator(list, {box.right, box.bottom, box.right + 5, box.bottom + 5}).GetCount(), 0u);
}
} // namespace
