#include "mfcx/widgets/WndPlace.h"

#include "pmx/ProfilePrivate.h"

#include <QEvent>
#include <QGuiApplication>
#include <QMargins>
#include <QScreen>
#include <QTimer>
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
// Gives a window the frame rectangle it was meant to have as soon as its frame is known, once, unless it
// was maximised or went full screen meanwhile. The platform may learn the frame without telling the
// window, so it is looked for a while after the window shows.
class CFramePlacer : public QObject
{
public:
    CFramePlacer(QWidget* window, const QRect& frame) : QObject(window), m_window(window), m_frame(frame)
    {
        window->installEventFilter(this);
        m_poll.setInterval(kPollMs);
        connect(&m_poll, &QTimer::timeout, this,
                [this]
                {
                    if (++m_polls * kPollMs > kPollForMs)
                        Stop();
                    else
                        Place();
                });
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != m_window)
            return false;
        switch (event->type())
        {
        case QEvent::Show:
            if (!m_poll.isActive())
                m_poll.start();
            Place();
            break;
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::WindowStateChange:
            Place();
            break;
        default:
            break;
        }
        return false;
    }

private:
    static constexpr int kPollMs = 20;
    static constexpr int kPollForMs = 3000;

    void Place()
    {
        if (!m_window->isVisible())
            return;
        if (m_window->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen | Qt::WindowMinimized))
        {
            Stop();
            return;
        }
        const QMargins margins = FrameMargins(m_window);
        if (margins.isNull())
            return;
        Stop();
        if (m_window->frameGeometry() != m_frame)
            m_window->setGeometry(m_frame.marginsRemoved(margins));
    }

    void Stop()
    {
        m_poll.stop();
        m_window->removeEventFilter(this);
        deleteLater();
    }

    QWidget* m_window;
    QRect m_frame;
    QTimer m_poll;
    int m_polls = 0;
};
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
    window->winId(); // on some platforms the frame is known once the native window exists
    const QMargins margins = FrameMargins(window);
    window->move(frame->topLeft()); // top-level moves place the frame
    window->resize(std::max(1, frame->width() - margins.left() - margins.right()),
                   std::max(1, frame->height() - margins.top() - margins.bottom()));
    // Under a window manager that frames the window only when it maps it, the stored frame would become
    // the client area, and the frame would grow and move at each start: the window is placed again
    // once its frame is known.
    if (margins.isNull())
        new CFramePlacer(window, *frame);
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
