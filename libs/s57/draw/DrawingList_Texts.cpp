// Texts and number labels of a pass: their strings, sizes and positions, and the pixels they cover.
#include "pmx/ProfileRegistryKey.h"
#include "s57/ColourTokens.h"
#include "s57/Feature.h"
#include "s57/VectorPoint.h"
#include "s57/VectorSounding.h"
#include "s57/draw/DrawingList.h"
#include "s57/draw/TextFormat.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace s57
{
namespace
{
// Inches of a text point of 0.351 mm.
constexpr double kInchesPerPoint = 0.013818897637795275;
// Ten such points.
constexpr double kNumberInches = 0.13818897637795274;

// The two palette tokens a number label can take; CNumberObject::Set picks eSNDG2 for mode 0 and
// eSNDG1 for other modes.
enum : int
{
    eSNDG1 = 47,
    eSNDG2 = 48
};

// The top left of a text of the size given, justified about its anchor (x, y): horizontally 0 left,
// 1 centre, 2 right; vertically 0 top, 1 bottom, 2 centre.
QPointF JustifiedTopLeft(double x, double y, int hJustify, int vJustify, const QSizeF& size)
{
    // A value other than 1 or 2 leaves that coordinate at the anchor, so 0 and 3 both mean left or
    // top. A text 40 wide and 10 high at (100, 50) with hJustify 1 and vJustify 2 starts at (80,
    // 45).
    if (hJustify == 1)
        x -= size.width() / 2;
    else if (hJustify == 2)
        x -= size.width();
    if (vJustify == 1)
        y -= size.height();
    else if (vJustify == 2)
        y -= size.height() / 2;
    return {x, y};
}

// Rounds half up and keeps the result within lo..hi (NaN gives lo).
int RoundClamped(double value, int lo, int hi)
{
    // Adding a half and cutting gives half up for values from zero on: 13.27 becomes 13 and 13.82
    // becomes 14.
    const double rounded = std::trunc(value + 0.5);
    // Negated, because a comparison with NaN is false and must end here.
    if (!(rounded >= lo))
        return lo;
    return rounded > hi ? hi : static_cast<int>(rounded);
}

// A product of chart offsets that stays an int.
int SaturatedProduct(int a, int b)
{
    const long long p = static_cast<long long>(a) * b;
    return static_cast<int>(std::clamp<long long>(p, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

// A parameter: the attribute's text through read when the feature has the attribute, else the literal;
// false when neither is there.
template <class T, class Read>
bool Resolve(const CFeature* feature, const CSymbology::SArgument<T>& argument, T& value, Read read)
{
    // An attribute the feature has wins over the literal even when its text is empty or
    // unreadable; the literal is then not looked at. On false, value keeps what the caller put in.
    const char16_t* stored = nullptr;
    if (argument.fromAttribute &&
        feature->GetAttributes().FindValue(static_cast<std::uint32_t>(argument.attributeCode), stored))
    {
        value = read(BlockText(stored));
        return true;
    }
    if (!argument.hasLiteral)
        return false;
    value = argument.value;
    return true;
}

// Integers as the C library reads them; colours as colour tokens.
bool ResolveInt(const CFeature* feature, const CSymbology::SArgument<int>& argument, int& value)
{
    // The text handed over is ignored: GetInt looks the attribute up again by its code and does
    // the parsing. read starts at 0, which stands if GetInt writes nothing.
    return Resolve(feature, argument, value, [&](const QString&) {
        int read = 0;
        feature->GetAttributes().GetInt(read, static_cast<std::uint32_t>(argument.attributeCode));
        return read;
    });
}

bool ResolveText(const CFeature* feature, const CSymbology::SArgument<QString>& argument, QString& value)
{
    return Resolve(feature, argument, value, [](const QString& text) { return text; });
}

bool ResolveColourIndex(const CFeature* feature, const CSymbology::SArgument<int>& argument, int& colour)
{
    return Resolve(feature, argument, colour, [](const QString& text) { return FindColourToken(text); });
}

STextUnits UnitsOf(const SChartDrawSettings* settings)
{
    STextUnits units;
    if (settings)
    {
        units.heightUnit = settings->heightUnit;
        units.rangeUnit = settings->rangeUnit;
        units.alternativeStyle = settings->alternativeStyle;
        units.oneDecimalBearings = settings->oneDecimalBearings;
    }
    return units;
}
} // namespace

// Keeps the first kMaxCharacters characters and drops the rest; the places behind a shorter text
// are cleared, so nothing of an earlier one remains.
void CDrawingList::SNumberLabel::SetText(QStringView text) noexcept
{
    const auto n = static_cast<int>(std::min<qsizetype>(text.size(), kMaxCharacters));
    std::copy_n(text.utf16(), n, characters.begin());
    std::fill(characters.begin() + n, characters.end(), u'\0');
    count = static_cast<std::int8_t>(n);
}

// The size follows the resolution alone: 96 dpi gives 96 * 0.138 = 13.27, so 13, while 2000 dpi
// gives 276 and is held at 255, and a resolution of 0 still gives 1.
void CDrawingList::CNumberObject::Set(const SNumberLabel& record, int resolution)
{
    label = record;
    size = RoundClamped(resolution * kNumberInches, 1, 255);
    colour = record.mode != 0 ? eSNDG1 : eSNDG2;
}

double CDrawingList::CTextObject::ReadFontScale()
{
    pmx::CProfileRegistryKey key(reg::HKEY_LOCAL_MACHINE, QStringLiteral("Software\\Pellmark\\Common\\S57 Drawing"));
    const QString name = QStringLiteral("Font size");
    const double read = key.GetDouble(name, 1.0, true);
    // std::clamp would pass NaN through, since its comparisons are false, so NaN is replaced
    // first.
    const double scale = std::isnan(read) ? 1.0 : std::clamp(read, 0.5, 2.0);
    if (scale != read)
        key.SetDouble(name, scale);
    return scale * kInchesPerPoint;
}

double CDrawingList::CTextObject::GetFontScale()
{
    // Initialised by the first call and kept for the process, so a setting changed later shows
    // after a restart and the texts of one run share one scale.
    static const double scale = ReadFontScale();
    return scale;
}

// Derives what measuring and painting need from the instruction's parameters; the spacing and the
// display group are accepted but not used. With chars "15110" (body 10) at 96 dpi the height is 10
// * 96 * 0.0138 = 13; offsets of 3 and 1 become 3 * 10 = 30 and 1 * (13 + 2) = 15 pixels.
void CDrawingList::CTextObject::Set(const QString& newText, int hJust, int vJust, int, QStringView chars, int x, int y,
                                    int newColour, int, int resolution)
{
    text = newText;
    hJustify = hJust;
    vJustify = vJust;
    bold = CSymbology::GetCharsWeight(chars) == 6;
    const int body = CSymbology::GetCharsBodySize(chars);
    height = RoundClamped(body * static_cast<double>(resolution) * GetFontScale(), 4, 255);
    xOffset = SaturatedProduct(body, x);
    // Counted in lines of the height just computed plus 2, so height must be set first; x counts
    // in body sizes and does not change with the resolution.
    yOffset = SaturatedProduct(height + 2, y);
    colour = newColour;
}

bool CDrawingList::FormatTextTE(QString& out, const CSymbology::CDrawInfoTE& instruction, const CFeature* feature) const
{
    QString format;
    if (!ResolveText(feature, instruction.text, format))
        return false;
    // The qualifier is needed: without it the name finds this member, which hides the free
    // function.
    return s57::FormatTextTE(out, format, instruction.attributes, feature->GetAttributes(), UnitsOf(m_Settings));
}

bool CDrawingList::FormatTextTX(QString& out, const CSymbology::CDrawInfoTX& instruction, const CFeature* feature) const
{
    return s57::FormatTextTX(out, instruction.text.fromAttribute, instruction.text.attributeCode,
                             instruction.text.hasLiteral, instruction.text.value, feature->GetAttributes());
}

void CDrawingList::AddNumberLabel(const geo::SCylPoint& position, const SNumberLabel& label,
                                  const pvc::CDistance& depth)
{
    if (!IsViewingGroupShown(static_cast<unsigned>(m_ViewingGroup)))
        return;
    geo::SPixelF pixel;
    if (m_Projection)
        m_Projection->GeoToPixel(pixel, position);
    CNumberObject* number = NewNumberObject();
    number->Set(label, m_NumberDpi);
    number->position = pixel;
    number->fonts = &m_Fonts;
    m_Current.numbers.PushBack(number);
    if (m_RecordHits)
        m_ObjectValues.SetAt(number, depth);
}

// Lets the area choose the place, so an area without a label point gets no number. The point then
// goes through MovePointOutOfClipRect, which AddNumberLabel does not do for a position it was
// given.
void CDrawingList::AddAreaNumberLabel(const CFeature* feature, const SNumberLabel& label, const pvc::CDistance& depth)
{
    if (!IsViewingGroupShown(static_cast<unsigned>(m_ViewingGroup)))
        return;
    geo::SPixelF point;
    double area = 0;
    if (!GetAreaLabelPoint(point, area, feature, {0, 0}))
        return;
    CNumberObject* number = NewNumberObject();
    number->Set(label, m_NumberDpi);
    number->position = MovePointOutOfClipRect(point);
    number->fonts = &m_Fonts;
    m_Current.numbers.PushBack(number);
    if (m_RecordHits)
        m_ObjectValues.SetAt(number, depth);
}

void CDrawingList::AddTextAt(const geo::SCylPoint& position, const QString& text, int hJust, int vJust, int spacing,
                             QStringView chars, int xOffset, int yOffset, int colour, int displayGroup)
{
    if (!IsViewingGroupShown(static_cast<unsigned>(m_ViewingGroup)) || !IsTextGroupShown(displayGroup) ||
        colour == -1 || text.isEmpty())
        return;
    geo::SPixelF pixel;
    if (m_Projection)
        m_Projection->GeoToPixel(pixel, position);
    StageText(pixel, text, hJust, vJust, spacing, chars, xOffset, yOffset, colour, displayGroup, m_TextDpi);
}

// Finds one anchor from the feature's geometry, then stages the text there. A feature that yields
// no single anchor gets no text.
void CDrawingList::AddText(const CFeature* feature, const QString& text, int hJust, int vJust, int spacing,
                           QStringView chars, int xOffset, int yOffset, int colour, int displayGroup)
{
    if (!IsViewingGroupShown(static_cast<unsigned>(m_ViewingGroup)) || !IsTextGroupShown(displayGroup) ||
        colour == -1 || text.isEmpty() || !m_Projection)
        return;
    geo::SPixelF pixel;
    int resolution = m_TextDpi;
    switch (feature->GetPrimitive())
    {
    case ePrimitivePoint:
        if (!m_Projection->GeoToPixel(pixel, static_cast<const CFeature_Point*>(feature)->GetPoint().GetPosition()))
            return;
        break;
    case ePrimitiveLine:
    {
        int lat = 0, lon = 0;
        if (!GetMidPoint(*feature, lat, lon) || !m_Projection->GeoToPixel(pixel, geo::SCylPoint{lat, lon}))
            return;
        break;
    }
    case ePrimitiveArea:
    {
        double area = 0;
        if (!GetAreaLabelPoint(pixel, area, feature, {0, 0}))
            return;
        // The side of a square of the same area is compared with a width estimated as one line
        // height per character. For 10000 square pixels and 20 characters of body 10 at 96 dpi
        // that is 100 / (20 * 13.27) = 0.377, so the resolution drops to 36. A negative area is
        // left out because it has no real root.
        if (m_Settings && m_Settings->alternativeStyle && area >= 0)
        {
            // A text wider than its area shrinks, down to a tenth.
            const double lineHeight = CSymbology::GetCharsBodySize(chars) * kInchesPerPoint * m_PassTextDpi;
            double factor = std::sqrt(area) / (static_cast<double>(text.size()) * lineHeight);
            // 0 / 0 gives NaN and keeps the full size; an infinite quotient is clamped to 1.
            factor = std::isnan(factor) ? 1.0 : std::clamp(factor, 0.1, 1.0);
            resolution = static_cast<int>(std::trunc(m_PassTextDpi * factor));
        }
        break;
    }
    case ePrimitiveSounding:
    {
        CVector_Sounding::CSoundingIterator it(static_cast<const CFeature_Sounding*>(feature)->GetSounding(),
                                               geo::SCylRect::World());
        if (!it.Next())
            return;
        // Copied before the second Next, which moves the iterator on; a second sounding would
        // leave the place undecided, so the text is then dropped.
        const geo::SCylPoint only = it.Get().position;
        if (it.Next() || !m_Projection->GeoToPixel(pixel, only))
            return;
        break;
    }
    default: return;
    }
    StageText(pixel, text, hJust, vJust, spacing, chars, xOffset, yOffset, colour, displayGroup, resolution);
}

void CDrawingList::StageText(const geo::SPixelF& pixel, const QString& text, int hJust, int vJust, int spacing,
                             QStringView chars, int xOffset, int yOffset, int colour, int displayGroup, int resolution)
{
    if (m_NoTexts)
        return;
    // GetTextExtent below reads the fonts, the position and what Set writes, so these are filled
    // in before measuring; without fonts it would return an empty rectangle.
    CTextObject* object = NewTextObject();
    object->fonts = &m_Fonts;
    object->position = pixel;
    object->Set(text, hJust, vJust, spacing, chars, xOffset, yOffset, colour, displayGroup, resolution);
    // Measured once: boxes, the hit query, the drawn extent and the placement all read it.
    object->rect = GetTextExtent(*object);
    object->priority = m_DisplayPriority;
    object->shown = true;
    object->owner = m_HitKey;
    m_Current.texts.PushBack(object);
}

// The area compared when texts compete for room. It is tighter than rect, which keeps 4 pixels
// around an outlined text, so neighbours may stand closer than their extents allow.
geo::RECT CDrawingList::GetTextBody(const CTextObject& text)
{
    if (!text.outlined || !text.fonts)
        return text.rect;
    // An outlined text is painted as its glyphs justified about the anchor, and the outline adds a pixel.
    const QSizeF size = text.fonts->GetGlyphSize(text.text, text.height);
    const QPointF corner = JustifiedTopLeft(static_cast<double>(text.position.x) + text.xOffset,
                                            static_cast<double>(text.position.y) + text.yOffset,
                                            text.hJustify, text.vJustify, size);
    const double x = corner.x();
    const double y = corner.y();
    const auto pixel = [](double v) { return static_cast<std::int32_t>(std::clamp(v, -1e9, 1e9)); };
    return {pixel(std::floor(x)) - 1, pixel(std::floor(y)) - 1, pixel(std::ceil(x + size.width())) + 1,
            pixel(std::ceil(y + size.height())) + 1};
}

// Decides which texts are shown, first come first served: in order of falling priority a text
// takes its place unless it would cover one already placed. A hidden text takes no place and so
// hides nothing itself.
void CDrawingList::PlaceTexts(const geo::RECT& view)
{
    struct SPlacing
    {
        CTextObject* text;
        int priority;
    };
    std::vector<SPlacing> order;
    for (int b = 0; b < m_BucketCount; ++b)
        for (CTextObject* t = m_Buckets[static_cast<std::size_t>(b)].lists.texts.head; t; t = t->next)
            order.push_back({t, t->priority});
    // Stable, so equal priorities keep the order of the buckets and, within one, of staging.
    std::stable_sort(order.begin(), order.end(),
                     [](const SPlacing& a, const SPlacing& b) { return a.priority > b.priority; });
    // The places taken, by squares of the view; a text enters every square it touches.
    constexpr std::int32_t kSquare = 64;
    // Rounded up to whole squares: a view 640 by 360 has 10 columns and 6 rows. The minimum of one
    // keeps the index valid for an empty view; beyond 256 the last square takes the remainder.
    const std::int64_t columns = std::clamp<std::int64_t>(
        (static_cast<std::int64_t>(view.right) - view.left + kSquare - 1) / kSquare, 1, 256);
    const std::int64_t rows = std::clamp<std::int64_t>(
        (static_cast<std::int64_t>(view.bottom) - view.top + kSquare - 1) / kSquare, 1, 256);
    struct SPlaced
    {
        geo::RECT body;
        const CTextObject* text;
    };
    std::vector<std::vector<SPlaced>> squares(static_cast<std::size_t>(columns * rows));
    // Coordinates outside the view go to the edge squares. The mapping keeps order, so two
    // overlapping bodies share a square and the lookup misses no conflict.
    const auto square = [&](std::int32_t v, std::int32_t origin, std::int64_t count)
    {
        return static_cast<std::size_t>(
            std::clamp<std::int64_t>((static_cast<std::int64_t>(v) - origin) / kSquare, 0, count - 1));
    };
    const auto overlaps = [](const geo::RECT& a, const geo::RECT& b)
    { return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom; };
    for (const SPlacing& p : order)
    {
        CTextObject& t = *p.text;
        // Set afresh, so a text hidden by an earlier call can come back. Texts outside the view
        // take no place.
        t.shown = overlaps(t.rect, view);
        if (!t.shown)
            continue;
        const geo::RECT body = GetTextBody(t);
        const std::size_t c0 = square(body.left, view.left, columns),
                          c1 = square(body.right, view.left, columns);
        const std::size_t r0 = square(body.top, view.top, rows), r1 = square(body.bottom, view.top, rows);
        // An overlap hides the text in three cases: it has no owner, the placed text has another
        // owner, or both have one owner and the same string. Different texts of one feature may
        // overlap. Testing shown in both loops ends the search at the first conflict.
        for (std::size_t r = r0; r <= r1 && t.shown; ++r)
            for (std::size_t c = c0; c <= c1 && t.shown; ++c)
                for (const SPlaced& placed : squares[r * static_cast<std::size_t>(columns) + c])
                    if (overlaps(body, placed.body) &&
                        (!t.owner || placed.text->owner != t.owner || placed.text->text == t.text))
                    {
                        t.shown = false;
                        break;
                    }
        if (!t.shown)
            continue;
        for (std::size_t r = r0; r <= r1; ++r)
            for (std::size_t c = c0; c <= c1; ++c)
                squares[r * static_cast<std::size_t>(columns) + c].push_back({body, &t});
    }
}

void CDrawingList::AddTextTE(const CFeature* feature, const CSymbology::CDrawInfoTE& instruction)
{
    AddTextInstruction(feature, instruction, true);
}

void CDrawingList::AddTextTX(const CFeature* feature, const CSymbology::CDrawInfoTX& instruction)
{
    AddTextInstruction(feature, instruction, false);
}

// Resolves the parameters, builds the string and hands over to AddText. One parameter without a
// value drops the text as a whole. With formatted true the instruction must be a CDrawInfoTE,
// because it is cast to one unchecked.
void CDrawingList::AddTextInstruction(const CFeature* feature, const CSymbology::CDrawInfoTX& instruction,
                                      bool formatted)
{
    if (!IsViewingGroupShown(static_cast<unsigned>(m_ViewingGroup)))
        return;
    int group = 0;
    if (!ResolveInt(feature, instruction.displayGroup, group) || !IsTextGroupShown(group))
        return;
    int hJust = 0, vJust = 0, spacing = 0, xOffset = 0, yOffset = 0, colour = -1;
    QString chars;
    if (!ResolveInt(feature, instruction.hJust, hJust) || !ResolveInt(feature, instruction.vJust, vJust) ||
        !ResolveInt(feature, instruction.space, spacing) || !ResolveText(feature, instruction.chars, chars) ||
        !ResolveInt(feature, instruction.xOffset, xOffset) || !ResolveInt(feature, instruction.yOffset, yOffset) ||
        !ResolveColourIndex(feature, instruction.colour, colour) || colour == -1)
        return;
    QString text;
    if (formatted ? !FormatTextTE(text, static_cast<const CSymbology::CDrawInfoTE&>(instruction), feature)
                  : !FormatTextTX(text, instruction, feature))
        return;
    AddText(feature, text, hJust, vJust, spacing, chars, xOffset, yOffset, colour, group);
}

// Justifies the measured size about the offset anchor and adds the margin. A text 40 by 12,
// centred both ways at (200, 150) and outlined, starts at (180, 144) and gives {176, 140, 224,
// 160}.
geo::RECT CDrawingList::GetTextExtent(const CTextObject& text)
{
    if (!text.fonts)
        return {};
    const QSizeF size = text.fonts->Measure(text.text, text.height, text.bold ? 1 : 0);
    const QPointF corner = JustifiedTopLeft(static_cast<double>(text.position.x) + text.xOffset,
                                            static_cast<double>(text.position.y) + text.yOffset,
                                            text.hJustify, text.vJustify, size);
    const double x = corner.x();
    const double y = corner.y();
    const double margin = text.outlined ? 4 : 1;
    const auto pixel = [](double v) {
        return static_cast<std::int32_t>(std::clamp(std::round(v), -1e9, 1e9));
    };
    return {pixel(x - margin), pixel(y - margin), pixel(x + size.width() + margin), pixel(y + size.height() + margin)};
}

geo::RECT CDrawingList::SDrawObjectLists::GetTextExtent() const
{
    geo::RECT united{};
    // Marks the first text, whose rectangle is taken as it is; joining it to the zero rectangle
    // would stretch the result to the origin. An empty chain returns that zero rectangle.
    bool any = false;
    for (const CTextObject* t = texts.head; t; t = t->next)
    {
        const geo::RECT r = CDrawingList::GetTextExtent(*t);
        united = any ? geo::RECT{std::min(united.left, r.left), std::min(united.top, r.top),
                                 std::max(united.right, r.right), std::max(united.bottom, r.bottom)}
                     : r;
        any = true;
    }
    return united;
}
} // namespace s57
