#pragma once
// The report list's columns dialog: the available columns (sorted by name) and the displayed ones (in
// display order), with buttons that move blocks of selected names between the lists and up and down.
// The dialog knows nothing of the list: it gets names (the k-th added is choice k) and the choices shown
// at the opening, and answers the displayed choices in order after OK.

#include "mfcx/widgets/XDialog.h"
#include "win/Types.h"

#include <QStringList>

#include <vector>

class QListWidget;
class QPushButton;

namespace pmxui
{
inline constexpr int IDD_REPORT_COLUMNS = 23347;
inline constexpr int IDC_COLUMNS_RESET = 23348;
inline constexpr int IDC_COLUMNS_REMOVE = 23349;
inline constexpr int IDC_COLUMNS_UP = 23350;
inline constexpr int IDC_COLUMNS_DOWN = 23351;
inline constexpr int IDC_COLUMNS_AVAILABLE = 23352;
inline constexpr int IDC_COLUMNS_DISPLAYED = 23353;
inline constexpr int IDC_COLUMNS_ADD = 23354;
inline constexpr int IDC_COLUMNS_AVAILABLE_LABEL = 23355;
inline constexpr int IDC_COLUMNS_DISPLAYED_LABEL = 23356;

class CReportListViewColumnsDlg : public mfcx::CXDialog
{
public:
    CReportListViewColumnsDlg(UINT templateId, bool allowEmpty, QWidget* parent);

    void AddName(const QString& name) { m_names.push_back(name); }
    // Once: a choice already chosen is not added again.
    void AddChosen(UINT choice);

    int GetChosenCount() const { return int(m_chosen.size()); }
    UINT GetChosen(int index) const { return m_chosen.at(size_t(index)); }

    QListWidget* GetAvailableList() const { return m_available; }
    QListWidget* GetDisplayedList() const { return m_displayed; }
    QPushButton* GetButton(int id) const;

    // Back to the lists of the opening.
    void OnReset();
    void OnAdd();
    void OnRemove();
    void OnMoveUp();
    void OnMoveDown();
    void OnAvailableSelChange();
    void OnDisplayedSelChange();

    void accept() override;

protected:
    bool OnInitDialog() override;

private:
    // Remove and the moves by the displayed list's selection; OK by the allow-empty rule.
    void UpdateDisplayedButtons();
    void UpdateOk();
    // Into the available list at its sorted place (after equal names); returns the row.
    int InsertAvailable(const QString& name, UINT choice);

    QListWidget* m_displayed;
    QListWidget* m_available;
    QPushButton* m_add;
    QPushButton* m_remove;
    QPushButton* m_up;
    QPushButton* m_down;
    QPushButton* m_ok;
    QPushButton* m_cancel;
    QPushButton* m_reset;
    QStringList m_names;
    std::vector<UINT> m_chosen;
    bool m_allowEmpty;
};
} // namespace pmxui
