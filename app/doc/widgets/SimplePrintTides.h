#pragma once
// The print job of a station's display windows: the toolkit's job on the default printer, without a
// dialog, that never lets a printing failure out of the window's print command. A failure is reported
// once, with the context lines recorded while it unwound, through env::Report with the printing icon; a
// cancelled job ends silently. A processor fault is not a printing failure and passes on to the
// command's boundary.

#include "mfcx/widgets/SimplePrint.h"

class CSimplePrintTides : public mfcx::CSimplePrint
{
public:
    // The icon of the error dialog for a printing failure.
    static constexpr int kFailureIcon = 100;

    // The client is the window, which counts and draws the pages; the title is the job's document name
    // ("Zelvane Table" for the tables); singlePage: one page without a page number.
    CSimplePrintTides(mfcx::CSimplePrinter* client, const QString& title, bool singlePage)
        : mfcx::CSimplePrint(client, title, singlePage)
    {
    }

    // Prints and reports; returns normally.
    void Print();
};
