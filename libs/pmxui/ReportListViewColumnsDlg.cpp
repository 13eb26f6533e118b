/*
 * Lets the user pick columns and their order by moving items between two lists. Opening runs
 * OnInitDialog, whose OnReset fills the lists from m_names and m_chosen, so names and choices must
 * be added before that. Each item carries its choice in Qt::UserRole, which keeps its identity
 * through moves whatever its text. The button handlers change the lists, then recompute the button
 * states. m_chosen stays as it was at the opening until accept() rewrites it; Reset and Cancel
 * rely on that.
 */
#include "pmxui/ReportListViewColumnsDlg.h"

#include "env/ContextScope.h"
#include "mfcx/CommandIds.h"
#include "mfcx/widgets/DynamicDialog.h"
#include "mfcx/widgets/LogFont.h"
#include "mfcx/widgets/WindowFacts.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace pmxui
{
namespace
{
QString Tr(const char16_t* text, int line)
{
    return QString::fromUtf16(env::TranslateText(text, __FILE__, line));
}

// An item without this data would read as choice 0, so items must come from MakeItem.
UINT ChoiceOf(const QListWidgetItem* item)
{
    return item->data(Qt::UserRole).toUInt();
}

QListWidgetItem* MakeItem(const QString& name, UINT choice)
{
    auto* item = new QListWidgetItem(name);
    item->setData(Qt::UserRole, choice);
    return item;
}
} // namespace

CReportListViewColumnsDlg::CReportListViewColumnsDlg(UINT /*templateId*/, bool allowEmpty, QWidget* parent)
    : mfcx::CXDialog(parent), m_allowEmpty(allowEmpty)
{
    setWindowTitle(Tr(u"Columns", __LINE__));
    LOGFONTW logFont{};
    logFont.lfHeight = -11; // 8 points
    logFont.lfWeight = FW_NORMAL;
    mfcx::SetFaceName(logFont, u"MS Shell Dlg"_s);
    // The font is set before the first place(): dialog units are turned into pixels by it, so a
    // later change would leave the controls at the old scale.
    setFont(mfcx::MakeQFont(logFont));
    const QFont& f = font();
    auto place = [&](QWidget* w, int id, int x, int y, int cx, int cy)
    {
        mfcx::SetDlgCtrlID(w, id);
        w->setGeometry(
            QRect(mfcx::DialogUnitsToPixels(f, QPoint(x, y)), mfcx::DialogUnitsToPixels(f, QSize(cx, cy))));
    };
    auto button = [&](int id, const QString& text, int x, int y)
    {
        auto* b = new QPushButton(text, this);
        // In a QDialog a focused auto-default button takes Return; with this off, Return stays
        // with OK, the default button.
        b->setAutoDefault(false);
        place(b, id, x, y, 50, 14);
        return b;
    };
    auto list = [&](int id, int x, int y, int cx, int cy)
    {
        auto* l = new QListWidget(this);
        l->setSelectionMode(QAbstractItemView::ExtendedSelection);
        place(l, id, x, y, cx, cy);
        return l;
    };
    place(new QLabel(Tr(u"A&vailable Columns:", __LINE__), this), IDC_COLUMNS_AVAILABLE_LABEL, 3, 7, 81, 8);
    m_available = list(IDC_COLUMNS_AVAILABLE, 3, 16, 103, 115);
    m_add = button(IDC_COLUMNS_ADD, Tr(u"&Add >>", __LINE__), 109, 16);
    m_remove = button(IDC_COLUMNS_REMOVE, Tr(u"<< &Remove", __LINE__), 109, 34);
    place(new QLabel(Tr(u"Di&splayed Columns:", __LINE__), this), IDC_COLUMNS_DISPLAYED_LABEL, 163, 7, 81, 8);
    m_displayed = list(IDC_COLUMNS_DISPLAYED, 162, 16, 105, 97);
    m_up = button(IDC_COLUMNS_UP, Tr(u"Move &Up", __LINE__), 163, 117);
    m_down = button(IDC_COLUMNS_DOWN, Tr(u"Move &Down", __LINE__), 218, 117);
    m_ok = button(mfcx::IDOK, Tr(u"OK", __LINE__), 271, 16);
    m_ok->setDefault(true);
    m_cancel = button(mfcx::IDCANCEL, Tr(u"Cancel", __LINE__), 271, 34);
    m_reset = button(IDC_COLUMNS_RESET, Tr(u"R&eset", __LINE__), 271, 52);
    for (QPushButton* b : {m_add, m_remove, m_up, m_down})
        b->setEnabled(false);
    // In dialog units the rightmost buttons end at 271 + 50 = 321 and the lowest controls at 16 +
    // 115 = 131, which leaves margins of 5 and 3.
    setFixedSize(mfcx::DialogUnitsToPixels(f, QSize(326, 134)));

    connect(m_reset, &QPushButton::clicked, this, [this] { OnReset(); });
    connect(m_add, &QPushButton::clicked, this, [this] { OnAdd(); });
    connect(m_remove, &QPushButton::clicked, this, [this] { OnRemove(); });
    connect(m_up, &QPushButton::clicked, this, [this] { OnMoveUp(); });
    connect(m_down, &QPushButton::clicked, this, [this] { OnMoveDown(); });
    connect(m_ok, &QPushButton::clicked, this, [this] { accept(); });
    connect(m_cancel, &QPushButton::clicked, this, [this] { reject(); });
    connect(m_available, &QListWidget::itemSelectionChanged, this, [this] { OnAvailableSelChange(); });
    connect(m_displayed, &QListWidget::itemSelectionChanged, this, [this] { OnDisplayedSelChange(); });
}

void CReportListViewColumnsDlg::AddChosen(UINT choice)
{
    // Adding 0, 1, 3, 1 leaves 0, 1, 3. The choice is not checked against m_names: OnReset finds
    // no item for an unknown one, and accept() then leaves it out.
    if (std::find(m_chosen.begin(), m_chosen.end(), choice) == m_chosen.end())
        m_chosen.push_back(choice);
}

QPushButton* CReportListViewColumnsDlg::GetButton(int id) const
{
    return qobject_cast<QPushButton*>(mfcx::GetDlgItem(this, id));
}

bool CReportListViewColumnsDlg::OnInitDialog()
{
    mfcx::CXDialog::OnInitDialog();
    OnReset();
    return true;
}

int CReportListViewColumnsDlg::InsertAvailable(const QString& name, UINT choice)
{
    int row = 0;
    // Equal names are passed over, so those inserted later come after. With Area and Latitude in
    // the list, country stops at Latitude and gets row 1; in an empty list the row is 0.
    while (row < m_available->count() &&
           QString::compare(m_available->item(row)->text(), name, Qt::CaseInsensitive) <= 0)
        ++row;
    m_available->insertItem(row, MakeItem(name, choice));
    return row;
}

void CReportListViewColumnsDlg::OnReset()
{
    m_available->clear();
    m_displayed->clear();
    // All names start in the available list; the chosen ones are then taken out in the order of
    // m_chosen, which gives the display order. Of names 0 to 5 with 0, 1, 3 chosen, 2, 4 and 5
    // stay available.
    for (int choice = 0; choice < m_names.size(); ++choice)
        InsertAvailable(m_names[choice], UINT(choice));
    // Taken from the available list by choice, not by name: two columns of one name stay apart.
    for (const UINT choice : m_chosen)
        for (int row = 0; row < m_available->count(); ++row)
            if (ChoiceOf(m_available->item(row)) == choice)
            {
                m_displayed->addItem(m_available->takeItem(row));
                break;
            }
    OnAvailableSelChange();
    UpdateDisplayedButtons();
    UpdateOk();
}

void CReportListViewColumnsDlg::OnAdd()
{
    // Afterwards just the added block is selected, ready to be moved up or down.
    m_displayed->clearSelection();
    std::vector<int> taken;
    for (int row = 0; row < m_available->count(); ++row)
    {
        QListWidgetItem* item = m_available->item(row);
        if (!item->isSelected())
            continue;
        QListWidgetItem* copy = MakeItem(item->text(), ChoiceOf(item));
        m_displayed->addItem(copy);
        copy->setSelected(true);
        taken.push_back(row);
    }
    // Removed from the last row back: for rows 0 and 2, taking 0 first would shift the other to
    // row 1. takeItem() gives up ownership, hence the delete.
    for (auto it = taken.rbegin(); it != taken.rend(); ++it)
        delete m_available->takeItem(*it);
    OnAvailableSelChange();
    UpdateDisplayedButtons();
    UpdateOk();
}

void CReportListViewColumnsDlg::OnRemove()
{
    m_available->clearSelection();
    std::vector<int> taken;
    for (int row = 0; row < m_displayed->count(); ++row)
    {
        QListWidgetItem* item = m_displayed->item(row);
        if (!item->isSelected())
            continue;
        const int at = InsertAvailable(item->text(), ChoiceOf(item));
        m_available->item(at)->setSelected(true);
        taken.push_back(row);
    }
    for (auto it = taken.rbegin(); it != taken.rend(); ++it)
        delete m_displayed->takeItem(*it);
    UpdateDisplayedButtons();
    OnAvailableSelChange();
    UpdateOk();
}

void CReportListViewColumnsDlg::OnMoveUp()
{
    // Going downwards lets a block move as one: with rows 1 and 2 selected, row 1 changes places
    // with the free row 0, which leaves a free row above row 2. A selected row 0 stays, and so
    // does a block that begins with it.
    for (int i = 1; i < m_displayed->count(); ++i)
        if (m_displayed->item(i)->isSelected() && !m_displayed->item(i - 1)->isSelected())
        {
            QListWidgetItem* item = m_displayed->takeItem(i);
            m_displayed->insertItem(i - 1, item);
            // Taking the item out dropped its selection.
            item->setSelected(true);
        }
    UpdateDisplayedButtons();
}

void CReportListViewColumnsDlg::OnMoveDown()
{
    // Mirrored from OnMoveUp, so the lowest selected row makes room first. With fewer than two
    // rows, i starts below 0 and nothing runs.
    for (int i = m_displayed->count() - 2; i >= 0; --i)
        if (m_displayed->item(i)->isSelected() && !m_displayed->item(i + 1)->isSelected())
        {
            QListWidgetItem* item = m_displayed->takeItem(i);
            m_displayed->insertItem(i + 1, item);
            item->setSelected(true);
        }
    UpdateDisplayedButtons();
}

void CReportListViewColumnsDlg::OnAvailableSelChange()
{
    m_add->setEnabled(!m_available->selectedItems().isEmpty());
}

void CReportListViewColumnsDlg::OnDisplayedSelChange()
{
    UpdateDisplayedButtons();
}

void CReportListViewColumnsDlg::UpdateDisplayedButtons()
{
    bool any = false;
    bool up = false;
    bool down = false;
    const int count = m_displayed->count();
    for (int i = 0; i < count; ++i)
    {
        if (!m_displayed->item(i)->isSelected())
            continue;
        any = true;
        // The same tests as in the moves, so a button is enabled exactly when its click would move
        // something. Rows 0 and 1 of 3: no way up, but row 1 can go down.
        up = up || (i > 0 && !m_displayed->item(i - 1)->isSelected());
        down = down || (i + 1 < count && !m_displayed->item(i + 1)->isSelected());
    }
    m_remove->setEnabled(any);
    m_up->setEnabled(up);
    m_down->setEnabled(down);
}

void CReportListViewColumnsDlg::UpdateOk()
{
    m_ok->setEnabled(m_allowEmpty || m_displayed->count() > 0);
}

void CReportListViewColumnsDlg::accept()
{
    // The default button answers Return even when disabled; an empty choice must not end the dialog.
    if (!m_ok->isEnabled())
        return;
    m_chosen.clear();
    for (int row = 0; row < m_displayed->count(); ++row)
        m_chosen.push_back(ChoiceOf(m_displayed->item(row)));
    // Comes last, so that whoever hears of the dialog's end already finds the new choices.
    mfcx::CXDialog::accept();
}
} // namespace pmxui
