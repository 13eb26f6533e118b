#pragma once
// A small pop-up that shows a multi-line text near the mouse without ever taking the focus or the
// mouse: drawn as the style's tooltip panel (or in the classic info colours), sized to its text, kept
// inside the work area of the screen under the cursor, and shown only while its owner's window is the
// active one.
//
// Lines of the text may be pictures, or mixtures of text runs and pictures, taken by name from an image
// table: a line equal to a name is a picture line; a line starting with "<@-~inlinegraphics>" is cut at
// every '{', '~', '@' and ']' into segments, each a picture when it names one and a text run otherwise.

#include "mfcx/widgets/XFont.h"
#include "winx/widgets/UxTheme.h"

#include <QImage>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <memory>
#include <unordered_map>

namespace mfcx
{
class CBubbleWnd : public QWidget
{
public:
    using ImageTable = std::unordered_map<QString, std::shared_ptr<const QImage>>;

    static constexpr const char16_t* kInlineMarker = u"<@-~inlinegraphics>";

    // Point size 0: the status bar's font size. Alignment 0 centres the lines, 1 puts them one pixel in
    // from the left, any other value at the left edge.
    CBubbleWnd(int pointSize, int alignment, bool noTheme);
    ~CBubbleWnd() override;

    // Makes the hidden pop-up and its font; false without a font.
    bool Create(QWidget* owner);
    bool IsCreated() const { return m_created; }
    // Updates the text and pictures and shows the bubble at the screen point.
    void Show(const QPoint& screenPoint, const QString& text, const ImageTable& images);
    // Changes the text in place.
    void SetText(const QString& text);
    const QString& GetText() const { return m_text; }
    bool IsThemed() const { return bool(m_theme); }
    int GetLineHeight() const { return m_lineHeight; }

    // The parts of a line after the marker (untrimmed, empty ones kept).
    static QStringList SplitInline(const QString& line);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool ApplyFont();
    void SizeToText();
    void ShowAt(int x, int y);
    const QImage* Picture(const QString& name) const;

    QPointer<QWidget> m_owner;
    int m_pointSize = 0;
    int m_ascentOffset = 0;
    int m_lineHeight = 0;
    int m_verticalMargin = 0;
    int m_horizontalMargin = 0;
    int m_alignment = 0;
    CXFont m_font;
    winx::HTHEME m_theme;
    ImageTable m_images;
    bool m_noTheme = false;
    bool m_created = false;
    QString m_text;
};

// What a tooltip shows.
struct SToolTipContent
{
    SToolTipContent() = default;
    SToolTipContent(QString text) : text(std::move(text)) {}

    QString text;
    CBubbleWnd::ImageTable images;
};
} // namespace mfcx
