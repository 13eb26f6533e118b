/*
 * Puts RTF into the text view, filters commands by a fixed list of ids and turns link clicks into
 * virtual calls. A command passes two gates: IsAllowedCommand decides whether the id is known at
 * all, IsCommandEnabled whether it can act now. Only then does RunCommand work on the view or call
 * OnPrintCommand. Clicks arrive through the connection made in the constructor, and the width
 * chosen there picks the notification.
 */
#include "terx/widgets/Terx.h"

#include "mfcx/widgets/LogFont.h"

#include <QTextBlock>
#include <QUrl>

#include <algorithm>
#include <array>

namespace terx
{
namespace
{
// The size must match the number of ids: with fewer ids the rest would be zeroes, and command 0
// would count as allowed.
constexpr std::array<int, 31> kAllowedCommands = {625, 628, 629, 630, 631, 633, 634, 635, 636, 638, 643,
                                                  647, 648, 650, 652, 653, 694, 695, 696, 697, 698, 699,
                                                  704, 706, 732, 733, 747, 751, 762, 764, 788};

// The text of the first run that links to the target.
QString LinkText(const QTextDocument& document, const QString& target)
{
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it)
        {
            const QTextFragment fragment = it.fragment();
            // A click gives only the address, so of several runs with one target the first
            // supplies the text. Without an exact match the text is empty.
            if (fragment.charFormat().isAnchor() && fragment.charFormat().anchorHref() == target)
                return fragment.text();
        }
    return {};
}
} // namespace

CTerx::CTerx(bool wideNotifications, bool optionVariant, QWidget* parent)
    : CTer(parent), m_wideNotifications(wideNotifications), m_optionVariant(optionVariant)
{
    QObject::connect(GetView(), &QTextBrowser::anchorClicked, this,
                     [this](const QUrl& link) { OnAnchorClicked(link); });
    // Called from a constructor, this runs the version in this class even while a derived control
    // is being built.
    PreSubclassWindow();
}

bool CTerx::Create(DWORD style, const QRect& rect, QWidget* parent, int id)
{
    if (style == 0)
        style = GetDefaultStyle();
    // Of the low 16 bits only 0x1000 is left to the caller: 0x50001002 becomes 0x500034CD.
    return CTer::Create((style & ~DWORD(0xCB32)) | 0x24CD, rect, parent, id);
}

void CTerx::PreSubclassWindow()
{
    mfcx::CLogFont standard;
    mfcx::GetStandardLogFont(standard, 0);
    QFont font = mfcx::MakeQFont(standard.m_logFont);
    font.setPointSizeF(10);
    GetView()->document()->setDefaultFont(font);
}

void CTerx::SetRTF(const std::string& rtf)
{
    // Named, so that it lives until after ReplaceDocument; a temporary would be gone before the
    // document changes.
    CTerViewState state(*this);
    ReplaceDocument(rtf);
}

void CTerx::SetBackgroundColor(COLORREF colour)
{
    QPalette palette = GetView()->palette();
    // A COLORREF holds red in its lowest byte: 0x112233 is red 0x33, green 0x22, blue 0x11.
    palette.setColor(QPalette::Base,
                     QColor(int(colour & 0xFF), int((colour >> 8) & 0xFF), int((colour >> 16) & 0xFF)));
    GetView()->setPalette(palette);
    GetView()->viewport()->update();
}

bool CTerx::IsAllowedCommand(int id)
{
    return std::find(kAllowedCommands.begin(), kAllowedCommands.end(), id) != kAllowedCommands.end();
}

bool CTerx::IsCommandEnabled(int id)
{
    if (!IsAllowedCommand(id))
        return false;
    const QTextDocument* document = GetView()->document();
    switch (id)
    {
    case kCommandSelectAll:
    case kCommandPrint:
        return !document->isEmpty();
    case kCommandCopy:
        return GetView()->textCursor().hasSelection();
    default:
        return false;
    }
}

bool CTerx::RunCommand(int id)
{
    if (!IsAllowedCommand(id))
        return false;
    // A listed command that cannot act now still answers true; false is kept for ids outside the
    // list.
    if (!IsCommandEnabled(id))
        return true;
    switch (id)
    {
    case kCommandSelectAll:
        GetView()->selectAll();
        break;
    case kCommandCopy:
        GetView()->copy();
        break;
    case kCommandPrint:
        OnPrintCommand();
        break;
    default:
        break;
    }
    return true;
}

void CTerx::OnAnchorClicked(const QUrl& link)
{
    const QString target = link.toString();
    const QString text = LinkText(*GetView()->document(), target);
    if (m_wideNotifications)
        OnHyperlinkW(text, target);
    else
        OnHyperlink(text.toStdString(), target.toStdString());
}
} // namespace terx
