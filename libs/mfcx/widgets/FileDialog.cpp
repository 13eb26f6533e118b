/*
 * Shows Qt's widget-based file dialog for opening and saving, with the program's own checks run in
 * accept(). PrepareToRun comes first: it sets filters, start folder and name box and empties
 * m_chosen. The modal loop follows, and accept() stores the approved paths in m_chosen before
 * closing; a cancelled DoModal empties it again. Positions are the links: row i of the filter box
 * stands for m_filters[i], and row i of m_list for m_defaultDirs[i].
 */
#include "mfcx/widgets/FileDialog.h"

#include "env/ContextScope.h"
#include "env/ErrorText.h"
#include "file/DirectoryMap.h"
#include "file/FileName.h"
#include "file/FolderName.h"
#include "mfcx/CommandIds.h"
#include "mfcx/DialogZOrder.h"
#include "mfcx/widgets/Interaction.h"

#include <QApplication>
#include <QComboBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>

namespace mfcx
{
namespace
{
// The closing bars matter: ParseFileFilters takes a pattern only when a bar follows it, so this
// text yields one filter.
const QString& AllFilesFilter()
{
    static const QString text = QStringLiteral("All Files (*.*)") + u'|' + QStringLiteral("*.*") + QStringLiteral("||");
    return text;
}

QString WithSeparator(QString folder)
{
    if (!folder.isEmpty() && !folder.endsWith(u'/'))
        folder += u'/';
    return folder;
}

void Warn(const char16_t* format, const QString& s1, int line)
{
    QString text;
    env::FormatString1(text, env::TranslateText(format, "FileDialog", line), reinterpret_cast<const char16_t*>(s1.utf16()));
    AfxMessageBox(text, MB_OK | MB_ICONWARNING);
}

// Names keep the order of filters, because GetSelectedFilterIndex and SelectFilterIndex treat a
// position in the dialog as an index into that vector.
void SetUpFilters(QFileDialog& dialog, const std::vector<SFileFilter>& filters)
{
    QStringList names;
    for (const SFileFilter& filter : filters)
        names.push_back(filter.NameFilter());
    // The descriptions already say what they show; the patterns stay behind them.
    dialog.setOption(QFileDialog::HideNameFilterDetails);
    dialog.setNameFilters(names);
}

// A typed name that is an existing folder is entered, as the dialog does with its own names.
bool EnterTypedFolder(QFileDialog& dialog, QLineEdit* edit, const QString& path)
{
    if (!QFileInfo(path).isDir())
        return false;
    dialog.setDirectory(path);
    // If the name stayed in the box, the next accept would look for it again inside the new
    // folder.
    if (edit)
        edit->clear();
    return true;
}
} // namespace

// The QPointer turns null if the focused widget is destroyed while the modal loop runs. The inner
// block ends scope before the focus goes back, since Qt ignores setFocus on a widget that is
// disabled.
int RunFileDialog(QFileDialog& dialog)
{
    QPointer<QWidget> focus = QApplication::focusWidget();
    int result = IDCANCEL;
    {
        const CDialogZOrder_ScopedDisableWindows scope(&dialog, GetModalDialogOwner(dialog.parentWidget()));
        result = dialog.exec() == QDialog::Accepted ? IDOK : IDCANCEL;
    }
    if (focus)
        focus->setFocus();
    return result;
}

// Relies on the object name Qt gives the box in its own dialog, hence on DontUseNativeDialog;
// without the box it returns -1.
int GetSelectedFilterIndex(const QFileDialog& dialog)
{
    // The selected filter's text loses its details when they are hidden, so go by position.
    const auto* box = dialog.findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
    return box ? box->currentIndex() : -1;
}

void SelectFilterIndex(QFileDialog& dialog, int index)
{
    const QStringList filters = dialog.nameFilters();
    if (index >= 0 && index < filters.size())
        dialog.selectNameFilter(filters[index]);
}

// With no usable selection the first filter decides. For filters *.txt and *.*, index 0 gives
// "txt", index 1 an empty string and index -1 "txt" again.
QString GetFilterDefaultExtension(const QFileDialog& dialog, const std::vector<SFileFilter>& filters)
{
    const int index = GetSelectedFilterIndex(dialog);
    if (index >= 0 && index < static_cast<int>(filters.size()))
        return filters[static_cast<std::size_t>(index)].DefaultExtension();
    return filters.empty() ? QString() : filters.front().DefaultExtension();
}

// ----------------------------------------------------------------------------------------------------

CFileOpenDialog::CFileOpenDialog(const QString& okText, const QString& title, const QString& initialFileName,
                                 DWORD flags, const QString& filterText, int folderKind, QWidget* parent)
    : QFileDialog(parent), m_okText(okText), m_title(title), m_initialFileName(initialFileName),
      m_flags(flags | OFN_ENABLESIZING)
{
    setOption(QFileDialog::DontUseNativeDialog);
    setAcceptMode(QFileDialog::AcceptOpen);
    // The dialog's own existence checks are replaced by ValidateFile.
    setFileMode(QFileDialog::AnyFile);
    SetFilters(filterText.isEmpty() ? AllFilesFilter() : filterText, folderKind);
    connect(this, &QFileDialog::directoryEntered, this, &CFileOpenDialog::OnFolderChange);
}

CFileOpenDialog::~CFileOpenDialog() = default;

// Default folders depend on both filters and kind, so the old ones are dropped. PrepareToRun
// builds new ones and refills the filter box, so call this before it.
void CFileOpenDialog::SetFilters(const QString& filterText, int folderKind)
{
    m_filters = ParseFileFilters(filterText);
    m_defaultDirs.clear();
    m_folderKind = folderKind;
}

void CFileOpenDialog::PrepareToRun()
{
    m_defaultDirs = BuildDefaultDirs(m_folderKind, m_filters, file::GetDirectoryMap());
    m_chosen.clear();
    setWindowTitle(m_title);
    if (!m_okText.isEmpty())
        setLabelText(QFileDialog::Accept, m_okText);
    SetUpFilters(*this, m_filters);

    QString name = m_initialFileName;
    // A bare name starts in the first default folder: "a.txt" with "/docs" becomes "/docs/a.txt".
    // For an empty name the added slash keeps "docs" from being read as the file name.
    if (file::CFileName(name).GetDirectory().isEmpty() && !m_defaultDirs.empty())
        name = WithSeparator(m_defaultDirs.front().folder) + name;
    const file::CFileName initial(name);
    file::CFolderName folder = initial.FolderName();
    // Climbs to the nearest folder that exists: for "/data/a/b" with only "/data" present, that is
    // "/data". The parent comparison ends the loop at a folder that is its own parent.
    while (!folder.IsEmpty() && !folder.Exists())
    {
        const file::CFolderName parent = folder.GetParent();
        if (parent == folder)
            break;
        folder = parent;
    }
    m_initialFolder = folder.AsString();
    if (!m_initialFolder.isEmpty())
        setDirectory(m_initialFolder);
    if (QLineEdit* edit = FileNameEdit())
        edit->setText(initial.GetName());

    if (m_folderKind != kNoDefaultDirs && !m_defaultDirs.empty())
        AddOtherFoldersList();
    else
        SelectFilterForInitialName();
}

void CFileOpenDialog::AddOtherFoldersList()
{
    if (!m_list)
    {
        // Without a grid layout m_list stays null; the handlers then return at once and accept()
        // skips RememberFolders.
        auto* grid = qobject_cast<QGridLayout*>(layout());
        if (!grid)
            return;
        m_label = new QLabel(QString::fromUtf16(env::TranslateText(u"Other Folders:", "FileDialog", __LINE__)), this);
        m_list = new QComboBox(this);
        m_list->setObjectName(QStringLiteral("otherFoldersList"));
        m_label->setBuddy(m_list);
        const int row = grid->rowCount();
        grid->addWidget(m_label, row, 0);
        grid->addWidget(m_list, row, 1);
        // Qt emits activated for a user's choice and not for setCurrentIndex, so code can move the
        // selection without changing the folder.
        connect(m_list, &QComboBox::activated, this, &CFileOpenDialog::OnOtherFolderSelected);
    }
    m_list->clear();
    for (const SDefaultDir& dir : m_defaultDirs)
        m_list->addItem(dir.label);
    bool exists = false;
    {
        const CWaitCursor wait;
        exists = file::CFolderName(m_defaultDirs.front().folder).Exists();
    }
    m_list->setCurrentIndex(exists ? 0 : -1);
    // Called by hand because setCurrentIndex emits no activated. Row 0 moves the dialog to the
    // first default folder, even if the initial name had its own directory; -1 returns at once, so
    // a missing folder raises no warning here.
    OnOtherFolderSelected();
}

// Picks the first filter that lists the initial name's extension, ignoring case: with *.txt and
// *.doc;*.docx, "a.DOCX" selects index 1. No extension or no match selects index 0.
void CFileOpenDialog::SelectFilterForInitialName()
{
    if (m_filters.empty())
        return;
    const QString extension = file::CFileName(m_initialFileName).GetExtension();
    std::size_t index = 0;
    if (!extension.isEmpty())
    {
        for (std::size_t i = 0; i < m_filters.size(); ++i)
        {
            if (m_filters[i].Matches(extension))
            {
                index = i;
                break;
            }
        }
    }
    SelectFilterIndex(*this, static_cast<int>(index));
}

int CFileOpenDialog::SelectedFilter() const
{
    const int index = GetSelectedFilterIndex(*this);
    return index < static_cast<int>(m_filters.size()) ? index : -1;
}

void CFileOpenDialog::OnOtherFolderSelected()
{
    if (!m_list)
        return;
    const int index = m_list->currentIndex();
    if (index < 0 || index >= static_cast<int>(m_defaultDirs.size()))
        return;
    const SDefaultDir& dir = m_defaultDirs[static_cast<std::size_t>(index)];
    bool exists = false;
    {
        const CWaitCursor wait;
        exists = file::CFolderName(dir.folder).Exists();
    }
    if (!exists)
    {
        Warn(u"%1\nDirectory not found.\nPlease verify that the path is correct.", dir.folder, __LINE__);
        m_list->setCurrentIndex(-1);
        return;
    }
    QLineEdit* edit = FileNameEdit();
    const QString kept = edit ? edit->text() : QString();
    setDirectory(dir.folder);
    if (edit)
        edit->setText(kept);

    // The current filter stays if it shares an extension with the folder's entry. Otherwise the
    // first filter holding the entry's first extension is taken: for an entry with doc and txt,
    // *.txt stays, while *.pdf gives way to a filter with doc. If none has it, nothing changes.
    const int filter = SelectedFilter();
    if (filter >= 0 && !FilterFitsDefaultDir(m_filters[static_cast<std::size_t>(filter)], dir, false))
    {
        for (std::size_t i = 0; i < m_filters.size(); ++i)
        {
            if (FilterFitsDefaultDir(m_filters[i], dir, true))
            {
                SelectFilterIndex(*this, static_cast<int>(i));
                break;
            }
        }
    }
}

void CFileOpenDialog::OnFolderChange(const QString& folder)
{
    if (!m_list || m_list->count() == 0)
        return;
    const QString shown = WithSeparator(folder);
    const int index = m_list->currentIndex();
    const auto same = [&](const SDefaultDir& dir) {
        return WithSeparator(dir.folder).compare(shown, Qt::CaseInsensitive) == 0;
    };
    // Entries may share a folder. Testing the selected one first keeps row 2 selected when row 0
    // names the same folder.
    if (index >= 0 && index < static_cast<int>(m_defaultDirs.size()) &&
        same(m_defaultDirs[static_cast<std::size_t>(index)]))
        return;
    int found = -1;
    for (std::size_t i = 0; i < m_defaultDirs.size(); ++i)
    {
        if (same(m_defaultDirs[i]))
        {
            found = static_cast<int>(i);
            break;
        }
    }
    m_list->setCurrentIndex(found);
}

int CFileOpenDialog::DoModal()
{
    PrepareToRun();
    const int result = RunFileDialog(*this);
    FinishRun(result);
    return result;
}

void CFileOpenDialog::FinishRun(int result)
{
    if (result != IDOK)
        m_chosen.clear();
}

QString CFileOpenDialog::GetSelectedPaths() const
{
    if ((m_flags & OFN_ALLOWMULTISELECT) || m_chosen.isEmpty())
        return QString();
    return m_chosen.front();
}

QLineEdit* CFileOpenDialog::FileNameEdit() const
{
    return findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
}

QString CFileOpenDialog::GetFileSpec() const
{
    const QLineEdit* edit = FileNameEdit();
    return edit ? edit->text() : QString();
}

bool CFileOpenDialog::ValidateFile(const QString& path)
{
    return ValidateChosenFile(path, m_flags);
}

// An early return keeps the dialog open and m_chosen as it was. The end calls QDialog::accept,
// because QFileDialog::accept would apply Qt's own checks on top of ValidateFile.
void CFileOpenDialog::accept()
{
    const QString typed = GetFileSpec();
    const QString folder = directory().absolutePath();
    const QStringList names = (m_flags & OFN_ALLOWMULTISELECT) ? SplitTypedNames(typed) : QStringList{typed};
    if (names.isEmpty() || names.front().isEmpty())
        return;
    if (names.size() == 1 && EnterTypedFolder(*this, FileNameEdit(), ComposeTypedPath(folder, names.front(), {})))
        return;

    const QString extension = GetFilterDefaultExtension(*this, m_filters);
    QStringList paths;
    for (const QString& name : names)
        paths.push_back(ComposeTypedPath(folder, name, extension));
    // Paths are stored only after the last one has passed, so one refusal rejects the whole
    // choice.
    for (const QString& path : paths)
    {
        if (!ValidateFile(path))
            return;
    }
    m_chosen = paths;
    if (m_list)
        RememberFolders();
    QDialog::accept();
}

void CFileOpenDialog::RememberFolders()
{
    RememberChosenFolders(m_chosen, m_folderKind, file::GetDirectoryMap());
}

// ----------------------------------------------------------------------------------------------------

CFileSaveDialog::CFileSaveDialog(const QString& title, const QString& initialFileName, const QString& filterText,
                                 int folderKind, bool confirmReplace, QWidget* parent)
    : QFileDialog(parent), m_title(title), m_initialFileName(initialFileName), m_confirmReplace(confirmReplace),
      m_folderKind(folderKind), m_filters(ParseFileFilters(filterText))
{
    // Unlike in the open dialog, an empty filter text is not replaced: m_filters stays empty and
    // no extension gets appended.
    setOption(QFileDialog::DontUseNativeDialog);
    // The replace question is the dialog's own.
    setOption(QFileDialog::DontConfirmOverwrite);
    setAcceptMode(QFileDialog::AcceptSave);
    setFileMode(QFileDialog::AnyFile);
}

CFileSaveDialog::~CFileSaveDialog() = default;

void CFileSaveDialog::PrepareToRun()
{
    m_chosen.clear();
    setWindowTitle(m_title);
    SetUpFilters(*this, m_filters);
    const file::CFileName initial(m_initialFileName);
    m_initialFolder.clear();
    // A directory in the initial name wins. A bare name uses the folder stored for the kind,
    // except with kFoldersPerExtension, where the dialog's current folder is left alone.
    if (m_folderKind != kFoldersPerExtension && initial.GetDirectory().isEmpty())
        m_initialFolder = file::GetDirectoryMap().GetFolder(m_folderKind).AsString();
    else if (!initial.GetDirectory().isEmpty())
        m_initialFolder = initial.GetDirectory();
    if (!m_initialFolder.isEmpty())
        setDirectory(m_initialFolder);
    if (QLineEdit* edit = FileNameEdit())
        edit->setText(initial.GetName());
}

int CFileSaveDialog::DoModal()
{
    PrepareToRun();
    const int result = RunFileDialog(*this);
    if (result != IDOK)
        m_chosen.clear();
    return result;
}

QLineEdit* CFileSaveDialog::FileNameEdit() const
{
    return findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
}

// While the dialog is visible the name box counts, afterwards the chosen path. The dot is cut off:
// "a.txt" gives "txt", and the lone dot of "a." gives an empty string.
QString CFileSaveDialog::GetTypedExtension() const
{
    const QLineEdit* edit = FileNameEdit();
    if (!edit || !isVisible())
    {
        const QString extension = file::CFileName(m_chosen).GetExtension();
        return extension.size() > 1 ? extension.mid(1) : QString();
    }
    const QString extension = file::CFileName(edit->text()).GetExtension();
    return extension.size() > 1 ? extension.mid(1) : QString();
}

// A stored choice is returned unchanged. Until there is one, the path comes from the box: "report"
// in "/docs" with filter *.txt gives "/docs/report.txt".
QString CFileSaveDialog::GetPathWithExtension() const
{
    if (!m_chosen.isEmpty())
        return m_chosen;
    const QLineEdit* edit = FileNameEdit();
    const QString typed = edit ? edit->text() : QString();
    if (typed.isEmpty())
        return QString();
    return ComposeTypedPath(directory().absolutePath(), typed, GetFilterDefaultExtension(*this, m_filters));
}

void CFileSaveDialog::accept()
{
    // Must come first: GetPathWithExtension returns a non-empty m_chosen as it is and would ignore
    // the name now typed.
    m_chosen.clear();
    const QString typed = FileNameEdit() ? FileNameEdit()->text() : QString();
    if (typed.isEmpty())
        return;
    if (EnterTypedFolder(*this, FileNameEdit(), ComposeTypedPath(directory().absolutePath(), typed, {})))
        return;
    const QString path = GetPathWithExtension();
    const QString folder = file::CFileName(path).GetDirectory();
    if (!QFileInfo(folder).isDir())
    {
        Warn(u"%1\nThe folder does not exist.\nPlease verify that the path is correct.", path, __LINE__);
        return;
    }
    // The path has its extension by now, so typing "report" asks about an existing "report.txt".
    // NotAFile counts as existing too, so a folder of that name also raises the question.
    if (m_confirmReplace && GetPathKind(path) != EPathKind::Missing)
    {
        QString text;
        env::FormatString1(text,
                           env::TranslateText(u"%1 \nThis document already exists. \nReplace existing document ?",
                                              "FileDialog", __LINE__),
                           reinterpret_cast<const char16_t*>(path.utf16()));
        if (AfxMessageBox(text, MB_YESNO | MB_ICONWARNING) != IDYES)
            return;
    }
    m_chosen = path;
    QDialog::accept();
}

// accept() does not store the folder as the open dialog's does; the caller has to ask for it here.
void CFileSaveDialog::RememberFolder()
{
    const QString path = GetPathWithExtension();
    if (!path.isEmpty() && m_folderKind != kNoDefaultDirs)
        RememberChosenFolders({path}, m_folderKind, file::GetDirectoryMap());
}
} // namespace mfcx
