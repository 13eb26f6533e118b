#pragma once
// The print job of every display that prints a short run of pages: on the application's printer
// settings (CPrinterSettings), with the margins and orientation of the page set-up "General Page Setup",
// no print dialog, every page once, the decoration drawn over each page after its body.
//
// Print throws env::CExceptionUser: "No application found", "No printer found", "Failed to print" (the
// job could not start; the margins leave no body; its PDF file cannot be made), "Failed to complete
// printing" (a page could not be started or the document finished, a page took none of the content
// while the client had more, or the PDF file could not be written whole; a PDF file's failure is
// followed by the file and the reason); and CExceptionCancelled when the job was cancelled as it started, so
// that callers end quietly. A job that fails leaves no PDF file. Once the client's BeginPrinting has
// returned, its EndPrinting follows on every path, failures too.

#include "env/Exception.h"
#include "mfcx/widgets/PrintPageInfo.h"
#include "mfcx/widgets/SimplePrintProcessor.h"
#include "win/Types.h"

namespace mfcx
{
class CSimplePrint : public CSimplePrintProcessor
{
public:
    class CExceptionCancelled : public env::CExceptionUser
    {
    public:
        using env::CExceptionUser::CExceptionUser;
    };

    // Takes the orientation of the application's printer settings into the page set-up; without printer
    // settings that warns once, and the job is still made.
    CSimplePrint(CSimplePrinter* client, const QString& title, bool singlePage);

    void Print();

    // How a job that could not start fails, for a spooler result (0 or below: SP_ERROR -1 ...
    // SP_OUTOFMEMORY -5, anything else unrecognised) and the thread's last error.
    [[noreturn]] static void ThrowStartFailure(int result, DWORD lastError);

    static constexpr int kPageLimit = 65535;

private:
    CPrintPageInfo m_pageInfo;
};
} // namespace mfcx
