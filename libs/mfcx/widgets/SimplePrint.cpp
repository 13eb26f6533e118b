/*
 * Runs a print job from the page set-up to the finished document: orientation and margins first,
 * then a printer, its file, the painter, the layout, and a loop that prints a page and asks the
 * client whether more is left. Failures before the client's BeginPrinting leave the client alone;
 * later ones inside the loop or while finishing pass through one catch block that aborts the
 * printer, ends the client and rethrows. The base class draws the pages, from the margins that
 * Print stores in it.
 */
#include "mfcx/widgets/SimplePrint.h"

#include "env/ContextScope.h"
#include "env/ErrorText.h"
#include "mfcx/widgets/Interaction.h"
#include "mfcx/widgets/PrintFile.h"
#include "mfcx/widgets/PrinterSettings.h"
#include "pmx/DescribeObject.h"
#include "pmx/NumberText.h"
#include "win/LastError.h"

#include <QApplication>
#include <QCoreApplication>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>

#include <cerrno>

using namespace Qt::StringLiterals;

namespace mfcx
{
namespace
{
// The caller passes its own line, since __LINE__ written here would be the same for every text.
QString PrintTr(const char16_t* text, int line)
{
    return QString::fromUtf16(env::TranslateText(text, __FILE__, line));
}

// The texts carry no full stop, because ThrowStartFailure adds it. Zero and unknown codes share
// the default text.
QString SpoolerText(int result)
{
    switch (result)
    {
    case -1:
        return PrintTr(u"An error occurred", __LINE__);
    case -2:
        return PrintTr(u"Printing was abandoned", __LINE__);
    case -3:
        return PrintTr(u"Printing was cancelled", __LINE__);
    case -4:
        return PrintTr(u"There was not enough disk space to complete printing", __LINE__);
    case -5:
        return PrintTr(u"There was not enough memory to complete printing", __LINE__);
    default:
        return PrintTr(u"There was an unrecognised error", __LINE__);
    }
}

// Aborts before it throws, so Print's catch block finds the printer aborted already and does not
// do it again.
[[noreturn]] void FailPage(QPrinter& printer, const QString& details, int line)
{
    printer.abort();
    throw env::CExceptionUser(PrintTr(u"Failed to complete printing", line), details, __FILE__, line);
}
} // namespace

CSimplePrint::CSimplePrint(CSimplePrinter* client, const QString& title, bool singlePage)
    : CSimplePrintProcessor(client, title, singlePage), m_pageInfo(u"General Page Setup"_s)
{
    m_pageInfo.ReadOrientationFromPrinter();
}

void CSimplePrint::ThrowStartFailure(int result, DWORD lastError)
{
    env::CContextScope scope(u"Starting print", u"", __FILE__, __LINE__);
    const QString description = PrintTr(u"Failed to print", __LINE__) + u"\n\n"_s + SpoolerText(result) +
                                u".\n\n"_s + env::GetSystemErrorText(lastError);
    const QString details = pmx::FormatNamedValue(u"nStartDocRet", QString::asprintf("%i", result));
    // With -2 the last error decides: (-2, 1223) is a cancellation, (-2, 5) a failure. With -3 the
    // last error does not matter.
    const bool cancelled = result == -3 || (result == -2 && (lastError == 63 || lastError == 1223));
    // The cancelled type derives from env::CExceptionUser, so a caller that tells the two apart
    // has to catch it first.
    if (cancelled)
        throw CExceptionCancelled(description, details, __FILE__, __LINE__);
    throw env::CExceptionUser(description, details, __FILE__, __LINE__);
}

void CSimplePrint::Print()
{
    env::CContextScope scope(u"Printing "_s + m_title, QString(), __FILE__, __LINE__);
    if (QCoreApplication::instance() == nullptr)
        throw env::CExceptionUser(PrintTr(u"No application found", __LINE__), QString(), __FILE__, __LINE__);

    m_pageInfo.ApplyOrientation();
    const SMargins margins = m_pageInfo.GetMargins();
    // Layout reads the margins from the base class, so they must be stored before it runs. The
    // local copy serves the error's details.
    SetMargins(margins);

    std::unique_ptr<QPrinter> printer;
    if (CPrintPageInfo::CheckPrinterInstalled())
        printer = CPrinterSettings::Get().CreatePrinter();
    // One message covers both ways to end up without a printer: the check said no, or
    // CreatePrinter returned null.
    if (!printer)
        throw env::CExceptionUser(PrintTr(u"No printer found", __LINE__), QString(), __FILE__, __LINE__);
    printer->setDocName(m_title);
    // Through the print dialog, which shows the PDF printer's file and lets the user name another.
    if (CPrinterSettings::Get().AsksForFile())
    {
        QPrintDialog ask(printer.get(), QApplication::activeWindow());
        if (ask.exec() != QDialog::Accepted)
            throw CExceptionCancelled(PrintTr(u"Failed to print", __LINE__), QString(), __FILE__, __LINE__);
    }

    // A job that does not finish leaves no PDF file behind, and one whose file cannot be written whole
    // says so.
    CPrintFile file(*printer);
    // Comes after the dialog, where the file's name may still change, and before the painter
    // starts the document.
    if (!file.Begin())
        throw env::CExceptionUser(PrintTr(u"Failed to print", __LINE__) + u"\n\n"_s + file.GetError(),
                                  QString(), __FILE__, __LINE__);

    CWaitCursor wait;
    QPainter dc;
    // Cleared so that a value left by an earlier call is not taken for the reason of a failed
    // begin.
    errno = 0;
    if (!dc.begin(printer.get()))
    {
        // Qt says no more than that the job did not start; errno may know why.
        const int error = errno;
        // Result 0 is none of the spooler's codes, so the text says "unrecognised error" and the
        // system's text for the last error has to carry the reason.
        ThrowStartFailure(0, error != 0 ? win::Win32ErrorFromErrno(error) : 0);
    }
    if (!Layout(dc))
    {
        // This throw lies outside the try block below, so the abort is done here. The client knows
        // nothing of the job yet and needs no EndPrinting.
        printer->abort();
        throw env::CExceptionUser(
            PrintTr(u"Failed to print", __LINE__) + u"\n\n"_s +
                PrintTr(u"The margins of the page set-up leave no room to print on this paper.", __LINE__),
            pmx::FormatNamedValue(
                u"Margins",
                u"%1,%2,%3,%4"_s.arg(margins.left).arg(margins.right).arg(margins.top).arg(margins.bottom)),
            __FILE__, __LINE__);
    }
    // A client's failure ends the document unfinished, as the spooler's own failures do. A client that
    // began printing is ended on every path, so that it gets its screen state back.
    bool began = false;
    try
    {
        m_client->BeginPrinting({m_body, m_singlePage});
        // Set only once BeginPrinting has returned: a client that throws from it gets no
        // EndPrinting.
        began = true;
        for (int page = 1;; ++page)
        {
            env::CContextScope pageScope(u"Printing page "_s +
                                             pmx::FormatNumberWhole(page, LOCALE_USER_DEFAULT),
                                         QString(), __FILE__, __LINE__);
            // After begin the painter already stands on page 1, so newPage is called from page 2
            // on; a call for page 1 would leave an empty sheet in front.
            if (page > 1 && !printer->newPage())
                FailPage(*printer, u"StartPage "_s + env::GetLastErrorText(), __LINE__);
            const bool took = PrintPage(dc, page);
            // Tested before took, so a last page that takes nothing is no failure. Since page + 1
            // is compared with the limit of 65535, page 65534 is the last one.
            if (m_singlePage || !m_client->HasMorePages() || page + 1 >= kPageLimit)
                break;
            // A page that took nothing of what is left would be followed by the same empty page for ever.
            if (!took)
                FailPage(
                    *printer,
                    u"Page "_s + pmx::FormatNumberWhole(page, LOCALE_USER_DEFAULT) +
                        u" holds none of what is left to print: a line or a picture is larger than the body "
                        u"of the page."_s,
                    __LINE__);
        }
        // Ending the painter completes the document, so the file can be committed only after it.
        if (!dc.end())
            FailPage(*printer, u"EndDoc "_s + env::GetLastErrorText(), __LINE__);
        if (!file.Commit())
            throw env::CExceptionUser(PrintTr(u"Failed to complete printing", __LINE__) + u"\n\n"_s +
                                          file.GetError(),
                                      QString(), __FILE__, __LINE__);
    }
    catch (...)
    {
        // FailPage has aborted already, but an exception of the client's arrives here with the
        // document still open.
        if (printer->printerState() != QPrinter::Aborted)
            printer->abort();
        if (began)
        {
            // The job's own failure is the one to report.
            try
            {
                m_client->EndPrinting();
            }
            catch (...)
            {
            }
        }
        throw;
    }
    // Stands outside the try block, so that a client that throws here is not sent through the
    // catch block and ended twice.
    m_client->EndPrinting();
}
} // namespace mfcx
