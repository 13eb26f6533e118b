#include "zelvane/MakeMainFrame.h"

#include "doc/Doc.h"
#include "shell/widgets/MainFrame.h"

#include <QGuiApplication>
#include <QScreen>

std::unique_ptr<tide::CMainFrameBase> MakeMainFrame(hv::CDoc& /*doc*/, CNotices* notices)
{
    hv::CMainFrame::SetNotices(notices);
    auto frame = std::make_unique<hv::CMainFrame>();
    // Without a saved placement the window takes three quarters of the screen.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        frame->resize(screen->availableSize() * 3 / 4);
    // The frame makes the chart view of the first document itself.
    if (!frame->OnCreate())
        return nullptr;
    return frame;
}
