#pragma once
// The program's file-open and file-save dialogs: the toolkit's own (non-native) file dialog with the
// program's checks and questions in place of the dialog's, filters parsed from "desc|pat;pat|...||",
// start folders from the directory map, the folder of a chosen file remembered per kind, and, for the
// open dialog, an "Other Folders:" list of the folders remembered for its kind or its extensions.
//
// Typed names follow ComposeTypedPath; with OFN_ALLOWMULTISELECT the typed text is a list of names
// (SplitTypedNames). A typed folder is entered, not chosen.

#include "mfcx/widgets/FileDialogCore.h"

#include <QFileDialog>
#include <QPointer>

#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;

namespace mfcx
{
// Runs a prepared file dialog modally: IDOK or IDCANCEL; the focus goes back where it was.
int RunFileDialog(QFileDialog& dialog);
// The position of the selected filter; -1 when none is.
int GetSelectedFilterIndex(const QFileDialog& dialog);
void SelectFilterIndex(QFileDialog& dialog, int index);
// The extension of the selected filter without the dot; empty for all files or an unknown filter.
QString GetFilterDefaultExtension(const QFileDialog& dialog, const std::vector<SFileFilter>& filters);

class CFileOpenDialog : public QFileDialog
{
public:
    // An empty filter text stands for "All Files (*.*)|*.*||".
    CFileOpenDialog(const QString& okText, const QString& title, const QString& initialFileName, DWORD flags,
                    const QString& filterText, int folderKind, QWidget* parent = nullptr);
    ~CFileOpenDialog() override;

    // Rebuilds the filters and forgets the default folders.
    void SetFilters(const QString& filterText, int folderKind);
    int DoModal();

    // After IDOK: the chosen path; empty with OFN_ALLOWMULTISELECT (see GetChosenPaths).
    QString GetSelectedPaths() const;
    const QStringList& GetChosenPaths() const { return m_chosen; }
    // Stores the folder of the chosen files in the directory map by the dialog's kind.
    void RememberFolders();

    // The text of the file-name box.
    virtual QString GetFileSpec() const;
    // The checks of one chosen path; false keeps the dialog open.
    virtual bool ValidateFile(const QString& path);

    const std::vector<SFileFilter>& GetFilters() const { return m_filters; }
    const std::vector<SDefaultDir>& GetDefaultDirs() const { return m_defaultDirs; }
    DWORD GetFlags() const { return m_flags; }
    // The "Other Folders:" list while the dialog is prepared; null without default folders.
    QComboBox* GetOtherFoldersList() const { return m_list; }

    // DoModal's work before and after the modal loop, for callers that run the loop themselves.
    void PrepareToRun();
    void FinishRun(int result);

    void accept() override;

private:
    void OnOtherFolderSelected();
    void OnFolderChange(const QString& folder);
    void AddOtherFoldersList();
    void SelectFilterForInitialName();
    int SelectedFilter() const;
    QLineEdit* FileNameEdit() const;

    QString m_okText;
    QString m_title;
    QString m_initialFileName;
    DWORD m_flags;
    int m_folderKind = kNoDefaultDirs;
    std::vector<SFileFilter> m_filters;
    std::vector<SDefaultDir> m_defaultDirs;
    QString m_initialFolder;
    QStringList m_chosen;
    QPointer<QLabel> m_label;
    QPointer<QComboBox> m_list;
};

class CFileSaveDialog : public QFileDialog
{
public:
    // folderKind -1: no remembered folder.
    CFileSaveDialog(const QString& title, const QString& initialFileName, const QString& filterText,
                    int folderKind, bool confirmReplace, QWidget* parent = nullptr);
    ~CFileSaveDialog() override;

    int DoModal();
    // The path to write: the typed name in the shown folder, with the selected filter's extension when
    // the name was typed without one.
    QString GetPathWithExtension() const;
    // The extension typed in the file-name box, without the dot.
    QString GetTypedExtension() const;
    // Stores the chosen file's folder in the directory map by the dialog's kind.
    void RememberFolder();

    const QString& GetInitialFolder() const { return m_initialFolder; }
    void PrepareToRun();
    void accept() override;

private:
    QLineEdit* FileNameEdit() const;

    QString m_title;
    QString m_initialFileName;
    bool m_confirmReplace;
    int m_folderKind;
    std::vector<SFileFilter> m_filters;
    QString m_initialFolder;
    QString m_chosen;
};
} // namespace mfcx
