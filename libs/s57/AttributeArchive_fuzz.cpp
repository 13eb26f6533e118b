// Attribute-list archives of either form: a list loads or is refused whole; one that loads stores and
// reloads to the same block, and its lookups find what its pairs hold.
#include "archive/Archive.h"
#include "s57/ListOfAttributes.h"
#include "win/FrameworkException.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    s57::CListOfAttributes list;
    try
    {
        arch::CArchive ar(bytes, arch::CArchive::load);
        ar >> list;
    }
    catch (const win::CArchiveException&)
    {
        if (list.GetBlock() != nullptr)
            std::abort(); // a refused block must leave nothing behind
        return 0;
    }
    QByteArray stored;
    {
        arch::CArchive ar(stored, arch::CArchive::store);
        ar << list;
        ar.Close();
    }
    s57::CListOfAttributes reloaded;
    {
        arch::CArchive ar(stored, arch::CArchive::load);
        ar >> reloaded;
    }
    if (!(reloaded == list))
        std::abort();
    for (const auto& [code, value] : list.GetPairs())
    {
        const char16_t* found = nullptr;
        if (!list.FindValue(code, found))
            std::abort();
        int number = 0;
        double real = 0;
        list.GetInt(number, code);
        list.GetDouble(real, code);
    }
    return 0;
}
