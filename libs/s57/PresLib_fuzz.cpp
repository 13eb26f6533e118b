// Arbitrary presentation library texts into the line parser, every record class, the colour import and
// the symbol imports:
// no crash and no read outside the buffer; a walk that gets through ends exactly at the buffer's end; every
// subfield lies within its field; a refused text throws only our exception.
#include "env/Exception.h"
#include "pmx/ProgressMonitor.h"
#include "s57/PresLibFile_Palettes.h"
#include "s57/PresLibFile_Symbols.h"
#include "s57/PresLibLine.h"
#include "s57/PresLibRecord.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace
{
using namespace s57;

class CFinder : public CPointSymbolFinder
{
public:
    bool ArePointSymbolsLoaded() const override { return true; }
    int FindPointSymbol(const QString& name) const override { return name.isEmpty() ? -1 : 1; }
};

void CheckSubfields(const CPresLibRecord& record, const char* data, std::uint32_t length)
{
    const int count = int(record.GetSubfieldWidths().size());
    for (int n = -1; n <= count && n < 64; ++n)
    {
        const std::string_view bytes = record.GetSubfieldBytes(n);
        if (!bytes.empty() && (bytes.data() < data || bytes.data() + bytes.size() > data + length))
            std::abort();
        (void)record.GetSubfield(n);
        (void)record.GetSubfieldInt(n);
        (void)record.GetSubfieldDouble(n);
    }
    (void)record.IsValid();
}

void ReadRecords(const CPresLibLine& line)
{
    const char* data = line.GetData();
    const std::uint32_t length = line.fieldLength;
    CheckSubfields(CPresLibRecord_LUPT(data, length), data, length);
    CheckSubfields(CPresLibRecord_COLS(data, length), data, length);
    CheckSubfields(CPresLibRecord_CCIE(data, length), data, length);
    CheckSubfields(CPresLibRecord_SYMD(data, length), data, length);
    CheckSubfields(CPresLibRecord_PATD(data, length), data, length);
    CheckSubfields(CPresLibRecord_LIND(data, length), data, length);
    CheckSubfields(CPresLibRecord_xCRF(data, length), data, length);
    const CPresLibRecord_ATTC attc(data, length);
    CheckSubfields(attc, data, length);
    QString acronym, value;
    for (int i = 0; i < attc.GetPairCount() && i < 64; ++i)
        if (!attc.GetAttribute(i, acronym, value))
            std::abort();
    const CPresLibRecord_DISC disc(data, length);
    (void)disc.GetText();
    (void)disc.GetNumber();
    if (disc.GetDisplayCategory() < 0 || disc.GetDisplayCategory() > 7)
        std::abort();
    (void)CPresLibRecord_SYMD(data, length).GetBoundingBox();
    (void)CPresLibRecord_PATD(data, length).GetBoundingBox();
    (void)CPresLibRecord_LIND(data, length).GetBoundingBox();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const CPresLibBuffer buffer(std::string_view(reinterpret_cast<const char*>(data), size));
    bool walked = false;
    try
    {
        CPresLibLine line;
        std::uint64_t offset = 0;
        while (offset < buffer.GetLength())
        {
            line.Parse(buffer, std::uint32_t(offset));
            if (line.bytesRead == 0 || (!line.IsBlank() && line.fieldLength + 9 > line.bytesRead))
                std::abort();
            ReadRecords(line);
            offset += line.bytesRead;
        }
        if (offset != buffer.GetLength())
            std::abort();
        walked = true;
    }
    catch (const env::CExceptionUser&)
    {
    }
    pmx::CProgressMonitor monitor;
    try
    {
        (void)ImportPalettes(buffer, monitor);
        // The import walks the same lines: it fails exactly when the walk did.
        if (!walked)
            std::abort();
    }
    catch (const env::CExceptionUser&)
    {
        if (walked)
            std::abort();
    }
    // The symbol imports: a vector error may end them where the walk did not fail, never the reverse.
    for (auto import : {&ImportPointSymbols, &ImportLineSymbols, &ImportAreaSymbols})
    {
        try
        {
            (void)import(buffer, monitor, CFinder());
        }
        catch (const env::CExceptionUser& e)
        {
            if (walked && e.GetDescription().startsWith(u"Bad presentation library"))
                std::abort();
        }
    }
    return 0;
}
