#pragma once
// The program's main window: made here, in one place, so that the frame class can change without start-up
// knowing it.

#include <memory>

class CNotices;

namespace hv
{
class CDoc;
}
namespace tide
{
class CMainFrameBase;
}

// A created main window over the document, with its chart view, not yet shown; null when it could not be
// created.
std::unique_ptr<tide::CMainFrameBase> MakeMainFrame(hv::CDoc& doc, CNotices* notices);
