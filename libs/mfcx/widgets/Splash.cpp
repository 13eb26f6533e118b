/*
 * Puts a topmost picture with a line of text on each screen and takes it away in two stages,
 * hiding first and deletion later. CSplashWindows builds the text and the picture once and creates
 * one CSplash per screen from them. A timer tick, a click and a key press all post a close event,
 * and closeEvent decides whether the window is only hidden or also deleted. That depends on
 * AllowClose, which the destructor of CSplashWindows calls.
 */
#include "mfcx/widgets/Splash.h"

#include "mfcx/ApplicationInformation.h"
#include "mfcx/widgets/Resources.h"
#include "pmx/ProfilePrivate.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QTimerEvent>

using namespace Qt::StringLiterals;

namespace mfcx
{
namespace
{
constexpr int kRetryMs = 500;
constexpr double kMsPerDay = 86400000.0;
// Five seconds as a fraction of a day; Create multiplies it by kMsPerDay, which gives about 5000
// ms.
constexpr double kDisplayDays = 5.0 / 86400.0;

QColor TextColour(int colourMode)
{
    switch (colourMode)
    {
    case 1:
        return QColor::fromRgba(0xFFFFFFFF);
    case 3:
        return QColor::fromRgba(0xFF1F69B2);
    case 4:
        return QColor::fromRgba(0xFF2397D0);
    default:
        return QColor::fromRgba(0xFF000000);
    }
}
} // namespace

QFont CSplash::SplashFont(int points)
{
    QFont font(u"Arial"_s); // the desktop's font substitution gives a metric-compatible face
    font.setStyleHint(QFont::SansSerif);
    font.setPointSize(points);
    return font;
}

// Measures the text with the device's metrics, one point smaller each time until it fits. Size 4
// is returned without being measured, so a width of 0, as without a picture, gives 4 for any text
// that takes up space.
int CSplash::FitPointSize(const QString& text, int width, const QPaintDevice* device)
{
    int points = 8;
    while (points > 4 &&
           QFontMetricsF(SplashFont(points), const_cast<QPaintDevice*>(device)).horizontalAdvance(text) >
               width)
        --points;
    return points;
}

bool CSplash::IsSuppressed(const QStringList& arguments)
{
    for (const QString& argument : arguments.mid(1))
    {
        // Too short to hold a flag, or not one. The whole rest must match: -NoLogo does, while
        // --nologo leaves -nologo and does not.
        if (argument.size() < 2 || (argument[0] != u'/' && argument[0] != u'-'))
            continue;
        const QString flag = argument.mid(1);
        for (const QString& name : {u"nologo"_s, u"Embedding"_s, u"Automation"_s})
            if (flag.compare(name, Qt::CaseInsensitive) == 0)
                return true;
    }
    pmx::CProfilePrivate startup(u"Startup"_s);
    return !startup.GetBool(u"Splash Screen"_s, true, true);
}

CSplash* CSplash::Create(std::shared_ptr<const QImage> bitmap, int screenIndex, double displayDays,
                         const QString& text, int textX, int textY, int positionMode, int colourMode)
{
    // Has no parent to delete it; closeEvent does that.
    auto* splash = new CSplash;
    splash->setWindowFlags(Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    splash->setWindowTitle(u"Splash"_s);
    splash->m_bitmap = std::move(bitmap);
    splash->m_text = text;
    splash->m_textX = textX;
    splash->m_textY = textY;
    splash->m_positionMode = positionMode;
    splash->m_colourMode = colourMode;

    const QList<QScreen*> screens = QGuiApplication::screens();
    // An index past the end takes the last screen: 5 with two screens gives 1.
    QScreen* screen = screens.isEmpty() ? QGuiApplication::primaryScreen()
                                        : screens.at(std::min<qsizetype>(screenIndex, screens.size() - 1));
    const QSize size = splash->m_bitmap != nullptr ? splash->m_bitmap->size() : QSize();
    const QRect work = screen != nullptr ? screen->availableGeometry() : QRect();
    splash->setFixedSize(size.isEmpty() ? QSize(1, 1) : size);
    if (screen != nullptr)
        splash->setScreen(screen);
    // A 400 by 300 picture in a 1920 by 1040 work area at the origin goes to (760, 370).
    splash->move(work.left() + work.width() / 2 - size.width() / 2,
                 work.top() + work.height() / 2 - size.height() / 2);
    splash->show();
    // Paints at once, as the event loop may not be running yet during start-up.
    splash->repaint();
    splash->m_timer = splash->startTimer(int(displayDays * kMsPerDay));
    return splash;
}

int CSplash::GetPointSize() const
{
    return FitPointSize(m_text, m_bitmap != nullptr ? m_bitmap->width() : 0, this);
}

void CSplash::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (m_bitmap == nullptr || m_bitmap->isNull())
        return;
    painter.drawImage(0, 0, *m_bitmap);
    const int width = m_bitmap->width();
    const int height = m_bitmap->height();
    int x = m_textX;
    int y = m_textY;
    Qt::Alignment align = Qt::AlignLeft | Qt::AlignTop;
    // In the corner modes 0 to 3 a negative coordinate stands for the corner's own edge, and the
    // anchor then moves 4 pixels inwards. Mode 3 with (-1, -1) on a 400 by 300 picture gives (396,
    // 296), where the text ends.
    switch (m_positionMode)
    {
    case 0:
        x = x < 0 ? 0 : x;
        y = y < 0 ? 0 : y;
        x += 4, y += 4;
        break;
    case 1:
        x = x < 0 ? width : x;
        y = y < 0 ? 0 : y;
        x -= 4, y += 4;
        align = Qt::AlignRight | Qt::AlignTop;
        break;
    case 2:
        x = x < 0 ? 0 : x;
        y = y < 0 ? height : y;
        x += 4, y -= 4;
        align = Qt::AlignLeft | Qt::AlignBottom;
        break;
    case 3:
        x = x < 0 ? width : x;
        y = y < 0 ? height : y;
        x -= 4, y -= 4;
        align = Qt::AlignRight | Qt::AlignBottom;
        break;
    case 4:
        x = x < 0 ? width / 2 : x;
        y = y < 0 ? height : y;
        x -= 4, y -= 4;
        align = Qt::AlignHCenter | Qt::AlignBottom;
        break;
    default:
        x = std::max(x, 0);
        y = std::max(y, 0);
        break;
    }
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setFont(SplashFont(GetPointSize()));
    // A rectangle anchored at the origin on the aligned side, so that the alignment places the text.
    constexpr int kFar = 100000;
    QRect box(x, y, 0, 0);
    // Right-aligned at x = 396, the box starts at -99604 and is 100000 wide, so its right side is
    // at 396; when centred, half of it lies on each side of x.
    box.setLeft(align & Qt::AlignLeft ? x : align & Qt::AlignRight ? x - kFar : x - kFar / 2);
    box.setWidth(kFar);
    box.setTop(align & Qt::AlignTop ? y : y - kFar);
    box.setHeight(kFar);
    const int flags = int(align) | Qt::TextSingleLine | Qt::TextDontClip;
    if (m_colourMode == 0)
    {
        painter.setPen(QColor::fromRgba(0xFFD3D3D3));
        painter.drawText(box.translated(-1, -1), flags, m_text);
    }
    painter.setPen(TextColour(m_colourMode));
    painter.drawText(box, flags, m_text);
}

void CSplash::timerEvent(QTimerEvent* event)
{
    if (event->timerId() != m_timer)
        return QWidget::timerEvent(event);
    // The first tick ends the display time; from then on the timer runs at the retry interval, so
    // a window that was only hidden is asked again until it may be deleted.
    killTimer(m_timer);
    m_timer = startTimer(kRetryMs);
    QCoreApplication::postEvent(this, new QCloseEvent);
}

void CSplash::mousePressEvent(QMouseEvent*)
{
    // The timer is left alone: with a display time of five seconds, a click after one hides the
    // window and the next tick still comes at five.
    QCoreApplication::postEvent(this, new QCloseEvent);
}

void CSplash::keyPressEvent(QKeyEvent*)
{
    QCoreApplication::postEvent(this, new QCloseEvent);
}

void CSplash::closeEvent(QCloseEvent* event)
{
    // Hidden, and destroyed only once the program allows it; the close itself is agreed to, since the
    // program's quitting asks every window and stops at the first that refuses.
    hide();
    event->accept();
    if (m_mayClose)
    {
        // No further tick may post a close event while the deletion is pending; deleteLater itself
        // waits for the event loop.
        killTimer(m_timer);
        deleteLater();
    }
}

CSplashWindows::CSplashWindows(int bitmapResourceId, int textX, int textY, int positionMode,
                               const QStringList& arguments, bool legalNotice, bool description)
{
    if (CSplash::IsSuppressed(arguments))
        return;
    const CApplicationInformation information;
    QString text;
    if (legalNotice)
        text += information.GetLegalCopyright() + u"       "_s;
    if (description)
        text += information.GetFileDescription() + u' ';
    text += information.GetVersionText();
    // No artwork leaves an empty picture, quietly: the image reader complains about an empty file name.
    const QString path = CResourceRegistry::Instance().ImagePath(bitmapResourceId);
    auto bitmap = std::make_shared<const QImage>(path.isEmpty() ? QImage() : QImage(path));
    const int count = int(QGuiApplication::screens().size());
    for (int i = 0; i < count; ++i)
        m_windows.emplace_back(CSplash::Create(bitmap, i, kDisplayDays, text, textX, textY, positionMode, 0));
}

CSplashWindows::~CSplashWindows()
{
    // This only sets a flag, so a window released after two seconds stays up until its tick at
    // five. A pointer is null when its window is already gone.
    for (const QPointer<CSplash>& splash : m_windows)
        if (splash != nullptr)
            splash->AllowClose();
}
} // namespace mfcx
