#include "mfcx/widgets/WndPlace.h"

#include "pmx/ProfilePrivate.h"

#include <QGuiApplication>
#include <QMargins>
#include <QScreen>
#include <QWidget>

#include <vector>

namespace mfcx
{
namespace
{
const QString kPositionEntry = QStringLiteral("Position");

// The frame round the client area; none before the window was first shown.
QMargins FrameMargins(const QWidget* window)
{
    const QRect frame = window->frameGeometry();
    const QRect client = window->geometry();
    return {client.left() - frame.left(), client.top() - frame.top(), frame.right() - client.right(),
            frame.bottom() - client.bottom()};
}
} // namespace

SWindowPlacement CWndPlace::GetPlacement(const QWidget* window)
{
    SWindowPlacement p;
    p.showCmd = window->isMinimized()   ? SW_SHOWMINIMIZED
                : window->isMaximized() ? SW_SHOWMAXIMIZED
                                        : SW_SHOWNORMAL;
    QRect normal = window->isMinimized() || window->isMaximized() || window->isFullScreen()
                       ? window->normalGeometry()
                       : window->geometry();
    if (normal.isEmpty())
        normal = window->geometry();
    p.normal = pmx::CRect::FromQRect(normal.marginsAdded(FrameMargins(window)));
    return p;
}

bool CWndPlace::Save(const QWidget* window, pmx::CProfileString& record)
{
    if (!window || !window->isWindow())
        return false;
    WritePlacement(record, GetPlacement(window));
    record.Flush();
    return true;
}

unsigned CWndPlace::Restore(QWidget* window, pmx::CProfileString& record)
{
    const SWindowPlacement p = ReadPlacement(record);
    std::vector<QRect> screens;
    for (const QScreen* screen : QGuiApplication::screens())
        screens.push_back(screen->geometry());
    const auto frame = UsableNormalRect(p, screens);
    if (!window || !window->isWindow() || !frame)
        return SW_SHOWNORMAL;
    window->winId(); // the frame is known once the native window exists
    const QMargins margins = FrameMargins(window);
    window->move(frame->topLeft()); // top-level moves place the frame
    window->resize(std::max(1, frame->width() - margins.left() - margins.right()),
                   std::max(1, frame->height() - margins.top() - margins.bottom()));
    return p.showCmd == SW_SHOWMAXIMIZED ? SW_SHOWMAXIMIZED : SW_SHOWNORMAL;
}

bool CWndPlace::Save(const QWidget* window) const
{
    if (!window || !window->isWindow())
        return false;
    pmx::CProfilePrivate profile(m_section);
    profile.SetEntry(kPositionEntry);
    return Save(window, profile);
}

unsigned CWndPlace::Restore(QWidget* window) const
{
    pmx::CProfilePrivate profile(m_section);
    profile.SetEntry(kPositionEntry);
    return Restore(window, profile);
}
} // namespace mfcx
