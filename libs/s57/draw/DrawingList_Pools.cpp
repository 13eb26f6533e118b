// Draw-object pools: per-list free lists refilled from process-wide pools in batches, returned by splicing.
#include "s57/draw/DrawingList.h"
#include "s57/draw/Prefetch.h"

namespace s57
{
namespace
{
std::mutex g_liveLock;
int g_liveCount = 0;
} // namespace

template <class T>
CDrawingList::SChain<T> CDrawingList::CNodePool<T>::Take(int n, int* taken)
{
    SChain<T> chain;
    int count = 0;
    {
        const std::lock_guard lock(m_lock);
        if (n > 0 && m_head)
        {
            // The pool's nodes are linked already: find the last one taken and cut after it.
            T* last = m_head;
            for (count = 1; count < n && last->next; ++count)
                last = last->next;
            chain.head = m_head;
            chain.tail = last;
            m_head = last->next;
            last->next = nullptr;
        }
    }
    if (taken)
        *taken = count;
    return chain;
}

template <class T>
void CDrawingList::CNodePool<T>::Give(SChain<T>& chain)
{
    if (chain.IsEmpty())
        return;
    {
        const std::lock_guard lock(m_lock);
        chain.tail->next = m_head;
        m_head = chain.head;
    }
    chain = {};
}

template <class T>
void CDrawingList::CNodePool<T>::FreeAll()
{
    T* head = nullptr;
    {
        const std::lock_guard lock(m_lock);
        head = m_head;
        m_head = nullptr;
    }
    while (head)
    {
        T* next = head->next;
        delete head;
        head = next;
    }
}

template <class T>
std::size_t CDrawingList::CNodePool<T>::Count()
{
    const std::lock_guard lock(m_lock);
    std::size_t n = 0;
    for (const T* p = m_head; p; p = p->next)
        ++n;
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
template <class T>
CDrawingList::SChain<T> MakeChain(int n)
{
    int have = 0;
    CDrawingList::SChain<T> chain = CDrawingList::CNodePool<T>::Get().Take(n, &have);
    for (; have < n; ++have)
        chain.PushBack(new T);
    return chain;
}
} // namespace

namespace
{
// What a pass writes first into a node it takes: the node itself and, for lines and areas, the point
// buffers kept from earlier passes (their part counts lie in the node).
template <class T>
void PrefetchNext(const T& node) noexcept
{
    if (node.next)
        PrefetchObject<true>(node.next);
}
template <class T>
void PrefetchNode(const T& node) noexcept
{
    PrefetchNext(node);
}
void PrefetchPoints(const void* points) noexcept
{
    __builtin_prefetch(points, 1);
}
template <>
void PrefetchNode(const CDrawingList::CEdgeLineObject& node) noexcept
{
    PrefetchNext(node);
    PrefetchPoints(node.polylines.points.data());
}
template <>
void PrefetchNode(const CDrawingList::CPixelArea& node) noexcept
{
    PrefetchNext(node);
    PrefetchPoints(node.polygons.points.data());
}
} // namespace

template <class T>
T* CDrawingList::TakeNode(SChain<T>& freeList)
{
    if (freeList.IsEmpty())
        freeList = MakeChain<T>(kBatch);
    T* node = freeList.PopFront();
    // Nodes come back from earlier passes scattered through memory, and a pass takes thousands in a row:
    // asking for the next one's memory now lets it arrive while this one is filled. Only the node just
    // made head is read here, and the previous take asked for it already.
    if (const T* following = freeList.head)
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
        m_FreeLists.texts = MakeTextNodeChain(kBatch);
    return m_FreeLists.texts.PopFront();
}

CDrawingList::SChain<CDrawingList::CTextObject> CDrawingList::MakeTextNodeChain(int count)
{
    if (count <= 0)
        return {};
    return MakeChain<CTextObject>(count);
}

void CDrawingList::ReleaseFreeLists()
{
    CNodePool<CPixelArea>::Get().Give(m_FreeLists.pixelAreas);
    CNodePool<CAreaFillObject>::Get().Give(m_FreeLists.areaFills);
    CNodePool<CEdgeLineObject>::Get().Give(m_FreeLists.edgeLines);
    CNodePool<CLineObject>::Get().Give(m_FreeLists.lines);
    CNodePool<CNumberObject>::Get().Give(m_FreeLists.numbers);
    CNodePool<CSymbolObject>::Get().Give(m_FreeLists.symbols);
    CNodePool<CTextObject>::Get().Give(m_FreeLists.texts);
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

void CDrawingList::ExecuteExtensionProcedure(const CFeature*, int)
{
}

void CDrawingList::Reset()
{
    for (int i = 0; i < m_BucketCount; ++i)
        m_Buckets[static_cast<std::size_t>(i)].lists.Release();
    m_BucketCount = 0;
    m_HitKey = nullptr;
    m_ObjectInfo.RemoveAll();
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
