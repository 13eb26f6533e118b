/*
 * Keeps two texts for a label: m_full, what the caller wants shown, and m_shown, what the last
 * fitting produced. Refit derives the second from the first, and changes of text, font or size
 * lead back to it. Comparing the label's text with m_shown is how the code tells its own shortened
 * output from a text set from outside. The display palette is followed from PreSubclassWindow
 * until destruction.
 */
#include "mfcx/widgets/LogFontWnd.h"

#include "file/FileName.h"

#include <QFontMetrics>
#include <QPalette>

namespace mfcx
{
namespace
{
const QString kDots = QStringLiteral("...");
const QString kSeparator = QStringLiteral("/");
} // namespace

CLogFontWnd::CLogFontWnd(int fitMode, int fixedPalette, QWidget* parent)
    : QLabel(parent), m_fitMode(fitMode), m_fixedPalette(fixedPalette != 0)
{
}

CLogFontWnd::~CLogFontWnd()
{
    // The palette subject is shared and must not keep a pointer to a destroyed label.
    pmx::GetDisplayPaletteSubject().Unsubscribe(this);
}

void CLogFontWnd::SetLogFont(const CLogFont& logFont)
{
    m_font.Release();
    m_font.CreateFontIndirect(logFont.m_logFont);
    m_colour = logFont.m_colour;
    if (const QFont* font = m_font.GetFont())
        setFont(*font);
    ApplyColour();
    // Nothing has been fitted yet, so the label's text is still the caller's. It has to be saved
    // before Refit, which would overwrite it with an empty m_full.
    if (m_shown.isEmpty())
        m_full = text();
    Refit();
}

void CLogFontWnd::PreSubclassWindow()
{
    // From here on resizeEvent refits, and showEvent does not adopt a second time.
    m_subclassed = true;
    pmx::GetDisplayPaletteSubject().Subscribe(this);
    ApplyColour();
    // A text the window already fitted is not the full text: a derived class's SetLogFont got there first.
    if (m_shown.isEmpty() || text() != m_shown)
        m_full = text();
    Refit();
}

void CLogFontWnd::SetWindowText(const QString& text)
{
    // Writing the shown text back, such as "Ports..." for "Portsmouth Harbour", must not turn the
    // shortened form into the full text.
    if (text.isNull() || text == m_shown)
    {
        setText(text);
        return;
    }
    m_full = text;
    Refit();
}

void CLogFontWnd::OnInterestChanged(void*)
{
    ApplyColour();
}

QSize CLogFontWnd::minimumSizeHint() const
{
    return QSize(0, QLabel::minimumSizeHint().height());
}

void CLogFontWnd::resizeEvent(QResizeEvent* event)
{
    QLabel::resizeEvent(event);
    // Before the label is adopted its text is not yet the full text: a refit would wipe it.
    if (m_subclassed)
        Refit();
}

void CLogFontWnd::showEvent(QShowEvent* event)
{
    // A virtual call, so a derived title sets up its font here, before the label is first painted.
    if (!m_subclassed)
        PreSubclassWindow();
    QLabel::showEvent(event);
}

void CLogFontWnd::Refit()
{
    const int width = contentsRect().width();
    const QFontMetrics metrics(font());
    // Starting from the full text rather than the last result lets a widened label regain what was
    // cut.
    m_shown = m_full;
    if (m_fitMode != fitNone && metrics.horizontalAdvance(m_full) > width)
        m_shown = m_fitMode == fitPath ? FitPath(m_full, width) : FitEnd(m_full, width);
    setText(m_shown);
}

QString CLogFontWnd::FitEnd(const QString& text, int width) const
{
    const QFontMetrics metrics(font());
    const int room = width - metrics.horizontalAdvance(kDots);
    QString shown = text;
    // At least one character stays in front of the dots, so in a very narrow label the result can
    // be wider than the label.
    while (shown.size() > 1 && metrics.horizontalAdvance(shown) >= room)
        shown.chop(1);
    return shown + kDots;
}

QString CLogFontWnd::FitPath(const QString& text, int width) const
{
    const QFontMetrics metrics(font());
    auto widthOf = [&](const QString& s) { return metrics.horizontalAdvance(s); };
    const file::CFileName name(text);
    const QString drive = name.GetDrive();
    QString directory = name.GetDirectory();
    QString title = name.GetTitle();
    const QString extension = name.GetExtension();

    // Space for the dots is set aside at every step, even for results that carry none. As the room
    // shrinks, the folders go first, then the drive, then the extension, and last the front of the
    // title.
    const int room = width - widthOf(kDots);
    const int titleWidth = widthOf(title);
    const int extensionWidth = widthOf(extension);
    const int driveWidth = widthOf(drive);
    if (room < titleWidth)
    {
        while (title.size() > 1 && widthOf(title) > room)
            title.remove(0, 1);
        return title + kDots;
    }
    if (room < titleWidth + extensionWidth)
        return title;
    if (room < titleWidth + extensionWidth + driveWidth)
        return title + extension;

    const int rest = room - 2 * widthOf(kSeparator) - titleWidth - driveWidth - extensionWidth;
    // Folders are dropped from the front, so the ones nearest the file stay: "aaaa/bbbb/cccc/"
    // becomes "bbbb/cccc/", then "cccc/".
    while (directory.size() > 1 && widthOf(directory) > rest)
    {
        const qsizetype cut = directory.indexOf(QLatin1Char('/'));
        if (cut < 0)
            directory.clear();
        else
            directory.remove(0, cut + 1);
    }
    return drive + kSeparator + kDots + kSeparator + directory + title + extension;
}

void CLogFontWnd::ApplyColour()
{
    const COLORREF colour = GetDisplayPaletteColour(m_colour, m_fixedPalette);
    // Works on a copy of the current palette, so the other colour roles keep their values.
    QPalette palette = this->palette();
    palette.setColor(QPalette::WindowText, QColor(GetRValue(colour), GetGValue(colour), GetBValue(colour)));
    setPalette(palette);
}

void CBigBoldFontWnd::PreSubclassWindow()
{
    const QFont own = font();
    CLogFont logFont(&own, 0);
    // A positive height means the whole line, not just the characters. It is measured once, here;
    // later resizes refit the text but keep this font, so the label needs its final height by now.
    logFont.m_logFont.lfHeight = contentsRect().height();
    logFont.SetBold(true);
    logFont.SetPitchAndFamily(VARIABLE_PITCH | FF_SWISS);
    logFont.SetQuality(PROOF_QUALITY);
    // Runs before the base method and may already shorten the text; the base then recognises
    // m_shown and keeps the full text.
    SetLogFont(logFont);
    CLogFontWnd::PreSubclassWindow();
}
} // namespace mfcx
