#pragma once
// The display list of one chart drawing pass: draw objects staged per feature, committed into pending
// sets by display priority, gathered per cell into buckets, and kept after the render so that a hit
// query can name the features under a pixel rectangle. Nodes come from process-wide pools shared by all
// lists and are returned by splicing whole chains, never freed one by one.

#include "geo/GeoPix.h"
#include "geo/PixelRect.h"
#include "pvc/DateTime.h"
#include "pvc/Distance.h"
#include "pvc/TimeZone.h"
#include "s57/Symbology.h"
#include "s57/draw/ChartDrawSettings.h"
#include "s57/draw/FlatPtrMap.h"
#include "s57/draw/PtrHashMap.h"
#include "vc/PixelAreaBuilder.h"
#include "vc/PixelPolylines.h"

#include "vc/draw/PixelShape.h"

#include <QFont>
#include <QImage>
#include <QPoint>
#include <QRegion>
#include <QSizeF>
#include <QString>

#include <array>
#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace s57
{
class CDrawContext;
class CFeature;
class CListValue;
class CRasterSymbol;
class CSymbol;
class CSymbology;
class CVector_Areas;
class CVector_Edge;
class CPresentationLibrary;
class CPresentationLibraries;

// What a pass needs of a cell's directory entry.
struct SCellDirectoryEntry
{
    std::uint16_t usage = 0;            // product code in the high byte
    std::uint32_t compilationScale = 0; // 1:n
    QString key;                        // the cell's name, matched against the cells overlays refer to
    std::uint8_t overlayFree = 0;       // not 0: left out of the cell keys
};

// A highlighted feature: its long name in one cell, or in any cell when cell is empty.
struct SHighlightKey
{
    LongForeignPointer name;
    QString cell;
    friend bool operator<(const SHighlightKey& a, const SHighlightKey& b)
    {
        if (a.name < b.name)
            return true;
        if (b.name < a.name)
            return false;
        return a.cell < b.cell;
    }
};
// Keys with the depth that picks one sounding of a highlighted sounding feature.
using HighlightMap = std::map<SHighlightKey, double>;

// A region too small to matter: none, or no scan rectangle at least 3 pixels each way.
bool IsRegionNegligible(std::shared_ptr<QRegion> region);
// Tests of the maker's light attributes.
bool HasExtendedArcRadius(const CFeature* feature);
bool IsFloatingLight(const CFeature* feature);
bool HasMultipleUnsectoredLights(const CFeature* feature);
int GetUnsectoredLightRank(const CFeature* feature);

// 12:00 local time of the local calendar date of t (the default zone unless one is given).
pvc::CDateTime GetLocalNoon(const pvc::CDateTime& t);
pvc::CDateTime GetLocalNoon(const pvc::CDateTime& t, const pvc::CTimeZone& zone);
// Centroid and signed area of a ring with its vertices clamped into r; a ring whose clamped area is 0 gets
// the centre of its own (unclamped) bounding box.
void ComputeClampedCentroid(geo::SPixelF& centroid, double& area, const geo::POINT* points, int count,
                            const geo::RECT& r);
// Even-odd test of one ring against a ray going down from p; points on the ring count by the segment
// test's inclusive ends.
bool IsPointInPixelPolygon(const vc::CPixelPolygons::SPoint* points, int count, const geo::SPixelF& p);
// What point symbols are scaled by in the alternative style, by symbol number.
float GetSymbolSizeFactor(int symbolNumber);
// A value of one to nine plain digits, as nearly every scale minimum is, read without the attribute list's
// general conversion, which gives the same; false, with value untouched, for anything else.
inline bool ReadPlainDigits(const char16_t* text, std::uint32_t& value) noexcept
{
    std::uint32_t v = 0;
    int digits = 0;
    for (; digits < 9 && text[digits] >= u'0' && text[digits] <= u'9'; ++digits)
        v = v * 10 + static_cast<std::uint32_t>(text[digits] - u'0');
    if (digits == 0 || text[digits] != 0)
        return false;
    value = v;
    return true;
}

class CDrawingList
{
public:
    enum EKind
    {
        eAreaFills = 0,
        eEdgeLines = 1,
        eLines = 2,
        eSymbols = 3,
        eUpperSymbols = 4,
        eNumbers = 5,
        eTexts = 6,
        eKindCount = 7
    };
    static constexpr int kBucketCount = 140;
    static constexpr int kPriorityCount = 10;
    static constexpr int kBatch = 1000;
    static constexpr std::size_t kPassTableSize = 117;

    // Identity of a draw object for the hit maps.
    struct SDrawObjectInfo
    {
        const CFeature* hitKey = nullptr;
        const CFeature* feature = nullptr;
    };

    class CDrawObjectBase
    {
    public:
        // Whom a pass recording hits drew the object for: kept in the object, which the commit and the
        // hit query touch anyway, rather than in a table they would miss the cache on. No key where the
        // object was not recorded since it left its pool.
        SDrawObjectInfo hit;
    };

    class CPixelArea
    {
    public:
        static constexpr float kUnset = 1073741824.0f; // 2^30

        struct SOffsetTest
        {
            float x = 0;
            float y = 0;
            bool inside = false;
        };

        CPixelArea* next = nullptr;
        vc::CPixelPolygons polygons;
        // Both kUnset until computed; x kUnset with y 0 once none was found.
        geo::SPixelF labelPoint{kUnset, kUnset};
        // Signed area of the part that holds the label point.
        float labelArea = 0;
        std::vector<SOffsetTest> offsetCache;

        // Empties the rings and forgets the label point; true when the rings give a point.
        bool Project(const geo::CGeoPix& projection, const CVector_Areas& areas);
        void Clear();
        bool ComputeLabelPoint(const geo::RECT& clamp);
        // Whether the label point exists and, moved by the offset, lies inside the area.
        bool GetLabelPoint(geo::SPixelF& point, double& area, const geo::SPixelF& offset, const geo::RECT& clip);
    };

    class CAreaFillObject : public CDrawObjectBase
    {
    public:
        CAreaFillObject* next = nullptr;
        int kind = 0; // 0 colour, 1 pattern
        const CSymbol* pattern = nullptr;
        int transparency = 0;
        int resolution = 100;
        int colour = -1;
        geo::POINT patternPhase;
        geo::POINT patternCentre;
        CPixelArea* area = nullptr;
    };

    // Style data shared by edge lines and free lines.
    class CLineData : public CDrawObjectBase
    {
    public:
        int complex = 0;
        float width1 = 1.0f;
        float width2 = 1.0f;
        int dash = 100;
        int gap = 0;
        const CSymbol* style = nullptr;
        int colour1 = -1;
        int colour2 = 20;
        int resolution = 100;
        vc::CPixelPolylines polylines;

        // The simple pen of a line style: style 0 solid, 1 dashed, 2 dotted; width in units of 0.3 mm.
        void SetStyle(int style, float width, int colour, int resolution);
    };

    class CEdgeLineObject : public CLineData
    {
    public:
        CEdgeLineObject* next = nullptr;
        int displayPriority = 0;
        int wantedDirection = 1;
        int storedDirection = 1;
        const void* edge = nullptr;
    };

    class CLineObject : public CLineData
    {
    public:
        CLineObject* next = nullptr;

        bool SetPolyline(const std::vector<geo::SPixelF>& points);
        // Radius in metres on the ground, or on the screen (0.025 is 25 mm) for the OnScreen forms.
        bool SetArc(const geo::CGeoPix& projection, const geo::SCylPoint& centre, const geo::SCylPoint& start,
                    const geo::SCylPoint& end, double radius);
        bool SetArcOnScreen(const geo::CGeoPix& projection, const geo::SCylPoint& centre,
                            const geo::SCylPoint& start, const geo::SCylPoint& end, double radius, int resolution);
        bool SetLeg(const geo::CGeoPix& projection, const geo::SCylPoint& centre, const geo::SCylPoint& direction,
                    double length);
        bool SetLegOnScreen(const geo::CGeoPix& projection, const geo::SCylPoint& centre,
                            const geo::SCylPoint& direction, double length, int resolution);
    };

    // Boxes drawn around point features: highlighted ones, and those whose symbology asks for an outline.
    class CBoxSet
    {
    public:
        struct SPositionLess
        {
            bool operator()(const geo::SCylPoint& a, const geo::SCylPoint& b) const noexcept
            {
                return a.lat != b.lat ? a.lat < b.lat : a.lon < b.lon;
            }
        };
        int mode = 0; // 0 none, 1 outline, 2 outline over a background
        int transparency = 0;
        int colour = 0;
        int width = 1;
        std::map<geo::SCylPoint, geo::RECT, SPositionLess> boxes;

        // An empty rectangle adds nothing.
        void Include(const geo::SCylPoint& position, const geo::RECT& rect);
        void Reset()
        {
            mode = 0;
            boxes.clear();
        }
    };

    // Ten (size, style) fonts reused round-robin, with the digit metrics that size number labels.
    class CFontCache
    {
    public:
        struct SFontEntry
        {
            int size = 10; // height key in pixels; the em size is 1.35 times it
            int style = 0; // bits: 1 bold, 2 italic, 4 underlined
            std::optional<QFont> font;
            float height = 0;
            float allowance = 0;
            float advance = 0;
            bool measured = false;

            struct SMetrics
            {
                float height;
                float allowance;
                float advance;
            };
            SMetrics GetMetrics();
            float GetWidth(int digits) { return static_cast<float>(digits) * GetMetrics().advance + GetMetrics().allowance; }
            float GetHeight() { return GetMetrics().height; }
            // Advance and line height of a text in this font at 96 DPI; nothing without a font.
            QSizeF Measure(const QString& text) const;
        };
        static constexpr int kEntries = 10;

        // A text drawn once with its outline, for painting into images by copying: glyph outlines,
        // their stroke and their fill cost far more than a copy, and a chart shows the same texts frame
        // after frame.
        struct SSprite
        {
            QImage image;
            // From the justified top left of the glyphs to the image's top left.
            QPoint offset;
            // The glyphs' size, which the justification takes.
            QSizeF glyphs;
        };
        // The sprite of the text in the regular-style outline font of the size; made on first use.
        const SSprite& GetSprite(const QString& text, int size, QRgb fill, QRgb outline);
        // SFontEntry::Measure of the (size, style) font, remembered: a chart places the same texts pass
        // after pass.
        QSizeF Measure(const QString& text, int size, int style);
        // The size of the glyphs themselves, in the regular-style outline font of the size, remembered.
        QSizeF GetGlyphSize(const QString& text, int size);

        void CreateAll();
        SFontEntry& GetFont(int size, int style);
        int GetNext() const noexcept { return m_next; }
        const SFontEntry& GetEntry(int i) const { return m_entries.at(static_cast<std::size_t>(i)); }
        // Fonts made so far, for tests of reuse.
        int GetCreatedCount() const noexcept { return m_createdCount; }

    private:
        void Make(SFontEntry& entry);
        int m_next = 0;
        bool m_created = false;
        int m_createdCount = 0;
        std::array<SFontEntry, kEntries> m_entries;
        struct SSpriteKey
        {
            QString text;
            int size;
            QRgb fill;
            QRgb outline;
            bool operator==(const SSpriteKey&) const = default;
        };
        struct SSpriteKeyHash
        {
            std::size_t operator()(const SSpriteKey& k) const noexcept;
        };
        struct STextCaches
        {
            std::unordered_map<SSpriteKey, SSprite, SSpriteKeyHash> sprites;
            std::size_t spriteBytes = 0;
            // Keyed as the sprites, with the style in place of the colours.
            std::unordered_map<SSpriteKey, QSizeF, SSpriteKeyHash> measured;
        };
        // Made on first use, and kept out of the list's own members, which the pass reads all the time.
        STextCaches& TextCaches();
        std::unique_ptr<STextCaches> m_textCaches;
    };

    // What callers hand over for a number label: the figures and their decorations.
    struct SNumberLabel
    {
        static constexpr int kMaxCharacters = 11;
        std::int32_t mode = 0; // 0 drawn in SNDG2, 1 in SNDG1, 2 in SNDG1 as an outlined figure
        std::uint8_t underline = 0;
        std::uint8_t bracket = 0;
        std::uint8_t circle = 0;
        std::uint8_t loweredLast = 0; // the last character is a lowered digit
        std::int8_t count = 0;
        std::array<char16_t, kMaxCharacters> characters{};

        // Longer texts keep their first eleven characters.
        void SetText(QStringView text) noexcept;
        // The count within 0..11, whatever the record says.
        int GetCount() const noexcept { return count < 0 ? 0 : count > kMaxCharacters ? kMaxCharacters : count; }
        QStringView GetText() const noexcept { return {characters.data(), GetCount()}; }
    };

    class CNumberObject : public CDrawObjectBase
    {
    public:
        CNumberObject* next = nullptr;
        SNumberLabel label;
        geo::SPixelF position;
        int size = 10;
        int colour = -1;
        CFontCache* fonts = nullptr;

        // Ten points of 0.351 mm at the resolution; SNDG1 unless the mode is 0.
        void Set(const SNumberLabel& record, int resolution);
    };

    class CSymbolObject : public CDrawObjectBase
    {
    public:
        CSymbolObject* next = nullptr;
        const CSymbol* symbol = nullptr;
        QString name;
        float rotation = 0.0f;
        int size = 100;
        // A station icon's rectangle about the position; without one the library symbol's extent counts.
        bool hasIcon = false;
        geo::RECT iconRect;
        const CRasterSymbol* icon = nullptr;
        geo::SPixelF position;

        void Set(const CSymbol* s, const QString& symbolName, int newSize);
        bool IntersectsRect(const geo::RECT& r) const;
        // The rectangle the hit query and the drawn extent use; (-1, -1, -1, -1) when there is nothing.
        geo::RECT GetRect() const;
    };

    class CTextObject : public CDrawObjectBase
    {
    public:
        CTextObject* next = nullptr;
        QString text;
        int height = 10;
        bool bold = false;
        bool outlined = true;
        int colour = -1;
        int hJustify = 3;
        int vJustify = 1;
        int xOffset = 0;
        int yOffset = 0;
        geo::SPixelF position;
        CFontCache* fonts = nullptr;
        geo::RECT rect; // pixel bounding rectangle, set by whoever places the text
        int priority = 0;  // display priority of the feature's instruction, which decides who keeps a place
        bool shown = true; // false when it would overprint a text placed before it
        // The feature being added when it was staged: the texts of one feature and its slaves are laid
        // out to stand together, and only a repeat of one of them gives way to the other.
        const CFeature* owner = nullptr;

        // Height from the CHARS body size, the resolution and the "Font size" scale; bold for weight 6;
        // the x offset in body sizes, the y offset in text lines. Spacing and display group are unused.
        void Set(const QString& newText, int hJust, int vJust, int spacing, QStringView chars, int x, int y,
                 int newColour, int displayGroup, int resolution);
        // Inches per point (0.351 mm) times the machine's "Font size" (0.5-2.0, 1 when absent, stored
        // back clamped), read once per process.
        static double GetFontScale();
        // The same, read now.
        static double ReadFontScale();
    };

    // A singly linked chain with its tail and its length, which the pools keep so that they can move
    // whole returned chains without walking them.
    template <class T>
    struct SChain
    {
        T* head = nullptr;
        T* tail = nullptr;
        std::size_t length = 0;

        bool IsEmpty() const noexcept { return head == nullptr; }
        void PushBack(T* node) noexcept
        {
            node->next = nullptr;
            if (tail)
                tail->next = node;
            else
                head = node;
            tail = node;
            ++length;
        }
        void PushFront(T* node) noexcept
        {
            node->next = head;
            head = node;
            if (!tail)
                tail = node;
            ++length;
        }
        T* PopFront() noexcept
        {
            T* node = head;
            if (node)
            {
                head = node->next;
                if (!head)
                    tail = nullptr;
                --length;
            }
            return node;
        }
        // Moves other's nodes to the end of this chain in O(1).
        void Splice(SChain& other) noexcept
        {
            if (other.IsEmpty())
                return;
            if (tail)
                tail->next = other.head;
            else
                head = other.head;
            tail = other.tail;
            length += other.length;
            other = {};
        }
        // Walks the chain (length is what the operations kept).
        std::size_t Count() const noexcept
        {
            std::size_t n = 0;
            for (const T* p = head; p; p = p->next)
                ++n;
            return n;
        }
    };

    // Pointers pushed at either end, kept in two vectors (the front one reversed) whose storage stays
    // from cell to cell and pass to pass: a pass pushes hundreds of thousands and allocates nothing.
    template <class T>
    class CPointerDeque
    {
    public:
        class const_iterator
        {
        public:
            const_iterator(const CPointerDeque& deque, std::ptrdiff_t i) noexcept
                : m_deque(&deque)
                , m_i(i)
            {
            }
            T* operator*() const noexcept
            {
                return m_i < 0 ? m_deque->m_front[static_cast<std::size_t>(-m_i - 1)]
                               : m_deque->m_back[static_cast<std::size_t>(m_i)];
            }
            const_iterator& operator++() noexcept
            {
                ++m_i;
                return *this;
            }
            bool operator==(const const_iterator& other) const noexcept { return m_i == other.m_i; }

        private:
            const CPointerDeque* m_deque;
            std::ptrdiff_t m_i; // negative in the front part
        };

        void push_front(T* p) { m_front.push_back(p); }
        void push_back(T* p) { m_back.push_back(p); }
        void clear() noexcept
        {
            m_front.clear();
            m_back.clear();
        }
        bool empty() const noexcept { return m_front.empty() && m_back.empty(); }
        std::size_t size() const noexcept { return m_front.size() + m_back.size(); }
        T* front() const { return m_front.empty() ? m_back.front() : m_front.back(); }
        const_iterator begin() const noexcept { return {*this, -static_cast<std::ptrdiff_t>(m_front.size())}; }
        const_iterator end() const noexcept { return {*this, static_cast<std::ptrdiff_t>(m_back.size())}; }

    private:
        std::vector<T*> m_front;
        std::vector<T*> m_back;
    };

    // A list's own free nodes: the first `usable` nodes of chain. A refill may hand over a long returned
    // chain whole rather than walk it to the cut (one dependent load per node, with nothing to overlap);
    // the list cuts it as it takes the nodes anyway and gives the rest back when its share is used up.
    template <class T>
    struct SFreeList
    {
        SChain<T> chain;
        std::size_t usable = 0;

        bool IsEmpty() const noexcept { return usable == 0; }
        std::size_t Count() const noexcept { return usable; }
        void PushFront(T* node) noexcept
        {
            chain.PushFront(node);
            ++usable;
        }
    };

    // A process-wide pool of free nodes of one type, shared by every drawing list. Returned chains are
    // kept as they came, each with its length, newest first.
    template <class T>
    class CNodePool
    {
    public:
        static CNodePool& Get()
        {
            static CNodePool pool;
            return pool;
        }
        // Detaches up to n nodes from the front; taken, when given, receives how many.
        SChain<T> Take(int n, int* taken = nullptr);
        // The same nodes as Take(n) as a free list, but the chain they end in goes along whole.
        SFreeList<T> Lend(int n);
        // Splices a whole chain in; the chain is left empty.
        void Give(SChain<T>& chain);
        // Deletes every node of the pool.
        void FreeAll();
        std::size_t Count();

    private:
        CNodePool();
        ~CNodePool() { FreeAll(); }
        std::mutex m_lock;
        std::vector<SChain<T>> m_chains; // the front of the pool is the back of the vector
    };

    struct SDrawObjectLists
    {
        SChain<CAreaFillObject> areaFills;
        SChain<CEdgeLineObject> edgeLines;
        SChain<CLineObject> lines;
        SChain<CSymbolObject> symbols;
        SChain<CSymbolObject> upperSymbols;
        SChain<CNumberObject> numbers;
        SChain<CTextObject> texts;

        bool IsEmpty() const noexcept;
        // The union of the extents of the texts; empty without texts.
        geo::RECT GetTextExtent() const;
        // Appends each of other's lists to the tail of the same list here; other is left empty.
        void Append(SDrawObjectLists& other) noexcept;
        // Returns every list to its pool; the set is left empty.
        void Release();
        std::size_t Count() const noexcept;
    };

    // Where the cells of a bucket hold data: their texts are cut off at its limit.
    struct STextClip
    {
        vc::CPixelShape shape;
        std::optional<QRegion> region; // made when a text crosses the limit
    };

    struct SBucket
    {
        SDrawObjectLists lists;
        std::uint16_t usage = 0;
        std::uint8_t priority = 0;
        std::uint8_t cellFlag = 0;
        std::shared_ptr<STextClip> textClip; // none: the texts are not cut
    };

    struct SKeyedFeature
    {
        std::uint8_t areaPriority = 255;
        std::uint8_t linePriority = 255;
        std::uint8_t pointPriority = 255;
        int stage = 4;
        const SCellDirectoryEntry* cell = nullptr;
    };

    struct SFreeLists
    {
        SFreeList<CPixelArea> pixelAreas;
        SFreeList<CAreaFillObject> areaFills;
        SFreeList<CEdgeLineObject> edgeLines;
        SFreeList<CLineObject> lines;
        SFreeList<CNumberObject> numbers;
        SFreeList<CSymbolObject> symbols;
        SFreeList<CTextObject> texts;
    };

    // Where the cells drawn so far cover the view, at which compilation scales, where coverage areas
    // overlap and what to tint; emptied at each pass start.
    class CCoverageState
    {
    public:
        int coverageScale = 0;
        vc::CPixelPolygons coverageOutlines;
        vc::CPixelPolygons scaleOutlines;
        // (group number, compilation scale) to where data of that scale lies.
        std::map<std::pair<std::int32_t, std::uint32_t>, vc::CPixelShape> scaleMap;
        vc::CPixelShape wellShown;
        vc::CPixelShape overscale;
        int groupNumber = 0;
        vc::CPixelShape dataCoverage;
        std::uint32_t largestScale = 1;
        bool unofficialData = false;
        bool overlap = false;
        vc::CPixelShape covered;
        std::vector<std::shared_ptr<QRegion>> overlapRegions;
        bool noWellShownArea = false;
        bool firstTestPending = true;
        bool replaying = false;
        std::uint8_t usageBand = 0;
        std::vector<const CFeature*> waitingOverlays;
        std::vector<QString> cellKeys;

        void Reset();
        // Closes the current cell's outlines into the scale map.
        void FlushCell();
        void ClearCoverageAreas() { covered = {}; }
        void AddCellKey(const SCellDirectoryEntry* entry);
        bool AcceptOverlayFeature(const CFeature* feature, const SChartDrawSettings* settings);
    };

    class CHitIterator
    {
    public:
        CHitIterator(const CDrawingList& list, const geo::RECT& rect);
        bool Next();
        const CFeature* GetFeature() const;
        // False (writing nothing) when the feature was not drawn in a recorded pass.
        bool GetDetails(const CFeature* feature, int& pointPriority, int& linePriority, int& areaPriority,
                        int& stage, const SCellDirectoryEntry*& cell, int& hitKind, pvc::CDistance& value) const;
        // kind: 1 point or text, 2 line, 3 area; the smallest non-zero kind of a feature wins.
        void AddHit(const SDrawObjectInfo& info, int kind);
        // The kind an object of a list (EKind) is hit as by rect; 0 when the rect misses it.
        static int HitKindAt(int listKind, const CDrawObjectBase& object, const geo::RECT& rect);
        std::size_t GetCount() const noexcept { return m_keys.size(); }

    private:
        // The features hit under one key, chained by index from the key's first.
        struct SHit
        {
            const CFeature* feature;
            int kind;
            std::uint32_t next;
        };
        static constexpr std::uint32_t kNoHit = 0xFFFFFFFFu;

        const CDrawingList& m_list;
        geo::RECT m_rect;
        // Keys in the order of their first hit; m_firstHits runs beside them.
        std::vector<const CFeature*> m_keys;
        std::vector<std::uint32_t> m_firstHits;
        CPtrHashMap<CFeature, std::uint32_t> m_keyIndex;
        std::vector<SHit> m_hits;
        CPtrHashMap<CFeature, pvc::CDistance> m_values;
        int m_index = -1;
    };

    CDrawingList();
    CDrawingList(const CDrawingList&) = delete;
    CDrawingList& operator=(const CDrawingList&) = delete;
    virtual ~CDrawingList();

    // Conditional procedures numbered 23 and up; number is the procedure number minus 23.
    virtual void ExecuteExtensionProcedure(const CFeature* feature, int number);

    // Pools.
    CPixelArea* NewPixelArea();
    CAreaFillObject* NewAreaFillObject();
    CEdgeLineObject* NewEdgeLineObject();
    CLineObject* NewLineObject();
    CNumberObject* NewNumberObject();
    CSymbolObject* NewSymbolObject();
    CTextObject* NewTextObject();
    static SChain<CTextObject> MakeTextNodeChain(int count);
    void ReleaseFreeLists();
    static void FreeAllPools();
    static int GetLiveCount();
    const SFreeLists& GetFreeLists() const noexcept { return m_FreeLists; }

    // Empties the list: every object back to the pools, maps emptied.
    void Reset();

    // Pass and cell state.
    void BeginPass(bool recordHits, bool markHidden, bool uniteUpperSymbols, const geo::CGeoPix* projection,
                   const SChartDrawSettings* settings);
    void BeginCell(const SCellDirectoryEntry* cell, bool cellOption);
    double GetSymbolScaleFactor() const;
    bool IsViewingGroupShown(unsigned group) const;
    bool IsTextGroupShown(int group) const;
    // Not owned: the libraries set for the pass hold it and outlive the pass, so no count is taken for each
    // feature drawn (each would be a locked increment and decrement).
    CPresentationLibrary* GetPresentationLibrary() const;
    void SetPresentationLibraries(const CPresentationLibraries* libraries) noexcept { m_Libraries = libraries; }
    void SetClipRect(const geo::RECT& r) noexcept { m_ClipRect = r; }
    const geo::RECT& GetClipRect() const noexcept { return m_ClipRect; }
    // A point inside the clip rectangle goes out along the line from the rectangle's centre through it.
    geo::SPixelF MovePointOutOfClipRect(const geo::SPixelF& p) const;
    struct SResolutions
    {
        int passSymbol, passText, symbol, text, number;
        friend bool operator==(const SResolutions&, const SResolutions&) = default;
    };
    SResolutions GetResolutions() const noexcept
    {
        return {m_PassSymbolDpi, m_PassTextDpi, m_SymbolDpi, m_TextDpi, m_NumberDpi};
    }
    // The flag the symbolization and its procedures read; the second one belongs to the text groups.
    bool ShowsSmallTexts() const noexcept { return m_ShowSmallTexts[0]; }
    double GetCellMetresPerInch() const noexcept { return m_CellMetresPerInch; }
    bool UsesAlternateLibrary() const noexcept { return m_AlternateLibrary; }
    const pvc::CDateTime& GetPassDate() const noexcept { return m_PassDate; }
    int GetDisplayScale() const noexcept { return m_DisplayScale; }
    geo::POINT GetCentrePixel() const noexcept { return m_CentrePixel; }
    bool ShowsInformationMarks() const noexcept { return m_ShowInformationMarks; }

    // Moves the staged objects of a feature to their destinations (radar is not used).
    void CommitFeature(const CFeature* feature, int priority, bool radar = false);
    // Gathers the edge lines and pending sets of the cell into buckets, priority 9 first; a set that is
    // empty adds no bucket until all are in use. True when the view is known to be covered.
    bool EndCell(std::uint16_t usage, std::uint8_t cellFlag, const geo::RECT& view = {}, bool test = false);
    // Paints every bucket, the last filled first, so that earlier cells and higher priorities end on top.
    void Render(CDrawContext& dc);
    void RenderBucket(SBucket& bucket, CDrawContext& dc);

    // What the end of a cell and the render ask of the coverage state (DrawingList_Coverage.cpp); virtual
    // so that tests can watch the order of the calls.
    // The overlay features waiting for the cells of their band, copied.
    virtual std::vector<const CFeature*> GetWaitingOverlayFeatures() const;
    // Set around the replay of the waiting overlays at the end of a cell of the band.
    virtual void SetOverlayReplay(bool replaying, std::uint8_t band);
    virtual void FlushCoverageCell();
    // Whether the coverage gathered so far covers the view (the caller may stop drawing cells then).
    virtual bool TestCoverage(bool test, bool drewSomething, std::uint16_t usage, const geo::RECT& view);
    // Hatches the areas shown at twice their compilation scale or more.
    virtual void DrawOverscalePattern(CDrawContext& dc);
    // The overlap tint and the data-coverage tint.
    virtual void RenderCoverageFills(CDrawContext& dc);
    // The fixed entry drawn over a highlighted feature of the primitive; none for points.
    virtual const CSymbology* GetHighlightSymbology(int primitive) const;

    // Coverage: compilation-scale areas (coverage false) and coverage areas (true) of the current cell.
    void AddScaleCoverage(const CVector_Areas& areas, std::uint32_t scale, bool coverage);
    void AddDataCoverageArea(const CVector_Areas& areas);
    // True when an overlap of a coverage area with the coverage so far was kept.
    bool AddCoverageOverlaps(std::span<const CFeature* const> features);
    bool AddCoverageOverlap(const CFeature* feature);
    bool HasCoverageOverlap() const noexcept { return m_Coverage.overlap; }
    // The largest scale met when the display scale is below it, else 0.
    std::uint32_t GetOverscaleScale() const noexcept;
    void MarkUnofficialData() noexcept { m_Coverage.unofficialData = true; }
    bool HasUnofficialData() const noexcept { return m_Coverage.unofficialData; }
    const CCoverageState& GetCoverage() const noexcept { return m_Coverage; }

    // Highlight, new-object and overlay symbology (DrawingList_Highlight.cpp).
    static const CSymbology* GetHighlightSymbologyArea(const CPresentationLibrary* library);
    static const CSymbology* GetHighlightSymbologyLine(const CPresentationLibrary* library);
    static const CSymbology* GetHighlightSymbologySounding(const CPresentationLibrary* library);
    bool AddNewObjectSymbology(const CFeature* feature);
    bool AcceptOverlayFeature(const CFeature* feature);

    // Symbolization of one feature of the pass.
    void AddFeature(const CFeature* feature);
    // AddFeature for each in turn, with each feature's geometry asked for a few features before its turn.
    void AddFeatures(std::span<const CFeature* const> features);
    void SymbolizeFeature(const CFeature* feature);
    // 0 no date attribute, 1 in force (or every dated feature shown), 2 not in force at the pass date.
    int GetDateValidity(const CFeature* feature) const;
    void RecordKeyedFeature(const CFeature* feature, int stage);
    void AddHiddenFeatureMarks(const CFeature* feature);
    // Boxes around the soundings of a highlighted sounding feature whose depth is the highlight's.
    void AddHighlightedSoundingBoxes(const CFeature* feature);
    void SetBoxOutline(int colour, int width) noexcept
    {
        m_Boxes.mode = 1;
        m_Boxes.colour = colour;
        m_Boxes.width = width;
    }
    const CBoxSet& GetBoxes() const noexcept { return m_Boxes; }
    // A key already present keeps its first depth.
    void SetHighlighted(const HighlightMap& keys);
    bool IsHighlighted(const SHighlightKey& key) const;
    // The feature's key in the current cell.
    bool IsHighlighted(const CFeature* feature) const;
    // The depth stored with the feature's key; false when it is not highlighted.
    bool GetHighlightDepth(const CFeature* feature, double& depth) const;
    const HighlightMap& GetHighlighted() const noexcept { return m_Highlighted; }
    bool ExecuteSymbology(const CFeature* feature, const CSymbology& entry);
    void ExecuteConditionalProcedure(const CFeature* feature, const CSymbology::CDrawInfoCS& instruction,
                                     const CSymbology& entry);
    void ExecuteAreaPattern(const CFeature* feature, const CSymbology::CDrawInfoAP& instruction);
    void ExecuteLineStyle(const CFeature* feature, const CSymbology::CDrawInfoLS& instruction);

    // Areas.
    void AddAreaColour(const CFeature* feature, int colour, int transparency);
    void AddAreaPattern(const CFeature* feature, int pattern);
    void AddRectangleFill(const geo::RECT& rect, int colour, int transparency);
    CPixelArea* GetPixelArea(const CVector_Areas& areas);
    bool GetAreaLabelPoint(geo::SPixelF& point, double& area, const CFeature* feature, const geo::SPixelF& offset);
    geo::POINT GetPatternOffset(int pattern) const;
    // Moves every pattern's phase by the pixel offset at the resolution.
    void UpdatePatternOffsets(const geo::SPixelF& offset, int resolution);
    void RenderAreaFills(const SChain<CAreaFillObject>& fills, CDrawContext& dc) const;

    // Lines.
    void AddLineStyle(const CFeature* feature, int style, int width, int colour);
    void AddComplexLine(const CFeature* feature, int lineStyle);
    CEdgeLineObject* GetEdgeLine(const CVector_Edge& edge);
    void AddEdgeLineStyle(const CVector_Edge& edge, int style, int width, int colour, bool forward);
    void AddEdgeComplexLine(const CVector_Edge& edge, int lineStyle, bool forward);
    void AddEdgeDoubleLine(const CVector_Edge& edge, int outerWidth, int outerColour, int innerWidth, int innerColour,
                           bool forward);
    void AddPixelPolyline(const std::vector<geo::SPixelF>& points, int style, float width, int colour);
    void AddArc(const geo::SCylPoint& centre, const geo::SCylPoint& start, const geo::SCylPoint& end, double radius,
                bool ground, int style, float width, int colour);
    void AddLeg(const geo::SCylPoint& centre, const geo::SCylPoint& direction, double length, bool ground, int style,
                float width, int colour);
    static geo::RECT GetLineExtent(const CLineData& line);
    static void RenderLine(const CLineData& line, CDrawContext& dc);

    // Point symbols (DrawingList_PointSymbols.cpp). Rotations are degrees clockwise on the screen; a
    // geographic one, or a bearing, is turned against the view.
    void AddSymbol(const CFeature* feature, int symbol, double rotation, bool geographic, double scale);
    void AddSimpleSymbol(const CFeature* feature, int symbol);
    void AddSymbolAt(const geo::SCylPoint& position, int symbol, double rotation, bool geographic, double scale);
    void AddUnrotatedSymbolAt(const geo::SCylPoint& position, int symbol);
    void AddIconAt(const geo::SCylPoint& position, const CRasterSymbol* icon);
    void AddSoundingSymbols(const geo::SCylPoint& position, const std::vector<int>& symbols, const pvc::CDistance& depth);
    void AddAreaSoundingSymbols(const CFeature* feature, const std::vector<int>& symbols, const pvc::CDistance& depth);
    static geo::RECT GetSymbolExtent(const CSymbolObject& object);
    static void RenderSymbols(const SChain<CSymbolObject>& symbols, CDrawContext& dc);
    // A complex line along the outline of an area feature (DrawingList_ComplexLines.cpp).
    void AddComplexLineOnAreaOutline(const CFeature* feature, int lineStyle);
    void AddTextTX(const CFeature* feature, const CSymbology::CDrawInfoTX& instruction);
    void AddTextTE(const CFeature* feature, const CSymbology::CDrawInfoTE& instruction);

    // The conditional procedures of the symbology; each draws nothing until it is built.
    void CSP_DATCVR03(const CFeature* feature);
    void CSP_DEPARE03(const CFeature* feature);
    void CSP_DEPCNT03(const CFeature* feature);
    void CSP_LIGHTS06(const CFeature* feature);
    void CSP_OBSTRN07(const CFeature* feature);
    void CSP_QUAPOS01(const CFeature* feature);
    void CSP_RESARE04(const CFeature* feature);
    void CSP_RESTRN01(const CFeature* feature);
    void CSP_SLCONS04(const CFeature* feature);
    void CSP_SOUNDG03(const CFeature* feature);
    void CSP_SYMINS02(const CFeature* feature, const CSymbology& entry);
    void CSP_TOPMAR01(const CFeature* feature);
    void CSP_WRECKS05(const CFeature* feature);
    void CSP_bio___01(const CFeature* feature);
    void CSP_sdd___01(const CFeature* feature);
    void CSP_dismar01(const CFeature* feature);
    // Shared by the procedures (DrawingList_Restrictions.cpp).
    void AddRestrictionSymbol(const CFeature* feature, const CListValue& restrictions);
    // Shoreline constructions and position quality (DrawingList_Shoreline.cpp): an edge styled by its
    // shoreline class, and a line's edges by the quality of their positions.
    void AddShorelineEdge(const CVector_Edge& edge, int shorelineClass, bool forward);
    void AddQualityEdges(const CFeature* feature);

    // Obstructions and wrecks (DrawingList_Dangers.cpp). The symbol routines answer QUESMRK1's value for
    // no symbol, which the procedures never draw.
    int SelectDangerSymbol(const CFeature* feature, double depth);
    int GetQualitySymbol(const CFeature* feature) const;
    // The depth of a hazard as digit symbols or a number label, at the position or, without one, at the
    // area's label point; nothing while the cell hides small texts.
    void AddHazardSounding(const CFeature* feature, const geo::SCylPoint* position, double depth);

    // Depth areas, contours and soundings (DrawingList_Depths.cpp).
    struct SSoundingFlags
    {
        bool shallow = false;
        bool swept = false;
        bool lowAccuracy = false;
    };
    void AddDepthAreaColour(double drval1, double drval2, const CFeature* feature);
    // False (no characters) for a value that is not a finite number.
    static bool MakeContourLabel(SNumberLabel& label, int unit, double value);
    static void MakeContourSymbols(std::vector<int>& symbols, double value);
    SSoundingFlags GetSoundingFlags(const CFeature* feature, double depth) const;
    // False, and no label or symbols, for a depth that is not a finite number.
    bool MakeSoundingLabel(SNumberLabel& label, const CFeature* feature, int unit, double depth) const;
    bool MakeSoundingSymbols(std::vector<int>& symbols, const CFeature* feature, double depth) const;
    static bool MakeSoundingLabel(SNumberLabel& label, const SSoundingFlags& flags, int unit, double depth);
    static bool MakeSoundingSymbols(std::vector<int>& symbols, const SSoundingFlags& flags, double depth);

    // Texts and number labels.
    bool FormatTextTE(QString& out, const CSymbology::CDrawInfoTE& instruction, const CFeature* feature) const;
    bool FormatTextTX(QString& out, const CSymbology::CDrawInfoTX& instruction, const CFeature* feature) const;
    // depth goes into the hit values when hits are recorded.
    void AddNumberLabel(const geo::SCylPoint& position, const SNumberLabel& label, const pvc::CDistance& depth);
    void AddAreaNumberLabel(const CFeature* feature, const SNumberLabel& label, const pvc::CDistance& depth);
    void AddTextAt(const geo::SCylPoint& position, const QString& text, int hJust, int vJust, int spacing,
                   QStringView chars, int xOffset, int yOffset, int colour, int displayGroup);
    void AddText(const CFeature* feature, const QString& text, int hJust, int vJust, int spacing, QStringView chars,
                 int xOffset, int yOffset, int colour, int displayGroup);
    // Pixels the text covers, with the outline's margin.
    static geo::RECT GetTextExtent(const CTextObject& text);
    static void RenderNumberLabels(const SChain<CNumberObject>& labels, CDrawContext& dc);
    // Texts left out by the placement are skipped; with a clip, what lies outside it is cut off.
    static void RenderTexts(const SChain<CTextObject>& texts, CDrawContext& dc, STextClip* clip = nullptr);
    // Decides which texts of the pass are shown: by display priority (higher first), then in the order the
    // buckets were filled and the texts staged, a text that would overprint one placed before it (of
    // another feature, or the same text again), or lies wholly outside the view, is left out.
    void PlaceTexts(const geo::RECT& view);
    // The pixels a text's glyphs and outline cover, which another text's may not meet.
    static geo::RECT GetTextBody(const CTextObject& text);
    // The cell's data coverage, which the texts of its buckets are cut to.
    void AddTextClipArea(const CVector_Areas& areas);
    // Whether a contour label of the value may go at the position: false when one of the same value lies
    // closer than a label's spacing, as on the short edges of one contour, or on an edge that both the
    // contour and a depth area label. True takes the place.
    bool TakeContourLabelPlace(const geo::SCylPoint& position, double value);

    // Staging and state for the symbolization.
    SDrawObjectLists& Current() noexcept { return m_Current; }
    // Gives the current feature's staged objects back to the pools. Its edge lines leave the edge-line
    // maps first: a later style on their edges must not find them, nor a pool hand them to another edge
    // while the maps still name them.
    void ReleaseCurrent();
    const SDrawObjectLists& Pending(int priority) const { return m_PendingByPriority.at(priority); }
    const CPointerDeque<CEdgeLineObject>& CellEdgeLines() const noexcept { return m_CellEdgeLines; }
    int GetBucketCount() const noexcept { return m_BucketCount; }
    const SBucket& GetBucket(int i) const { return m_Buckets.at(i); }
    void SetHitKey(const CFeature* key) noexcept { m_HitKey = key; }
    void SetDisplayPriority(int p) noexcept { m_DisplayPriority = p; }
    void SetRecordHits(bool record, bool uniteUpperSymbols) noexcept
    {
        m_RecordHits = record;
        m_UniteUpperSymbols = uniteUpperSymbols;
    }
    void SetObjectValue(const CDrawObjectBase* object, const pvc::CDistance& value)
    {
        m_ObjectValues.SetAt(object, value);
    }
    // Re-creates the two hit maps with the tables of a pass.
    void InitPassMaps();
    const geo::RECT& GetDrawnExtent() const noexcept { return m_DrawnExtent; }
    // The object's record in this pass; null where it has none.
    static const SDrawObjectInfo* HitRecordOf(const CDrawObjectBase& object) noexcept
    {
        return object.hit.hitKey ? &object.hit : nullptr;
    }
    // Objects recorded in this pass.
    std::size_t GetHitRecordCount() const noexcept { return m_HitRecordCount; }
    const CPtrHashMap<CFeature, SKeyedFeature>& KeyedFeatures() const noexcept { return m_KeyedFeatures; }
    const SCellDirectoryEntry* GetCell() const noexcept { return m_Cell; }
    CFontCache& Fonts() noexcept { return m_Fonts; }
    // The box of a number label: centred on its position, a digit high (1.3 times for a tall label).
    static geo::RECT GetNumberBox(const CNumberObject& number);
    void SetCell(const SCellDirectoryEntry* cell) noexcept { m_Cell = cell; }
    void AddPassPixelArea(CPixelArea* area) { m_PassPixelAreas.PushBack(area); }
    void AddCellEdgeLine(CEdgeLineObject* line) { m_CellEdgeLines.push_back(line); }

protected:
    std::array<SBucket, kBucketCount> m_Buckets;
    int m_BucketCount = 0;
    std::array<SDrawObjectLists, kPriorityCount> m_PendingByPriority;
    SFreeLists m_FreeLists;
    // The first line object of each edge of the cell. Further lines of an edge are rare (equal
    // priorities), so they wait in a side table of their own: the main table's slots stay small, and
    // a pass over hundreds of thousands of edges reads half the memory.
    CFlatPtrMap<CEdgeLineObject*> m_EdgeLines;
    CFlatPtrMap<std::vector<CEdgeLineObject*>> m_EdgeOtherLines;
    CPointerDeque<CEdgeLineObject> m_CellEdgeLines;
    CFlatPtrMap<CPixelArea*> m_PixelAreas;
    // The pixel areas of the pass, linked through their own nodes: they go back to the pool in one splice.
    SChain<CPixelArea> m_PassPixelAreas;
    SDrawObjectLists m_Current;
    const geo::CGeoPix* m_Projection = nullptr;
    int m_PassSymbolDpi = 100;
    int m_PassTextDpi = 100;
    int m_TextDpi = 100;
    int m_SymbolDpi = 100;
    int m_NumberDpi = 100;
    std::array<bool, 2> m_ShowSmallTexts{true, true};
    double m_CellMetresPerInch = 0.0;
    int m_DisplayPriority = 0;
    std::uint8_t m_Radar = 0;
    int m_Scamin = -1;
    int m_ViewingGroup = 10000;
    std::vector<geo::SPixelF> m_PatternOffsets;
    geo::POINT m_CentrePixel;
    geo::RECT m_ClipRect;
    const SCellDirectoryEntry* m_Cell = nullptr;
    bool m_CellOption = false;
    bool m_AlternateLibrary = false;
    bool m_ShowInformationMarks = false;
    CFontCache m_Fonts;
    pvc::CDateTime m_PassDate;
    bool m_RecordHits = false;
    bool m_MarkHidden = false;
    bool m_UniteUpperSymbols = false;
    const CFeature* m_HitKey = nullptr;
    // AddFeatures has asked for the look-ups of the feature it adds (the hit key) some features before.
    bool m_SlotsAskedAhead = false;
    std::size_t m_HitRecordCount = 0;
    CPtrHashMap<CDrawObjectBase, pvc::CDistance> m_ObjectValues{kPassTableSize};
    CPtrHashMap<CFeature, SKeyedFeature> m_KeyedFeatures{kPassTableSize};
    geo::RECT m_DrawnExtent;
    HighlightMap m_Highlighted;
    CCoverageState m_Coverage;
    CBoxSet m_Boxes;
    const SChartDrawSettings* m_Settings = nullptr;
    int m_DisplayScale = -1;
    bool m_HasScaminEntries = false;
    const CPresentationLibraries* m_Libraries = nullptr;
    std::vector<std::pair<int, int>> m_LightPairs;
    // The pairs above as keys, so that a pass of many lights finds a repeat without a search.
    std::unordered_set<std::uint64_t> m_LightPairKeys;
    // Coverage of the cells since the last end of a cell, for cutting their texts.
    vc::CPixelPolygons m_TextClipRings;
    // Contour labels of the pass by grid square of the label spacing: position and value.
    std::unordered_map<std::uint64_t, std::vector<std::pair<geo::SPixelF, double>>> m_ContourLabels;
    // Set while a highlighted point is symbolized again over its box: its texts lie there already.
    bool m_NoTexts = false;

private:
    template <class T>
    static T* PopFreeNode(SFreeList<T>& freeList);
    template <class T>
    T* TakeNode(SFreeList<T>& freeList);
    void UniteExtent(const geo::RECT& r) noexcept;
    geo::RECT ExtentOf(int kind, const CDrawObjectBase* object) const;
    void CommitSweep(const CFeature* feature, int priority, int sweep);
    // The edge operations without the group and colour checks, which the feature operations made once.
    void StyleEdgeLine(const CVector_Edge& edge, int style, int width, int colour, bool forward);
    void StyleEdgeComplexLine(const CVector_Edge& edge, int lineStyle, bool forward);
    void ForgetEdgeLine(const CEdgeLineObject& line);
    void PrefetchFeatureSlots(const CFeature* feature, int primitive) const noexcept;
    void StageColourFill(CPixelArea* area, int colour, int transparency);
    // TE and TX differ only in how the string is made.
    void AddTextInstruction(const CFeature* feature, const CSymbology::CDrawInfoTX& instruction, bool formatted);
    void StageText(const geo::SPixelF& pixel, const QString& text, int hJust, int vJust, int spacing, QStringView chars,
                   int xOffset, int yOffset, int colour, int displayGroup, int resolution);
};
} // namespace s57
