#pragma once
// A dialog described in code, built into an extended dialog template (DLGTEMPLATEEX with
// DLGITEMTEMPLATEEX items, little-endian, items on 4-byte boundaries) that the dynamic dialog runs
// from. The bytes are built on first request and again after any change. Values that do not fit their
// 16-bit fields (item count, coordinates, control ids) are refused with CInvalidArgException.

#include "mfcx/widgets/ControlLayout.h"
#include "win/Types.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <vector>

namespace mfcx
{
// Styles the adders use.
inline constexpr DWORD WS_CHILD = 0x40000000;
inline constexpr DWORD WS_VISIBLE = 0x10000000;
inline constexpr DWORD WS_TABSTOP = 0x00010000;
inline constexpr DWORD WS_GROUP = 0x00020000;
inline constexpr DWORD BS_PUSHBUTTON = 0x0;
inline constexpr DWORD BS_DEFPUSHBUTTON = 0x1;
inline constexpr DWORD BS_MULTILINE = 0x2000;
inline constexpr DWORD SS_LEFT = 0x0;
inline constexpr DWORD SS_ICON = 0x3;
inline constexpr DWORD SS_CENTERIMAGE = 0x200;
inline constexpr std::uint16_t kButtonClass = 0x0080;
inline constexpr std::uint16_t kStaticClass = 0x0082;
inline constexpr std::uint16_t kComboBoxClass = 0x0085;

class CDialogTemplate
{
public:
    struct SItem
    {
        QString title;
        std::uint16_t classOrdinal = 0; // 0: the class is given by name
        QString className;
        SLayoutItem layout;
        DWORD helpId = 0;
        DWORD exStyle = 0;
        DWORD style = 0;
        std::int16_t x = 0, y = 0, cx = 0, cy = 0;
        DWORD id = 0;
    };

    CDialogTemplate(int x, int y, int cx, int cy);

    void SetStyle(DWORD style);
    void SetCaption(const QString& caption);
    void SetFont(int pointSize, const QString& typeface, int weight = 400, bool italic = false, int charset = 1);

    void AddComboBox(int id, int x, int y, int cx, int cy, DWORD style, int horizontal, int vertical);
    void AddControl(const QString& title, int id, const QString& className, DWORD style, int x, int y, int cx,
                    int cy, int horizontal, int vertical);
    void AddDefPushButton(const QString& title, int id, int x, int y, int cx, int cy, int horizontal, int vertical,
                          bool noGroup = false, bool multiLine = false);
    void AddPushButton(const QString& title, int id, int x, int y, int cx, int cy, int horizontal, int vertical,
                       bool noGroup = false, bool multiLine = false);
    void AddIcon(int id, int x, int y, int cx, int cy, int horizontal, int vertical);
    void AddStatic(const QString& title, int id, int x, int y, int cx, int cy, DWORD style, DWORD exStyle,
                   int horizontal, int vertical);
    void AddText(const QString& title, int id, int x, int y, int cx, int cy, int horizontal, int vertical);

    void Build() const;
    const QByteArray& GetTemplate() const;
    qsizetype GetTemplateSize() const { return GetTemplate().size(); }
    std::vector<SLayoutItem> GetLayoutItems() const;

    DWORD GetStyle() const { return m_style; }
    const QString& GetCaption() const { return m_caption; }
    const QString& GetTypeface() const { return m_typeface; }
    int GetPointSize() const { return m_pointSize; }
    QRect GetRect() const { return {m_x, m_y, m_cx, m_cy}; }
    const std::vector<SItem>& GetItems() const { return m_items; }

    // The size of the built template for these lengths (UTF-16 units).
    static qsizetype HeaderSize(qsizetype captionLength, qsizetype typefaceLength);
    static qsizetype ItemSize(const SItem& item);

private:
    void AddItem(SItem item, int id, int x, int y, int cx, int cy);
    void AddButton(const QString& title, int id, int x, int y, int cx, int cy, int horizontal, int vertical,
                   DWORD kind, bool noGroup, bool multiLine);

    DWORD m_helpId = 0;
    DWORD m_exStyle = 0;
    DWORD m_style = 0x80C800C8; // popup, caption, system menu, modal frame, font, fixed system font
    std::int16_t m_x, m_y, m_cx, m_cy;
    std::uint16_t m_pointSize = 8;
    std::uint16_t m_weight = 400;
    std::uint8_t m_italic = 0;
    std::uint8_t m_charset = 1;
    QString m_caption;
    QString m_typeface = QStringLiteral("MS Shell Dlg");
    std::vector<SItem> m_items;
    mutable QByteArray m_built;
};
} // namespace mfcx
