#pragma once
// An intrusive reference count for chart objects shared between features: the object deletes itself
// when a release brings the count to 0 or below. One thread owns a chart's objects, except for the kinds
// marked by kSharedReferenceCount, whose counts a load's helper threads change too and so are atomic.
#include <atomic>

namespace vc
{
template <class T> inline constexpr bool kSharedReferenceCount = false;

template <class T> class CReferenceCount
{
public:
    virtual ~CReferenceCount() = default;
    CReferenceCount(const CReferenceCount&) = delete;
    CReferenceCount& operator=(const CReferenceCount&) = delete;

    void AddRef() noexcept
    {
        if constexpr (kSharedReferenceCount<T>)
            std::atomic_ref<int>(m_count).fetch_add(1, std::memory_order_relaxed);
        else
            ++m_count;
    }
    void Release()
    {
        if constexpr (kSharedReferenceCount<T>)
        {
            // The last release sees every other thread's writes to the object before deleting it.
            if (std::atomic_ref<int>(m_count).fetch_sub(1, std::memory_order_acq_rel) <= 1)
                delete this;
        }
        else if (--m_count <= 0)
            delete this;
    }
    int GetReferenceCount() const noexcept
    {
        if constexpr (kSharedReferenceCount<T>)
            return std::atomic_ref<int>(const_cast<int&>(m_count)).load(std::memory_order_relaxed);
        else
            return m_count;
    }

protected:
    CReferenceCount() = default;
    // Archives restore the count they stored.
    void SetReferenceCount(int count) noexcept { m_count = count; }

private:
    alignas(std::atomic_ref<int>::required_alignment) int m_count = 0;
};

// Releases through the counter base. Called on a derived pointer, g++ may inline the deleting
// destructor with the base's offset and warn of a free at a non-heap offset; this keeps the call opaque.
template <class T> [[gnu::noinline]] void ReleaseReference(CReferenceCount<T>* counted)
{
    counted->Release();
}
} // namespace vc
