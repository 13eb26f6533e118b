// Arbitrary text as a URL: no crash, and a URL that parses formats to a text that parses to the same URL.
#include "env/ContextScope.h"
#include "env/Exception.h"
#include "winx/UniformResourceLocator.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>

// The fuzzer calls this many times in one process, so an input must leave nothing behind for the
// next.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    // Optional, so the object can be made inside the try block and still be used after it.
    std::optional<winx::CUniformResourceLocator> url;
    try
    {
        url.emplace(text);
    }
    catch (const env::CExceptionUser&)
    {
        // Refused text is a normal outcome; the thread's contexts are taken so that they do not
        // pile up.
        env::GetThreadContexts().TakeAll();
        return 0;
    }
    try
    {
        const winx::CUniformResourceLocator again(url->GetUrl());
        // Comparing the parts as well catches text that moved from one part to another.
        if (again.GetUrl() != url->GetUrl() || again.GetHostName() != url->GetHostName() ||
            again.GetPort() != url->GetPort() || again.GetUserName() != url->GetUserName() ||
            again.GetPassword() != url->GetPassword() || again.GetUrlPath() != url->GetUrlPath() ||
            again.GetExtraInfo() != url->GetExtraInfo() || again.IsSecure() != url->IsSecure())
            std::abort();
    }
    catch (const env::CExceptionUser&)
    {
        // The class refused a URL it had formatted itself.
        std::abort();
    }
    return 0;
}
