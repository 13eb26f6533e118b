/*
 * Collects a dialog's header fields and controls in memory and serialises them into one byte
 * buffer. The public adders choose a class and styles and end in AddItem, which checks the numbers
 * and appends the control. Setters and AddItem clear m_built, and GetTemplate has Build refill it
 * when it is empty. Build takes the buffer's size from HeaderSize and ItemSize before CWriter
 * fills it, so those two formulas and the order of writes must change together.
 */
#include "mfcx/widgets/DialogTemplate.h"

#include "win/FrameworkException.h"

#include <limits>

namespace mfcx
{
namespace
{
std::int16_t Coordinate(int value, const char* what)
{
    // The fields are signed, so -5 is a valid position, while 40000 is refused instead of wrapping
    // to -25536.
    if (value < std::numeric_limits<std::int16_t>::min() || value > std::numeric_limits<std::int16_t>::max())
        throw win::CInvalidArgException(
            QStringLiteral("A dialog template's %1 of %2 does not fit 16 bits.").arg(QLatin1String(what)).arg(value));
    return std::int16_t(value);
}

// Ids are 16-bit; negative ones (-1 for "no id") keep their low 16 bits.
std::uint16_t ControlId(int id)
{
    // The range joins the signed and unsigned 16-bit ranges, -32768 to 65535. As a result -1 and
    // 65535 are both stored as 0xFFFF and cannot be told apart later.
    if (id < std::numeric_limits<std::int16_t>::min() || id > std::numeric_limits<std::uint16_t>::max())
        throw win::CInvalidArgException(QStringLiteral("A control id of %1 does not fit 16 bits.").arg(id));
    return std::uint16_t(id);
}

// Writes at a running position into a buffer it only refers to, which must outlive it. Build hands
// it one already at full size.
class CWriter
{
public:
    explicit CWriter(QByteArray& bytes) : m_bytes(bytes) {}
    void Word(std::uint16_t v)
    {
        // Low byte first by shifting, whatever the host's byte order: 0x1234 becomes 34 12.
        Byte(std::uint8_t(v));
        Byte(std::uint8_t(v >> 8));
    }
    void Dword(std::uint32_t v)
    {
        Word(std::uint16_t(v));
        Word(std::uint16_t(v >> 16));
    }
    void Byte(std::uint8_t v) { m_bytes[m_pos++] = char(v); }
    void Text(const QString& text)
    {
        // Goes by UTF-16 unit, the same unit QString::size() counts, so a surrogate pair takes two
        // words here and two in the size formulas.
        for (const QChar ch : text)
            Word(ch.unicode());
        Word(0);
    }
    // Rounds up to a multiple of four: 86 becomes 88, and 88 stays. The skipped bytes are not
    // written and keep the zeros Build put there.
    void Align() { m_pos = (m_pos + 3) & ~qsizetype(3); }
    qsizetype Position() const { return m_pos; }

private:
    QByteArray& m_bytes;
    qsizetype m_pos = 0;
};
} // namespace

CDialogTemplate::CDialogTemplate(int x, int y, int cx, int cy)
    : m_x(Coordinate(x, "x")), m_y(Coordinate(y, "y")), m_cx(Coordinate(cx, "width")), m_cy(Coordinate(cy, "height"))
{
}

void CDialogTemplate::SetStyle(DWORD style)
{
    m_style = style;
    m_built.clear();
}

void CDialogTemplate::SetCaption(const QString& caption)
{
    m_caption = caption;
    m_built.clear();
}

void CDialogTemplate::SetFont(int pointSize, const QString& typeface, int weight, bool italic, int charset)
{
    m_pointSize = std::uint16_t(pointSize);
    m_typeface = typeface;
    m_weight = std::uint16_t(weight);
    m_italic = italic ? 1 : 0;
    m_charset = std::uint8_t(charset);
    m_built.clear();
}

// All checks come before push_back and the fields are set on a by-value copy, so a refused control
// leaves both the list and any built bytes as they were.
void CDialogTemplate::AddItem(SItem item, int id, int x, int y, int cx, int cy)
{
    if (m_items.size() >= std::numeric_limits<std::uint16_t>::max())
        throw win::CInvalidArgException(QStringLiteral("A dialog template holds at most 65535 controls."));
    const std::uint16_t id16 = ControlId(id);
    item.x = Coordinate(x, "x");
    item.y = Coordinate(y, "y");
    item.cx = Coordinate(cx, "width");
    item.cy = Coordinate(cy, "height");
    item.id = id16;
    // The adders pass 0 as the layout's id; the real one goes in here, so the template and the
    // layout list agree.
    item.layout.id = id16;
    item.style |= WS_CHILD | WS_VISIBLE;
    m_items.push_back(std::move(item));
    m_built.clear();
}

void CDialogTemplate::AddComboBox(int id, int x, int y, int cx, int cy, DWORD style, int horizontal, int vertical)
{
    AddItem({.classOrdinal = kComboBoxClass, .layout = {0, horizontal, vertical}, .style = style | WS_TABSTOP}, id,
            x, y, cx, cy);
}

void CDialogTemplate::AddControl(const QString& title, int id, const QString& className, DWORD style, int x, int y,
                                 int cx, int cy, int horizontal, int vertical)
{
    // classOrdinal stays 0, which makes Build write the class by name. No tab stop is added: the
    // caller's style must include WS_TABSTOP if wanted.
    AddItem({.title = title, .className = className, .layout = {0, horizontal, vertical}, .style = style}, id, x,
            y, cx, cy);
}

void CDialogTemplate::AddButton(const QString& title, int id, int x, int y, int cx, int cy, int horizontal,
                                int vertical, DWORD kind, bool noGroup, bool multiLine)
{
    DWORD style = kind | WS_TABSTOP;
    // By default each button starts a group of its own; noGroup leaves it in the group of the
    // controls before it.
    if (!noGroup)
        style |= WS_GROUP;
    if (multiLine)
        style |= BS_MULTILINE;
    AddItem({.title = title, .classOrdinal = kButtonClass, .layout = {0, horizontal, vertical}, .style = style}, id,
            x, y, cx, cy);
}

void CDialogTemplate::AddDefPushButton(const QString& title, int id, int x, int y, int cx, int cy, int horizontal,
                                       int vertical, bool noGroup, bool multiLine)
{
    AddButton(title, id, x, y, cx, cy, horizontal, vertical, BS_DEFPUSHBUTTON, noGroup, multiLine);
}

void CDialogTemplate::AddPushButton(const QString& title, int id, int x, int y, int cx, int cy, int horizontal,
                                    int vertical, bool noGroup, bool multiLine)
{
    AddButton(title, id, x, y, cx, cy, horizontal, vertical, BS_PUSHBUTTON, noGroup, multiLine);
}

void CDialogTemplate::AddIcon(int id, int x, int y, int cx, int cy, int horizontal, int vertical)
{
    AddItem({.classOrdinal = kStaticClass,
             .layout = {0, horizontal, vertical},
             .style = SS_ICON | SS_CENTERIMAGE | WS_TABSTOP},
            id, x, y, cx, cy);
}

void CDialogTemplate::AddStatic(const QString& title, int id, int x, int y, int cx, int cy, DWORD style,
                                DWORD exStyle, int horizontal, int vertical)
{
    AddItem({.title = title,
             .classOrdinal = kStaticClass,
             .layout = {0, horizontal, vertical},
             .exStyle = exStyle,
             .style = style | WS_TABSTOP},
            id, x, y, cx, cy);
}

void CDialogTemplate::AddText(const QString& title, int id, int x, int y, int cx, int cy, int horizontal,
                              int vertical)
{
    AddItem({.title = title, .classOrdinal = kStaticClass, .layout = {0, horizontal, vertical}, .style = SS_LEFT | WS_TABSTOP},
            id, x, y, cx, cy);
}

qsizetype CDialogTemplate::HeaderSize(qsizetype captionLength, qsizetype typefaceLength)
{
    // The fixed fields and two terminators take 40 bytes; the other 3 round up to a multiple of
    // four. Lengths 15 and 8 give 46 + 43 = 89, masked to 88.
    return ((captionLength + typefaceLength) * 2 + 43) & ~qsizetype(3);
}

qsizetype CDialogTemplate::ItemSize(const SItem& item)
{
    // With an ordinal the fixed part is 32 bytes, with a name 30 plus two per letter; each
    // constant includes 3 for rounding up. A button titled "OK" takes 35 + 4 = 39, masked to 36.
    const qsizetype classPart = item.classOrdinal != 0 ? 35 : item.className.size() * 2 + 33;
    return (classPart + item.title.size() * 2) & ~qsizetype(3);
}

void CDialogTemplate::Build() const
{
    // A built template has at least its 40 header bytes, so empty can stand for "not built".
    if (!m_built.isEmpty())
        return;
    qsizetype size = HeaderSize(m_caption.size(), m_typeface.size());
    for (const auto& item : m_items)
        size += ItemSize(item);
    // The zero fill matters: the gaps before items and the padding after the last one are never
    // written.
    QByteArray bytes(size, '\0');
    CWriter w(bytes);
    w.Word(1);
    // Version 1 followed by this signature is what tells an extended template from a plain one.
    w.Word(0xFFFF);
    w.Dword(m_helpId);
    w.Dword(m_exStyle);
    w.Dword(m_style);
    w.Word(std::uint16_t(m_items.size()));
    for (const std::int16_t v : {m_x, m_y, m_cx, m_cy})
        w.Word(std::uint16_t(v));
    w.Word(0); // no menu
    w.Word(0); // the platform's dialog class
    w.Text(m_caption);
    w.Word(m_pointSize);
    w.Word(m_weight);
    w.Byte(m_italic);
    w.Byte(m_charset);
    w.Text(m_typeface);
    for (const auto& item : m_items)
    {
        // Aligning before each item puts it where the rounded sizes of the header and earlier
        // items add up to.
        w.Align();
        w.Dword(item.helpId);
        w.Dword(item.exStyle);
        w.Dword(item.style);
        for (const std::int16_t v : {item.x, item.y, item.cx, item.cy})
            w.Word(std::uint16_t(v));
        w.Dword(item.id);
        if (item.classOrdinal != 0)
        {
            // 0xFFFF announces that an ordinal follows instead of a class name's letters.
            w.Word(0xFFFF);
            w.Word(item.classOrdinal);
        }
        else
        {
            w.Text(item.className);
        }
        w.Text(item.title);
        w.Word(0); // no creation data
    }
    m_built = std::move(bytes);
}

// The reference is to the cached buffer, which the next setter or adder clears; copy it to keep
// the bytes across a change.
const QByteArray& CDialogTemplate::GetTemplate() const
{
    Build();
    return m_built;
}

// One entry per control in the order added, so an index here matches the same index in GetItems().
std::vector<SLayoutItem> CDialogTemplate::GetLayoutItems() const
{
    Build();
    std::vector<SLayoutItem> items;
    items.reserve(m_items.size());
    for (const auto& item : m_items)
        items.push_back(item.layout);
    return items;
}
} // namespace mfcx
