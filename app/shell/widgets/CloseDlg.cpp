/*
 * Builds the yes/no question in code and ties it to one stored flag. The constructor loads that
 * flag into m_dontAsk and lays out the widgets. ConfirmClose then answers at once from m_dontAsk,
 * or runs the dialog and saves the check box.
 */
#include "shell/widgets/CloseDlg.h"

#include "mfcx/CommandIds.h"
#include "mfcx/widgets/Resources.h"
#include "pmx/ProfilePrivate.h"

#include <QCheckBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace hv
{
CCloseAppDlg::CCloseAppDlg(QWidget* parent) : mfcx::CXDialog(parent)
{
    {
        pmx::CProfilePrivate record(kOptionsSection);
        // The entry has the opposite sense to the member, so it is negated here and again on
        // saving: a stored "0" gives m_dontAsk = true.
        m_dontAsk = !record.GetBool(kConfirmCloseEntry, true, true);
    }
    setWindowTitle(QStringLiteral("Zelvane"));
    auto* icon = new QLabel(this);
    icon->setPixmap(mfcx::CResourceRegistry::Instance().LoadIcon(kIconId).pixmap(32, 32));
    auto* text = new QLabel(QStringLiteral("Do you really want to close Zelvane ?"), this);
    m_check =
        new QCheckBox(QStringLiteral("In future, only display this dialog if the 'Shift' key is held down "
                                     "while this application is being closed."),
                      this);
    m_check->setObjectName(QString::number(kDontAskCheckId));
    m_yes = new QPushButton(QStringLiteral("&Yes"), this);
    m_no = new QPushButton(QStringLiteral("&No"), this);
    m_no->setDefault(true);
    connect(m_yes, &QPushButton::clicked, this, [this] { EndDialog(mfcx::IDOK); });
    connect(m_no, &QPushButton::clicked, this, [this] { EndDialog(mfcx::IDCANCEL); });

    auto* top = new QHBoxLayout;
    top->addWidget(icon, 0, Qt::AlignTop);
    top->addWidget(text, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_yes);
    buttons->addWidget(m_no);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(m_check);
    layout->addLayout(buttons);
    m_check->setChecked(m_dontAsk);
}

bool CCloseAppDlg::ConfirmClose()
{
    return ConfirmClose(QGuiApplication::queryKeyboardModifiers().testFlag(Qt::ShiftModifier));
}

bool CCloseAppDlg::ConfirmClose(bool shiftHeld)
{
    // With m_dontAsk true and no Shift this returns before the profile is touched, so the entry
    // stays as it was.
    if (m_dontAsk && !shiftHeld)
        return true;
    // Drops any state left in the box since the last question, so it opens showing the choice in
    // force.
    m_check->setChecked(m_dontAsk);
    const int result = DoModal();
    // "No", Esc and the close box all keep the application; the check box counts in every case.
    m_dontAsk = m_check->isChecked();
    pmx::CProfilePrivate record(kOptionsSection);
    record.SetBool(kConfirmCloseEntry, !m_dontAsk);
    // Tests against IDCANCEL, so a result other than that one closes the application.
    return result != mfcx::IDCANCEL;
}
} // namespace hv
