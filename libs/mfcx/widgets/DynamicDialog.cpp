/*
 * Builds a dialog at run time from the bytes of an extended dialog template. Parse reads the whole
 * byte block into plain structs before any widget exists, then CreateFromTemplate turns those
 * structs into Qt widgets, scaling dialog units by the template's font. CDynamicDialog runs this
 * on its own template, wires the OK and Cancel buttons to EndDialog and enters the modal loop. Its
 * m_created flag keeps a successful build from being repeated.
 */
#include "mfcx/widgets/DynamicDialog.h"

#include "mfcx/CommandIds.h"
#include "mfcx/widgets/WindowFacts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTextEdit>

#include <cmath>
#include <optional>
#include <vector>

namespace mfcx
{
namespace
{
// One control as read from the bytes, its rectangle still in dialog units. A classOrdinal of 0
// means the class is given by className instead.
struct SParsedItem
{
    DWORD style = 0;
    QRect units;
    int id = 0;
    std::uint16_t classOrdinal = 0;
    QString className;
    QString title;
};

struct SParsedTemplate
{
    DWORD style = 0;
    QSize units;
    QString caption;
    int pointSize = 8;
    int weight = 400;
    bool italic = false;
    QString typeface;
    std::vector<SParsedItem> items;
};

// Reads little-endian values; every read checks the end.
class CReader
{
public:
    explicit CReader(QByteArrayView bytes) : m_bytes(bytes) {}
    bool Word(std::uint16_t& v)
    {
        if (m_pos + 2 > m_bytes.size())
            return false;
        // Each byte goes through an unsigned type first, since a plain char of 0x80 or more could
        // sign-extend and spoil the high bits. Bytes 34 12 give 0x1234.
        v = std::uint16_t(std::uint8_t(m_bytes[m_pos]) | std::uint8_t(m_bytes[m_pos + 1]) << 8);
        m_pos += 2;
        return true;
    }
    bool Dword(std::uint32_t& v)
    {
        std::uint16_t lo = 0, hi = 0;
        if (!Word(lo) || !Word(hi))
            return false;
        v = lo | std::uint32_t(hi) << 16;
        return true;
    }
    bool Short(int& v)
    {
        std::uint16_t w = 0;
        if (!Word(w))
            return false;
        // The signed 16-bit cast keeps negative coordinates: 0xFFFF becomes -1, not 65535.
        v = std::int16_t(w);
        return true;
    }
    bool Byte(std::uint8_t& v)
    {
        if (m_pos + 1 > m_bytes.size())
            return false;
        v = std::uint8_t(m_bytes[m_pos++]);
        return true;
    }
    bool Text(QString& text)
    {
        text.clear();
        for (std::uint16_t ch = 0;;)
        {
            if (!Word(ch))
                return false;
            if (ch == 0)
                return true;
            text.append(QChar(ch));
        }
    }
    // A class or menu: 0xFFFF and an ordinal, or a text.
    bool OrdinalOrText(std::uint16_t& ordinal, QString& text)
    {
        std::uint16_t first = 0;
        const qsizetype start = m_pos;
        if (!Word(first))
            return false;
        ordinal = 0;
        if (first == 0xFFFF)
            return Word(ordinal);
        // The word was the first character of a text, so step back and let Text read it again. A
        // first word of 0 thus yields an empty text with ordinal 0.
        m_pos = start;
        return Text(text);
    }
    // Rounds up to a multiple of 4 counted from the start of the bytes: 50 becomes 52, and 52
    // stays. The result may lie past the end, which the next read then reports.
    void Align() { m_pos = (m_pos + 3) & ~qsizetype(3); }

private:
    QByteArrayView m_bytes;
    qsizetype m_pos = 0;
};

std::optional<SParsedTemplate> Parse(QByteArrayView bytes)
{
    CReader r(bytes);
    SParsedTemplate t;
    std::uint16_t version = 0, signature = 0, count = 0, menu = 0, cls = 0;
    std::uint32_t helpId = 0, exStyle = 0;
    int x = 0, y = 0, cx = 0, cy = 0;
    QString menuName, className;
    if (!r.Word(version) || !r.Word(signature) || version != 1 || signature != 0xFFFF)
        return std::nullopt;
    // The fields must be read in exactly this order, as each read starts where the last one
    // stopped. Help id, extended style, position, menu and class are read just to get past them.
    if (!r.Dword(helpId) || !r.Dword(exStyle) || !r.Dword(t.style) || !r.Word(count) || !r.Short(x) ||
        !r.Short(y) || !r.Short(cx) || !r.Short(cy) || !r.OrdinalOrText(menu, menuName) ||
        !r.OrdinalOrText(cls, className) || !r.Text(t.caption))
        return std::nullopt;
    t.units = QSize(cx, cy);
    std::uint16_t pointSize = 0, weight = 0;
    std::uint8_t italic = 0, charset = 0;
    if (!r.Word(pointSize) || !r.Word(weight) || !r.Byte(italic) || !r.Byte(charset) || !r.Text(t.typeface))
        return std::nullopt;
    t.pointSize = pointSize;
    t.weight = weight;
    t.italic = italic != 0;
    for (int i = 0; i < count; ++i)
    {
        SParsedItem item;
        std::uint32_t itemHelp = 0, itemEx = 0, id = 0;
        std::uint16_t extra = 0;
        // Each item starts on a 4-byte boundary, while the texts before it can end on any even
        // offset or, after the single-byte fields, elsewhere.
        r.Align();
        if (!r.Dword(itemHelp) || !r.Dword(itemEx) || !r.Dword(item.style) || !r.Short(x) || !r.Short(y) ||
            !r.Short(cx) || !r.Short(cy) || !r.Dword(id) || !r.OrdinalOrText(item.classOrdinal, item.className) ||
            !r.Text(item.title) || !r.Word(extra))
            return std::nullopt;
        item.units = QRect(x, y, cx, cy);
        // Only the low 16 bits count as the id, so 0xFFFFFFFF becomes 65535.
        item.id = int(id & 0xFFFF);
        t.items.push_back(std::move(item));
    }
    return t;
}

// The name is compared, ignoring case, only when no ordinal was given.
bool IsClass(const SParsedItem& item, std::uint16_t ordinal, const char* name)
{
    return item.classOrdinal == ordinal ||
           (item.classOrdinal == 0 && item.className.compare(QLatin1String(name), Qt::CaseInsensitive) == 0);
}

QWidget* MakeControl(const SParsedItem& item, QWidget* dialog)
{
    constexpr std::uint16_t kNoOrdinal = 0xFFFF; // matches no ordinal: the class is named only
    if (IsClass(item, kButtonClass, "Button"))
    {
        // The low four bits hold the button kind and the higher ones are separate flags: style
        // 0x50010003 gives 3, a check box.
        switch (item.style & 0xF)
        {
        case 2: case 3: case 5: case 6: return new QCheckBox(item.title, dialog);
        case 4: case 9: return new QRadioButton(item.title, dialog);
        case 7: return new QGroupBox(item.title, dialog);
        default:
        {
            auto* button = new QPushButton(item.title, dialog);
            button->setDefault((item.style & 0xF) == BS_DEFPUSHBUTTON);
            return button;
        }
        }
    }
    if (IsClass(item, kStaticClass, "Static"))
        return new QLabel(item.title, dialog);
    if (IsClass(item, kComboBoxClass, "ComboBox"))
        return new QComboBox(dialog);
    if (IsClass(item, kNoOrdinal, "RichEdit20A"))
    {
        auto* edit = new QTextEdit(dialog);
        edit->setPlainText(item.title);
        return edit;
    }
    return new QWidget(dialog);
}
} // namespace

QSize DialogUnitsToPixels(const QFont& font, QSize units)
{
    const QPoint p = DialogUnitsToPixels(font, QPoint(units.width(), units.height()));
    return {p.x(), p.y()};
}

QPoint DialogUnitsToPixels(const QFont& font, QPoint units)
{
    const QFontMetrics metrics(font);
    // The average of the 52 letters, as dialog base units are measured.
    static const QString letters = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    // The average is rounded to a whole pixel before scaling, so every coordinate uses the same
    // integer base.
    const int average = int(std::lround(metrics.horizontalAdvance(letters) / 52.0));
    const int height = metrics.height();
    // With an average width of 6 and a height of 13, (50, 14) units become 75 and 22.75, rounded
    // to 23.
    return {int(std::lround(units.x() * average / 4.0)), int(std::lround(units.y() * height / 8.0))};
}

bool CreateFromTemplate(QByteArrayView bytes, QWidget* dialog, const ControlMaker& maker)
{
    const auto parsed = Parse(bytes);
    if (!parsed || !dialog)
        return false;
    QFont font(parsed->typeface);
    // Qt needs a point size above 0 and a weight from 1 to 1000, so values outside are pulled to
    // the nearest limit.
    font.setPointSize(std::max(1, parsed->pointSize));
    font.setWeight(QFont::Weight(std::clamp(parsed->weight, 1, 1000)));
    font.setItalic(parsed->italic);
    // Child widgets inherit this font, so their text is drawn in the font their rectangles are
    // measured with.
    dialog->setFont(font);
    dialog->setWindowTitle(parsed->caption);
    dialog->resize(DialogUnitsToPixels(font, parsed->units));
    for (const auto& item : parsed->items)
    {
        QWidget* control = maker ? maker(item.id, item.className, dialog) : nullptr;
        if (!control)
            control = MakeControl(item, dialog);
        SetDlgCtrlID(control, item.id);
        control->setGeometry(QRect(DialogUnitsToPixels(font, item.units.topLeft()),
                                   DialogUnitsToPixels(font, item.units.size())));
        // Set explicitly both ways: a child hidden here stays hidden when the dialog is shown
        // later.
        control->setVisible((item.style & WS_VISIBLE) != 0);
    }
    return true;
}

// No controls are made yet, which leaves a derived class time to call SetControlMaker.
CDynamicDialog::CDynamicDialog(const CDialogTemplate& dialogTemplate, QWidget* parent)
    : CXDialog(parent), m_template(dialogTemplate)
{
}

void CDynamicDialog::CreateControls()
{
    if (m_created)
        return;
    // A failed build leaves the flag false, so a later call tries again.
    m_created = CreateFromTemplate(m_template.GetTemplate(), this, m_maker);
    for (QPushButton* button : findChildren<QPushButton*>())
    {
        const int id = GetDlgCtrlID(button);
        if (id == IDOK || id == IDCANCEL)
            QObject::connect(button, &QPushButton::clicked, this, [this, id] { EndDialog(id); });
    }
}

int CDynamicDialog::DoModal()
{
    // Taken before CreateControls changes the flag; a run after a successful build then does not
    // add the anchors a second time.
    const bool first = !m_created;
    CreateControls();
    if (first)
        for (const SLayoutItem& item : m_template.GetLayoutItems())
            AddLayoutItem(item);
    return CXDialog::DoModal();
}
} // namespace mfcx
