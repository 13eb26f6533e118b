// Arbitrary bytes as an archive of linked objects: no crash, a read that fails leaves no object behind,
// and an object that reads writes out to bytes that read back as the same object.
#include "archive/Archive.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <vector>

namespace fuzzarch
{
// Every item alive, so that the test can tell what a failed read left behind and free what a good one
// handed out (items link to each other without owning).
std::set<class CItem*>& Live()
{
    static std::set<CItem*> live;
    return live;
}

class CItem : public arch::CObject
{
    ARCH_DECLARE_SERIAL(CItem)
public:
    CItem() { Live().insert(this); }
    CItem(const CItem&) = delete;
    ~CItem() override { Live().erase(this); }
    void OnLoadAbandoned() noexcept override { links.clear(); }
    void Serialize(arch::CArchive& ar) override
    {
        if (ar.IsStoring())
        {
            ar << value << text;
            ar.WriteCount(links.size());
            for (CItem* link : links)
                ar << link;
            return;
        }
        ar >> value >> text;
        for (std::uint64_t count = ar.ReadCount(); count > 0; --count)
        {
            CItem* link = nullptr;
            ar >> link;
            links.push_back(link);
        }
    }
    std::int32_t value = 0;
    QString text;
    std::vector<CItem*> links;
};
ARCH_IMPLEMENT_SERIAL(CItem, arch::CObject, 1)
} // namespace fuzzarch

namespace
{
using fuzzarch::CItem;
using fuzzarch::Live;

void FreeAll()
{
    while (!Live().empty())
        delete *Live().begin();
}

bool SameItem(const CItem* a, const CItem* b)
{
    if ((a == nullptr) != (b == nullptr))
        return false;
    if (a == nullptr)
        return true;
    if (a->value != b->value || a->text != b->text || a->links.size() != b->links.size())
        return false;
    for (std::size_t i = 0; i < a->links.size(); ++i)
    {
        if ((a->links[i] == nullptr) != (b->links[i] == nullptr))
            return false;
        if (a->links[i] &&
            (a->links[i]->value != b->links[i]->value || a->links[i]->text != b->links[i]->text))
            return false;
    }
    return true;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    CItem* first = nullptr;
    try
    {
        arch::CArchive ar(bytes, arch::CArchive::load);
        first = dynamic_cast<CItem*>(ar.ReadObject(ARCH_RUNTIME_CLASS(CItem)));
    }
    catch (const win::CException&)
    {
        if (!Live().empty())
            std::abort(); // a failed read leaves nothing behind
        return 0;
    }

    if (first)
    {
        QByteArray written;
        {
            arch::CArchive out(written, arch::CArchive::store);
            out.WriteObject(first);
            out.Close();
        }
        try
        {
            arch::CArchive in(written, arch::CArchive::load);
            const auto* again = dynamic_cast<CItem*>(in.ReadObject(ARCH_RUNTIME_CLASS(CItem)));
            if (!SameItem(first, again))
                std::abort();
        }
        catch (const win::CException&)
        {
            std::abort(); // what it wrote, it must read
        }
    }
    FreeAll();
    return 0;
}
