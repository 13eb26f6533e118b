#pragma once
// An intrusive reference count for chart objects shared between features: the object deletes itself
// when a release brings the count to 0 or below. Not thread-safe; one thread owns a chart's objects.
namespace vc
{
template <class T> class CReferenceCount
{
public:
    virtual ~CReferenceCount() = default;
    CReferenceCount(const CReferenceCount&) = delete;
    CReferenceCount& operator=(const CReferenceCount&) = delete;

    void AddRef() noexcept { ++m_count; }
    void Release()
    {
        if (--m_count <= 0)
            delete this;
    }
    int GetReferenceCount() const noexcept { return m_count; }

protected:
    CReferenceCount() = default;
    // Archives restore the count they stored.
    void SetReferenceCount(int count) noexcept { m_count = count; }

private:
    int m_count = 0;
};

// Releases through the counter base. Called on a derived pointer, g++ may inline the deleting
// destructor with the base's offset and warn of a free at a non-heap offset; this keeps the call opaque.
template <class T> [[gnu::noinline]] void ReleaseReference(CReferenceCount<T>* counted)
{
    counted->Release();
}
} // namespace vc
