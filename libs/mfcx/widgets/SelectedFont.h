#pragma once
// A font selected into a painter for the length of a scope: the painter's previous font comes back when
// the object ends, so a drawing routine cannot leave its font behind for the next one. The three
// policies make the toolkit's window fonts from a size in points: the standard sans-serif font, the same
// underlined (links) and the same bold.

#include <QFont>
#include <QPainter>

namespace mfcx
{
class CSelectedFont_Base
{
public:
    CSelectedFont_Base(QPainter& dc, const QFont& font) : m_dc(dc), m_font(font), m_previous(dc.font())
    {
        m_dc.setFont(m_font);
    }
    ~CSelectedFont_Base() { m_dc.setFont(m_previous); }
    CSelectedFont_Base(const CSelectedFont_Base&) = delete;
    CSelectedFont_Base& operator=(const CSelectedFont_Base&) = delete;

    const QFont& GetFont() const { return m_font; }

private:
    QPainter& m_dc;
    QFont m_font;
    QFont m_previous;
};

struct Policy_Font_Std
{
    static void Apply(QFont&) {}
};

struct Policy_Font_Underline
{
    static void Apply(QFont& font) { font.setUnderline(true); }
};

struct Policy_Font_Bold
{
    static void Apply(QFont& font) { font.setWeight(QFont::Bold); }
};

template <class Policy> class CSelectedFont : public CSelectedFont_Base
{
public:
    CSelectedFont(QPainter& dc, double points) : CSelectedFont_Base(dc, MakeFont(points)) {}

    // The policy's font without selecting it, for measuring.
    static QFont MakeFont(double points)
    {
        QFont font;
        font.setStyleHint(QFont::SansSerif);
        font.setPointSizeF(points);
        Policy::Apply(font);
        return font;
    }
};
} // namespace mfcx
