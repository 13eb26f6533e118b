// Arbitrary bytes as a stored control: either the archive's end-of-file refusal with the control as it
// was, or a load whose stored form is the length and the bytes read; never a crash.
#include "archive/Archive.h"
#include "terx/widgets/TerPrint.h"
#include "testing/widgets/WidgetTest.h"
#include "win/FrameworkException.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    zvtest::EnsureApplication();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    terx::CTerPrint control;
    const std::string before = control.GetRTF();
    try
    {
        arch::CArchive in(bytes, arch::CArchive::load);
        control.Serialize(in);
    }
    catch (const win::CArchiveException& e)
    {
        if (e.GetCause() != win::CArchiveException::endOfFile || control.GetRTF() != before)
            std::abort();
        return 0;
    }
    std::uint32_t length = 0;
    std::memcpy(&length, data, sizeof(length)); // a load needs the four bytes of the length
    if (size < 4 + std::size_t(length) || control.GetRTF() != std::string(bytes.constData() + 4, length))
        std::abort();
    QByteArray stored;
    arch::CArchive out(stored, arch::CArchive::store);
    control.Serialize(out);
    out.Close();
    if (stored != bytes.left(qsizetype(4 + length)))
        std::abort();
    return 0;
}
