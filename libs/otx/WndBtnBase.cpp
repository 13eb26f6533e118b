#include "otx/WndBtnBase.h"

#include "mfcx/widgets/CmdTarget.h"
#include "mfcx/widgets/CommandManager.h"
#include "mfcx/widgets/Resources.h"
#include "mfcx/widgets/SystemMetrics.h"
#include "winx/widgets/UxTheme.h"

#include <QAction>
#include <QFontInfo>
#include <QPainter>
#include <QToolBar>
#include <qdrawutil.h>

namespace otx
{
namespace
{
std::map<int, bool>& CheckTable()
{
    static std::map<int, bool> table;
    return table;
}
} // namespace

CWndBtnBase::CWndBtnBase(QWidget* parent) : QWidget(parent) {}

QRect CWndBtnBase::GetControlRect() const
{
    return QRect(QPoint(0, 0), size()).adjusted(2, 2, -2, -2);
}

QFont CWndBtnBase::GetControlFont() const
{
    QFont font = mfcx::GetSystemFont(mfcx::ESystemFont::iconTitle);
    const int pixels = QFontInfo(font).pixelSize();
    font.setPixelSize(std::max(1, std::min({pixels, kMaxFontPixels, height() - 4})));
    return font;
}

void CWndBtnBase::AddToolTip(QWidget* control, int stringId)
{
    m_toolTips[control] = stringId;
    control->setToolTip(mfcx::GetToolTipText(stringId));
}

void CWndBtnBase::DrawBorder(QPainter& painter, const QRect& rect) const
{
    const bool themed = winx::CUxTheme().IsAppThemed();
    qDrawShadeRect(&painter, rect, palette(), true, 1, themed ? 0 : 1);
}

void CWndBtnBase::showEvent(QShowEvent* event)
{
    // The first placement makes the controls, once, whether or not that works.
    if (!m_created)
    {
        m_created = true;
        CreateControls();
    }
    QWidget::showEvent(event);
}

bool GetToolbarCheck(int id)
{
    return CheckTable()[id];
}

QAction* AddCheckButton(QToolBar* toolbar, mfcx::CCommandManager& commands, int id)
{
    QAction* action = commands.Action(id);
    action->setCheckable(true);
    action->setChecked(GetToolbarCheck(id));
    toolbar->addAction(action);
    return action;
}

void UpdateToolbarCheck(mfcx::CCmdUI& ui, bool checked)
{
    ui.SetCheck(checked ? 1 : 0);
    // One action per command stands for every toolbar button and menu item, so they all follow.
    CheckTable()[ui.m_nID] = checked;
}
} // namespace otx
