// Draw-object pools: per-list free lists refilled from process-wide pools in batches, returned by splicing.
#include "s57/draw/DrawingList.h"
#include "s57/draw/Prefetch.h"

#include <new>
#include <type_traits>

namespace s57
{
namespace
{
std::mutex g_liveLock;
int g_liveCount = 0;
} // namespace

template <class T> CDrawingList::SChain<T> CDrawingList::CNodePool<T>::Take(int n, int* taken)
{
    SChain<T> chain;
    {
        const std::lock_guard lock(m_lock);
        const std::size_t want = n > 0 ? static_cast<std::size_t>(n) : 0;
        while (chain.length < want && !m_chains.empty())
        {
            SChain<T>& front = m_chains.back();
            const std::size_t need = want - chain.length;
            if (front.length <= need)
            {
                chain.Splice(front);
                m_chains.pop_back();
                continue;
            }
            // Cut the front chain after its need-th node.
            SChain<T> part{front.head, front.head, need};
            for (std::size_t i = 1; i < need; ++i)
                part.tail = part.tail->next;
            front.head = part.tail->next;
            front.length -= need;
            part.tail->next = nullptr;
            chain.Splice(part);
        }
    }
    if (taken)
        *taken = static_cast<int>(chain.length);
    return chain;
}

template <class T> CDrawingList::SFreeList<T> CDrawingList::CNodePool<T>::Lend(int n)
{
    SFreeList<T> list;
    const std::size_t want = n > 0 ? static_cast<std::size_t>(n) : 0;
    const std::lock_guard lock(m_lock);
    while (list.usable < want && !m_chains.empty())
    {
        SChain<T>& front = m_chains.back();
        list.usable += std::min(front.length, want - list.usable);
        list.chain.Splice(front);
        m_chains.pop_back();
    }
    return list;
}

template <class T> void CDrawingList::CNodePool<T>::Give(SChain<T>& chain)
{
    if (chain.IsEmpty())
        return;
    {
        const std::lock_guard lock(m_lock);
        // Short returns join the front chain, so that the pool does not fill with tiny entries.
        bool join =
            !m_chains.empty() && m_chains.back().length + chain.length <= static_cast<std::size_t>(kBatch);
        if (!join)
        {
            try
            {
                m_chains.push_back(chain);
            }
            catch (const std::bad_alloc&)
            {
                // Lists give back from destructors, and joining cannot fail. The vector never lets go of
                // its first entry's storage, so a push can only fail when there is a chain to join.
                join = true;
            }
        }
        if (join)
        {
            chain.Splice(m_chains.back());
            m_chains.back() = chain;
        }
    }
    chain = {};
}

template <class T> CDrawingList::CNodePool<T>::CNodePool()
{
    m_chains.reserve(64);
}

template <class T> void CDrawingList::CNodePool<T>::FreeAll()
{
    SChain<T> all;
    {
        const std::lock_guard lock(m_lock);
        for (SChain<T>& chain : m_chains)
            all.Splice(chain);
        m_chains.clear();
    }
    while (T* node = all.PopFront())
        delete node;
}

template <class T> std::size_t CDrawingList::CNodePool<T>::Count()
{
    const std::lock_guard lock(m_lock);
    std::size_t n = 0;
    for (const SChain<T>& chain : m_chains)
        n += chain.Count();
    return n;
}

template class CDrawingList::CNodePool<CDrawingList::CPixelArea>;
template class CDrawingList::CNodePool<CDrawingList::CAreaFillObject>;
template class CDrawingList::CNodePool<CDrawingList::CEdgeLineObject>;
template class CDrawingList::CNodePool<CDrawingList::CLineObject>;
template class CDrawingList::CNodePool<CDrawingList::CNumberObject>;
template class CDrawingList::CNodePool<CDrawingList::CSymbolObject>;
template class CDrawingList::CNodePool<CDrawingList::CTextObject>;

namespace
{
// A batch from the pool, topped up with new default nodes; the lock is held only for the detach.
template <class T> CDrawingList::SChain<T> MakeChain(int n)
{
    int have = 0;
    CDrawingList::SChain<T> chain = CDrawingList::CNodePool<T>::Get().Take(n, &have);
    for (; have < n; ++have)
        chain.PushBack(new T);
    return chain;
}

// The same for a free list, which may carry on into the rest of a long returned chain.
template <class T> CDrawingList::SFreeList<T> MakeFreeList(int n)
{
    CDrawingList::SFreeList<T> list = CDrawingList::CNodePool<T>::Get().Lend(n);
    for (; list.usable < static_cast<std::size_t>(n); ++list.usable)
        list.chain.PushBack(new T);
    return list;
}

template <class T> void GiveBack(CDrawingList::SFreeList<T>& list)
{
    CDrawingList::CNodePool<T>::Get().Give(list.chain);
    list.usable = 0;
}
} // namespace

namespace
{
// What a pass writes first into a node it takes: the node itself and, for lines and areas, the point
// buffers kept from earlier passes (their part counts lie in the node).
template <class T> void PrefetchNext(const T& node) noexcept
{
    if (node.next)
        PrefetchObject<true>(node.next);
}
template <class T> void PrefetchNode(const T& node) noexcept
{
    PrefetchNext(node);
}
void PrefetchPoints(const void* points) noexcept
{
    __builtin_prefetch(points, 1);
}
template <> void PrefetchNode(const CDrawingList::CEdgeLineObject& node) noexcept
{
    PrefetchNext(node);
    PrefetchPoints(node.polylines.points.data());
}
template <> void PrefetchNode(const CDrawingList::CPixelArea& node) noexcept
{
    PrefetchNext(node);
    PrefetchPoints(node.polygons.points.data());
}
} // namespace

template <class T> T* CDrawingList::PopFreeNode(SFreeList<T>& freeList)
{
    T* node = freeList.chain.PopFront();
    // A record from an earlier use of the node is no record of this one.
    if constexpr (std::is_base_of_v<CDrawObjectBase, T>)
        node->hit = {};
    // The list's share is used up: the rest of a lent chain goes back for every list to use.
    if (--freeList.usable == 0 && !freeList.chain.IsEmpty())
        CNodePool<T>::Get().Give(freeList.chain);
    return node;
}

template <class T> T* CDrawingList::TakeNode(SFreeList<T>& freeList)
{
    if (freeList.IsEmpty())
        freeList = MakeFreeList<T>(kBatch);
    T* node = PopFreeNode(freeList);
    // Nodes come back from earlier passes scattered through memory, and a pass takes thousands in a row:
    // asking for the next one's memory now lets it arrive while this one is filled. Only the node just
    // made head is read here, and the previous take asked for it already.
    if (const T* following = freeList.chain.head)
        PrefetchNode(*following);
    return node;
}

CDrawingList::CPixelArea* CDrawingList::NewPixelArea()
{
    return TakeNode(m_FreeLists.pixelAreas);
}
CDrawingList::CAreaFillObject* CDrawingList::NewAreaFillObject()
{
    return TakeNode(m_FreeLists.areaFills);
}
CDrawingList::CEdgeLineObject* CDrawingList::NewEdgeLineObject()
{
    return TakeNode(m_FreeLists.edgeLines);
}
CDrawingList::CLineObject* CDrawingList::NewLineObject()
{
    return TakeNode(m_FreeLists.lines);
}
CDrawingList::CNumberObject* CDrawingList::NewNumberObject()
{
    return TakeNode(m_FreeLists.numbers);
}
CDrawingList::CSymbolObject* CDrawingList::NewSymbolObject()
{
    return TakeNode(m_FreeLists.symbols);
}
CDrawingList::CTextObject* CDrawingList::NewTextObject()
{
    if (m_FreeLists.texts.IsEmpty())
        m_FreeLists.texts = MakeFreeList<CTextObject>(kBatch);
    return PopFreeNode(m_FreeLists.texts);
}

CDrawingList::SChain<CDrawingList::CTextObject> CDrawingList::MakeTextNodeChain(int count)
{
    if (count <= 0)
        return {};
    SChain<CTextObject> chain = MakeChain<CTextObject>(count);
    for (CTextObject* text = chain.head; text; text = text->next)
        text->hit = {};
    return chain;
}

void CDrawingList::ReleaseFreeLists()
{
    GiveBack(m_FreeLists.pixelAreas);
    GiveBack(m_FreeLists.areaFills);
    GiveBack(m_FreeLists.edgeLines);
    GiveBack(m_FreeLists.lines);
    GiveBack(m_FreeLists.numbers);
    GiveBack(m_FreeLists.symbols);
    GiveBack(m_FreeLists.texts);
}

void CDrawingList::FreeAllPools()
{
    CNodePool<CPixelArea>::Get().FreeAll();
    CNodePool<CAreaFillObject>::Get().FreeAll();
    CNodePool<CEdgeLineObject>::Get().FreeAll();
    CNodePool<CLineObject>::Get().FreeAll();
    CNodePool<CNumberObject>::Get().FreeAll();
    CNodePool<CSymbolObject>::Get().FreeAll();
    CNodePool<CTextObject>::Get().FreeAll();
}

int CDrawingList::GetLiveCount()
{
    const std::lock_guard lock(g_liveLock);
    return g_liveCount;
}

bool CDrawingList::SDrawObjectLists::IsEmpty() const noexcept
{
    return areaFills.IsEmpty() && edgeLines.IsEmpty() && lines.IsEmpty() && symbols.IsEmpty() &&
           upperSymbols.IsEmpty() && numbers.IsEmpty() && texts.IsEmpty();
}

std::size_t CDrawingList::SDrawObjectLists::Count() const noexcept
{
    return areaFills.Count() + edgeLines.Count() + lines.Count() + symbols.Count() + upperSymbols.Count() +
           numbers.Count() + texts.Count();
}

void CDrawingList::SDrawObjectLists::Append(SDrawObjectLists& other) noexcept
{
    areaFills.Splice(other.areaFills);
    edgeLines.Splice(other.edgeLines);
    lines.Splice(other.lines);
    symbols.Splice(other.symbols);
    upperSymbols.Splice(other.upperSymbols);
    numbers.Splice(other.numbers);
    texts.Splice(other.texts);
}

void CDrawingList::SDrawObjectLists::Release()
{
    CNodePool<CAreaFillObject>::Get().Give(areaFills);
    CNodePool<CEdgeLineObject>::Get().Give(edgeLines);
    CNodePool<CLineObject>::Get().Give(lines);
    CNodePool<CSymbolObject>::Get().Give(symbols);
    CNodePool<CSymbolObject>::Get().Give(upperSymbols);
    CNodePool<CNumberObject>::Get().Give(numbers);
    CNodePool<CTextObject>::Get().Give(texts);
}

void CDrawingList::ReleaseCurrent()
{
    for (const CEdgeLineObject* line = m_Current.edgeLines.head; line; line = line->next)
        ForgetEdgeLine(*line);
    m_Current.Release();
}

void CDrawingList::ForgetEdgeLine(const CEdgeLineObject& line)
{
    CEdgeLineObject* const* first = m_EdgeLines.Find(line.edge);
    if (first && *first == &line)
    {
        m_EdgeLines.erase(line.edge);
        return;
    }
    std::vector<CEdgeLineObject*>* others =
        m_EdgeOtherLines.empty() ? nullptr : m_EdgeOtherLines.Find(line.edge);
    if (!others)
        return;
    std::erase(*others, &line);
    if (others->empty())
        m_EdgeOtherLines.erase(line.edge);
}

void CDrawingList::CSymbolObject::Set(const CSymbol* s, const QString& symbolName, int newSize)
{
    symbol = s;
    name = symbolName;
    size = newSize;
    hasIcon = false;
}

CDrawingList::CDrawingList()
{
    m_Fonts.CreateAll();
    const std::lock_guard lock(g_liveLock);
    ++g_liveCount;
}

CDrawingList::~CDrawingList()
{
    Reset();
    bool last = false;
    {
        const std::lock_guard lock(g_liveLock);
        last = --g_liveCount == 0;
    }
    if (last)
        FreeAllPools();
}

void CDrawingList::ExecuteExtensionProcedure(const CFeature*, int) {}

void CDrawingList::Reset()
{
    for (int i = 0; i < m_BucketCount; ++i)
    {
        m_Buckets[static_cast<std::size_t>(i)].lists.Release();
        m_Buckets[static_cast<std::size_t>(i)].textClip.reset();
    }
    m_BucketCount = 0;
    m_TextClipRings.Clear();
    m_ContourLabels.clear();
    m_HitKey = nullptr;
    m_HitRecordCount = 0;
    m_ObjectValues.RemoveAll();
    m_KeyedFeatures.RemoveAll();
    m_EdgeLines.clear();
    m_EdgeOtherLines.clear();
    m_PixelAreas.clear();
    for (SDrawObjectLists& set : m_PendingByPriority)
        set.Release();
    CNodePool<CPixelArea>::Get().Give(m_PassPixelAreas);
    SChain<CEdgeLineObject> edges;
    for (CEdgeLineObject* edge : m_CellEdgeLines)
        edges.PushBack(edge);
    m_CellEdgeLines.clear();
    CNodePool<CEdgeLineObject>::Get().Give(edges);
    ReleaseFreeLists();
    m_Current.Release();
}
} // namespace s57
