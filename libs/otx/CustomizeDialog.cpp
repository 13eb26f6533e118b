/*
 * Lists a frame's toolbars with tick boxes that show and hide them at once, and makes new floating
 * ones by name. Each list item carries a pointer to its bar, and a tick travels from itemChanged
 * to setVisible. A new bar goes from the name prompt through AddNewToolBar and FloatToolBar into
 * the same list. The tooltip switch is process-wide state held by an event filter on the
 * application, so it outlasts the dialog that set it.
 */
#include "otx/CustomizeDialog.h"

#include "otx/ToolBarState.h"
#include "otx/WndBtnBase.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QListWidget>
#include <QMainWindow>
#include <QPushButton>
#include <QToolBar>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace otx
{
namespace
{
// Eats tooltip requests of everything inside a toolbar while toolbar tooltips are off.
class CToolTipGate : public QObject
{
public:
    bool on = true;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The filter sits on the application, so it sees the request before the widget does;
        // returning true stops it there. The climb starts at the widget itself, so the toolbar's
        // own tooltip is held back like those of its buttons.
        if (!on && event->type() == QEvent::ToolTip && watched->isWidgetType())
            for (auto* w = static_cast<QWidget*>(watched); w != nullptr; w = w->parentWidget())
                if (qobject_cast<QToolBar*>(w) != nullptr)
                    return true;
        return false;
    }
};

CToolTipGate& Gate()
{
    // Made on the first call and installed on qApp, so the QApplication must exist before the
    // first caller asks, even just to read the setting.
    static CToolTipGate* gate = []
    {
        auto* made = new CToolTipGate;
        qApp->installEventFilter(made);
        return made;
    }();
    return *gate;
}
} // namespace

void SetToolBarToolTips(bool on)
{
    Gate().on = on;
}

bool AreToolBarToolTipsOn()
{
    return Gate().on;
}

CCustomizeDialog::CCustomizeDialog(QMainWindow* frame, QWidget* parent)
    : QDialog(parent), m_frame(frame), m_list(new QListWidget(this)),
      m_toolTips(new QCheckBox(u"&Show Tooltips"_s, this)),
      m_restoreAll(new QCheckBox(
          u"Restore all toolbars and docking window positions to their default settings."_s, this))
{
    setWindowTitle(u"Customise"_s);
    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    top->addWidget(m_list, 1);
    auto* newButton = new QPushButton(u"&New..."_s, this);
    auto* side = new QVBoxLayout;
    side->addWidget(newButton);
    side->addStretch(1);
    top->addLayout(side);
    auto* label = new QLabel(u"&Toolbars:"_s, this);
    label->setBuddy(m_list);
    layout->addWidget(label);
    layout->addLayout(top);
    layout->addWidget(m_toolTips);
    layout->addWidget(m_restoreAll);
    layout->addWidget(new QLabel(u"This will take effect the next time application is started."_s, this));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(newButton, &QPushButton::clicked, this, [this] { NewToolBar(); });

    m_restoreAll->setProperty("dlgCtrlId", 4096);
    // Set before the signal is connected, so opening the dialog only reads the process-wide
    // setting.
    m_toolTips->setChecked(AreToolBarToolTipsOn());
    connect(m_toolTips, &QCheckBox::toggled, this, [](bool on) { SetToolBarToolTips(on); });
    if (m_frame != nullptr)
        for (QToolBar* bar : m_frame->findChildren<QToolBar*>(QString(), Qt::FindDirectChildrenOnly))
            AddItem(bar);
    // Showing and hiding take effect at once, as the bars are ticked.
    connect(m_list, &QListWidget::itemChanged, this,
            [](QListWidgetItem* item)
            {
                if (auto* bar = item->data(Qt::UserRole).value<QToolBar*>())
                    bar->setVisible(item->checkState() == Qt::Checked);
            });
}

void CCustomizeDialog::AddItem(QToolBar* bar)
{
    // Filled before it joins the list, so that filling it is not taken for a tick.
    auto* item = new QListWidgetItem(bar->windowTitle());
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable);
    item->setData(Qt::UserRole, QVariant::fromValue(bar));
    // Asks whether the bar would show if the frame did, so a bar of a frame not yet on screen is
    // still ticked unless it was itself hidden.
    item->setCheckState(bar->isVisibleTo(m_frame) ? Qt::Checked : Qt::Unchecked);
    m_list->addItem(item);
}

bool CCustomizeDialog::GetRestoreAll() const
{
    return m_restoreAll->isChecked();
}

QString CCustomizeDialog::AskToolBarName()
{
    return QInputDialog::getText(this, u"New Toolbar"_s, u"Toolbar &name:"_s);
}

QToolBar* CCustomizeDialog::NewToolBar()
{
    if (m_frame == nullptr)
        return nullptr;
    // A name of spaces alone trims to nothing and counts as a cancel.
    const QString name = AskToolBarName().trimmed();
    if (name.isEmpty())
        return nullptr;
    QToolBar* bar = AddNewToolBar(*m_frame, name);
    // Floating also shows the bar, so this comes before AddItem, which takes the tick from the
    // bar's visibility.
    FloatToolBar(*m_frame, *bar, NewToolBarPosition(*m_frame));
    AddItem(bar);
    return bar;
}

void CCustomizeDialog::showEvent(QShowEvent* event)
{
    // A plain flag that CWndBtnBase reads on mouse presses; OK, Cancel and closing the window all
    // end in hideEvent, which clears it.
    SetCustomizeMode(true);
    QDialog::showEvent(event);
}

void CCustomizeDialog::hideEvent(QHideEvent* event)
{
    SetCustomizeMode(false);
    QDialog::hideEvent(event);
}
} // namespace otx
