// Arbitrary text as an XML document: no crash, and no document expands its entities beyond a bounded
// multiple of its own size.
#include "com/ComError.h"
#include "env/ContextScope.h"
#include "env/Exception.h"
#include "xml/Dom.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    try
    {
        const xml::CDocument document = xml::CDocument::FromMemory(text);
        const qsizetype bound = 1000 * (text.size() + 1000);
        if (document.GetText().size() > bound)
            std::abort();
        for (const xml::CNode node : document.SelectNodes(QStringLiteral("//node() | //@*")))
        {
            if (node.GetText().size() > bound)
                std::abort();
        }
    }
    catch (const env::CExceptionUser&)
    {
    }
    catch (const com::CComError&)
    {
    }
    env::GetThreadContexts().TakeAll();
    return 0;
}
