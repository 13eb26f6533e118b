#pragma once
// The Customise dialog's toolbars page: which toolbars show, whether toolbar buttons show tooltips, a new
// empty toolbar by name, and the choice to restore every toolbar and docking window to its default place
// at the next start (the frame reads GetRestoreAll after OK).

#include <QDialog>
#include <QPointer>

class QCheckBox;
class QListWidget;
class QListWidgetItem;
class QMainWindow;
class QToolBar;

namespace otx
{
// Toolbar tooltips for the whole process; on at start.
void SetToolBarToolTips(bool on);
bool AreToolBarToolTipsOn();

class CCustomizeDialog : public QDialog
{
public:
    explicit CCustomizeDialog(QMainWindow* frame, QWidget* parent = nullptr);

    bool GetRestoreAll() const;
    QListWidget* GetToolBarList() const { return m_list; }
    QCheckBox* GetToolTipsCheck() const { return m_toolTips; }
    QCheckBox* GetRestoreAllCheck() const { return m_restoreAll; }

    // "&New...": asks for a name and floats an empty toolbar of that name below the standard toolbar; null
    // when cancelled or empty.
    QToolBar* NewToolBar();

protected:
    // Toolbar buttons are in customise mode while the dialog shows.
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    // The name typed into the new-toolbar box; empty when cancelled.
    virtual QString AskToolBarName();

private:
    void AddItem(QToolBar* bar);

    QPointer<QMainWindow> m_frame;
    QListWidget* m_list;
    QCheckBox* m_toolTips;
    QCheckBox* m_restoreAll;
};
} // namespace otx
