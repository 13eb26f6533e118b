/*
 * Tests which stored rectangles may be applied to a fixed pair of screens, and how a placement
 * looks as settings text. A record class that keeps its text in memory stands in for the settings,
 * so a test can hand in damaged text or look at what was written. Written values have to be
 * flushed before the text is compared.
 */
#include "mfcx/WndPlacement.h"

#include <gtest/gtest.h>

#include <climits>

using namespace mfcx;

namespace
{
// A record whose stored text is given.
class CTextRecord : public pmx::CProfileString
{
public:
    explicit CTextRecord(QString text = {}) : m_text(std::move(text)) {}
    const QString& Text() const { return m_text; }

protected:
    void Store(const QString& text) override { m_text = text; }
    QString Load() override { return m_text; }

private:
    QString m_text;
};

TEST(WndPlacement, UsableRectanglesLieOnAScreenAtASaneSize)
{
    // Together they span 2304 by 1024, with a gap from x = 1280 and y = 768 on where no screen
    // lies.
    const QRect screens[] = {QRect(0, 0, 1280, 1024), QRect(1280, 0, 1024, 768)};
    struct SCase
    {
        const char* why;
        pmx::CRect stored;
        std::optional<QRect> expected;
    };
    // Stored right and bottom edges are exclusive: a right edge of 0 touches the screens without
    // overlapping and is refused, while 1 overlaps by one pixel, so that window, 401 wide, is
    // moved to x = 0.
    const SCase cases[] = {
        {"inside", {100, 100, 740, 580}, QRect(100, 100, 640, 480)},
        {"on the right screen", {1400, 50, 1800, 350}, QRect(1400, 50, 400, 300)},
        {"empty", {100, 100, 100, 580}, std::nullopt},
        {"inverted", {740, 580, 100, 100}, std::nullopt},
        {"off every screen", {3000, 100, 3400, 400}, std::nullopt},
        {"left of the screens", {-900, 0, -100, 400}, std::nullopt},
        {"only touching the screens' left edge", {-400, 100, 0, 400}, std::nullopt},
        {"only touching their right edge", {2304, 100, 2700, 400}, std::nullopt},
        {"only touching their top edge", {100, -300, 500, 0}, std::nullopt},
        {"one pixel over the left edge", {-400, 100, 1, 400}, QRect(0, 100, 401, 300)},
        {"in the gap below the smaller screen", {1500, 900, 1700, 1000}, std::nullopt},
        {"partly off: moved on", {-100, 100, 300, 400}, QRect(0, 100, 400, 300)},
        {"huge: cut to the screens", {INT_MIN, INT_MIN, INT_MAX, INT_MAX}, QRect(0, 0, 2304, 1024)},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.why);
        SWindowPlacement p;
        p.normal = c.stored;
        EXPECT_EQ(UsableNormalRect(p, screens), c.expected);
    }
}

TEST(WndPlacement, NineNumbersInOrderAndUnreadableOnesReadAsZero)
{
    CTextRecord record;
    WritePlacement(record, {3, {-1, -1}, {-8, -8}, {10, 20, 650, 500}});
    record.Flush();
    EXPECT_EQ(record.Text(), QStringLiteral("3,-1,-1,-8,-8,10,20,650,500"));
    // By position, "x" is the show command, -1 and the empty field are the minimised position, and
    // 5 is the first maximised coordinate. The numbers after it are absent and read as 0, not as
    // the struct's default of -1.
    CTextRecord damaged(QStringLiteral("x,-1,,5"));
    const SWindowPlacement p = ReadPlacement(damaged);
    EXPECT_EQ(p.showCmd, 0u);
    EXPECT_EQ(p.minPosition, (pmx::CPoint{-1, 0}));
    EXPECT_EQ(p.maxPosition, (pmx::CPoint{5, 0}));
    EXPECT_EQ(p.normal, pmx::CRect{});
}
} // namespace
