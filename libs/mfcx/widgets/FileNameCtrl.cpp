/*
 * Checks the file path typed into an edit control and offers a browse dialog for it. The
 * constructor turns the mode into OFN_ flags, and these steer both the checks and the dialog.
 * CheckPath is the centre: it calls Validate, which gathers file-system facts in a time-limited
 * probe and returns a message template, empty when the path is acceptable. CheckPath then compares
 * text and status with the previous check, asks about overwriting, shows a refusal and updates the
 * directory map. The DDX functions at the end attach the control and move its path to and from a
 * dialog's variable.
 */
#include "mfcx/widgets/FileNameCtrl.h"

#include "env/ContextScope.h"
#include "file/DirectoryMap.h"
#include "file/FileName.h"
#include "file/FolderName.h"
#include "file/StandardFolder.h"
#include "mfcx/CommandIds.h"
#include "mfcx/widgets/DataExchange.h"
#include "mfcx/widgets/Interaction.h"
#include "win/FrameworkException.h"
#include "winx/VolumeInfo.h"

#include <QFileDialog>
#include <QFileInfo>

namespace mfcx
{
using namespace pathname;

namespace
{
// Callers pass their own __LINE__, so the lookup gets the place of the text along with the text.
// fromUtf16 copies the characters, so the result does not depend on the looked-up buffer.
QString Translate(const char16_t* text, int line)
{
    return QString::fromUtf16(env::TranslateText(text, "FileNameCtrl", line));
}

// Validate refuses this length itself, so 259 UTF-16 units is the longest path accepted.
constexpr qsizetype kLongestPath = 260;
// Shared by several refusals, not just a missing file: empty input, a probe that ran out of time,
// a FIFO or device, a declined folder creation and a failed trial creation all end here. %1 takes
// the typed text.
const char16_t* const kNotFound = u"%1\nFile not found.\nPlease verify that the path and filename are correct.";
} // namespace

// Mode decides the flags and the default texts; a title or label given by the caller wins over the
// defaults. An unknown mode keeps only OFN_HIDEREADONLY and gets no default texts.
CFileNameCtrl::CFileNameCtrl(int mode, bool useDirectoryMap, PathDetailsProvider detailsProvider,
                             const QString& confirmLabel, const QString& title, const QString& filter, int kind,
                             UINT statusMessage, UINT changedMessage, bool allowEmpty, QWidget* parent)
    : CPathNameCtrl(useDirectoryMap, std::move(detailsProvider), title, kind, statusMessage, changedMessage, parent),
      m_confirmLabel(confirmLabel), m_filter(filter), m_flags(OFN_HIDEREADONLY), m_allowEmpty(allowEmpty)
{
    QString defaultTitle, defaultLabel;
    switch (mode)
    {
    case kOpen:
        m_flags |= OFN_FILEMUSTEXIST;
        defaultTitle = Translate(u"Open File", __LINE__);
        defaultLabel = Translate(u"Open", __LINE__);
        break;
    case kSaveAskOverwrite:
        m_flags |= OFN_OVERWRITEPROMPT;
        [[fallthrough]];
    case kSave:
        // Both save modes refuse a read-only file and skip the trial creation, so a new name in an
        // existing folder passes without touching the disk.
        m_flags |= OFN_NOREADONLYRETURN | OFN_NOTESTFILECREATE;
        defaultTitle = Translate(u"Save File", __LINE__);
        defaultLabel = Translate(u"Save", __LINE__);
        break;
    default:
        break;
    }
    if (m_title.isEmpty())
        m_title = defaultTitle;
    if (m_confirmLabel.isEmpty())
        m_confirmLabel = defaultLabel;
}

CFileNameCtrl::~CFileNameCtrl() = default;

// Works from m_lastText, not from what the field holds now. Blank text gives an empty path instead
// of being expanded by FullPath.
QString CFileNameCtrl::JobPath() const
{
    return m_lastText.trimmed().isEmpty() ? QString() : FullPath(m_lastText.trimmed());
}

void CFileNameCtrl::FillEmptyText()
{
    // Reached with an empty title when the mode supplied none, since the constructor has already
    // filled in the open and save titles.
    if (m_title.isEmpty())
        m_title = (m_flags & OFN_ALLOWMULTISELECT) ? Translate(u"Select file(s) to open", __LINE__)
                                                   : Translate(u"Select file to open", __LINE__);
    if (!m_allowEmpty && text().isEmpty())
        SetDefaultFile();
}

void CFileNameCtrl::SetDefaultFile()
{
    // Negative kinds, such as kNoDefaultDirs (-2) and kFoldersPerExtension (-1), have no file in
    // the map and fall back to a standard folder.
    SetTextFromCode(m_kind >= 0 ? file::GetDirectoryMap().GetFile(m_kind) : file::GetStandardFolder(5).AsString());
}

// Takes the pattern between the first two bars and strips the outer asterisks, keeping the dot:
// "XML|*.xml|" gives ".xml", while "All|*.*|" gives just ".". Browse therefore wants more than one
// character before it uses the result.
QString CFileNameCtrl::DefaultExtensionFromFilter() const
{
    const qsizetype first = m_filter.indexOf(u'|');
    const qsizetype second = first < 0 ? -1 : m_filter.indexOf(u'|', first + 1);
    if (second < 0)
        return QString();
    QString pattern = m_filter.mid(first + 1, second - first - 1);
    while (pattern.startsWith(u'*'))
        pattern.remove(0, 1);
    while (pattern.endsWith(u'*'))
        pattern.chop(1);
    return pattern;
}

namespace
{
// What a check needs to know of a file path; not answered when the file system did not answer in time.
struct SFileFacts
{
    // Stays false in the default value that a timed-out probe returns, so the other fields must
    // not be read before this one.
    bool answered = false;
    bool isDir = false;
    EPathKind kind = EPathKind::Missing;
    bool readOnly = false;
    bool folderIsDir = false;
    // True only after a real trial creation; false also covers the cases where none was attempted.
    bool canCreate = false;
    // The serial number of a removable volume holding the folder; 0 for fixed volumes.
    std::uint64_t removableSerial = 0;
};

// The facts are held by a shared pointer and the arguments are captured by value, so a probe that
// outlasts the wait still writes to live memory. After a timeout the shared facts are not read at
// all, as the probe may still be filling them.
SFileFacts GatherFileFacts(const QString& full, bool testCreate)
{
    auto facts = std::make_shared<SFileFacts>();
    if (!RunBoundedProbe([facts, full, testCreate] {
            const QString folder = file::CFileName(full).GetDirectory();
            // Asked separately because GetPathKind reports a folder as NotAFile too, and Validate
            // has a message of its own for folders.
            facts->isDir = QFileInfo(full).isDir();
            facts->kind = GetPathKind(full);
            facts->readOnly = facts->kind == EPathKind::File && IsReadOnlyFile(full);
            facts->folderIsDir = QFileInfo(folder).isDir();
            // The conditions run from left to right, so the disk is written to only for a missing
            // file in an existing folder.
            facts->canCreate =
                testCreate && facts->kind == EPathKind::Missing && facts->folderIsDir && CanCreateFile(full);
            if (facts->folderIsDir && !facts->isDir && facts->kind != EPathKind::NotAFile)
            {
                const winx::CVolumeInfo volume(folder);
                if (volume.GetDriveType() == winx::CVolumeInfo::kDriveRemovable ||
                    volume.GetDriveType() == winx::CVolumeInfo::kDriveCdRom)
                    facts->removableSerial = volume.GetSerialNumber();
            }
        }))
        return {};
    SFileFacts answer = *facts;
    answer.answered = true;
    return answer;
}
} // namespace

QString CFileNameCtrl::ValidatePath(const QString& value, bool interactive)
{
    return Validate(value, interactive, nullptr);
}

// Returns an empty text for an acceptable path, otherwise a template whose placeholders the caller
// fills: %1 is the typed value, %2 and %3 the drive and directory. Checks on the text alone come
// first, so a malformed path never reaches the file system. The state is written only once the
// probe has answered; earlier returns leave its defaults.
QString CFileNameCtrl::Validate(const QString& value, bool interactive, SPathState* state)
{
    const QString trimmed = value.trimmed();
    if (trimmed.isEmpty())
        return m_allowEmpty ? QString() : Translate(kNotFound, __LINE__);
    const QString full = FullPath(trimmed);
    if (full.size() >= kLongestPath)
        return Translate(u"%1\nThis file path is too long.\nUse a shorter name.", __LINE__);
    if (HasRefusedCharacter(full))
        return Translate(u"%1\nThis file path is not allowed.\nDo not use * or ? in file or directory names.",
                         __LINE__);
    // A name that is all extension (".profile") is a file name here.
    if (trimmed.endsWith(u'/') || file::CFileName(full).GetName().isEmpty() || full == u"/")
        return Translate(u"%1\nThere is no filename.\nPlease enter a filename after the drive and directory.",
                         __LINE__);
    // Neither open nor save mode gets here with both flags clear, so of the constructor's modes
    // only an unknown one leads to a trial creation.
    const bool testCreate = !(m_flags & OFN_NOTESTFILECREATE) && !(m_flags & OFN_FILEMUSTEXIST);
    const SFileFacts facts = GatherFileFacts(full, testCreate);
    if (!facts.answered)
        return Translate(kNotFound, __LINE__);
    if (state)
    {
        state->kind = facts.kind;
        state->removableSerial = facts.removableSerial;
    }
    // Has to come before the switch, where a folder would count as NotAFile and get the "not
    // found" text.
    if (facts.isDir)
        return Translate(u"%1\nThis path already exists but it is a directory, not a file.\n"
                         u"Please enter a path that is not a directory.",
                         __LINE__);
    switch (facts.kind)
    {
    case EPathKind::File:
        if ((m_flags & OFN_NOREADONLYRETURN) && facts.readOnly)
            return Translate(u"%1\nThis file exists with read only attributes.\nPlease choose a writable file.",
                             __LINE__);
        return QString();
    case EPathKind::NotAFile:
        // A FIFO, socket or device is no file to open or to write.
        return Translate(kNotFound, __LINE__);
    case EPathKind::Missing:
        break;
    }
    if (m_flags & OFN_FILEMUSTEXIST)
        return Translate(kNotFound, __LINE__);
    bool canCreate = facts.canCreate;
    if (!facts.folderIsDir)
    {
        const QString folder = file::CFileName(full).GetDirectory();
        // Without a user to ask, a missing folder is a refusal; folders are created only in an
        // interactive check and after a Yes.
        if ((m_flags & OFN_PATHMUSTEXIST) || !interactive)
            return Translate(u"%2%3\nThe directory does not exist.", __LINE__);
        const QString question =
            Fill(Translate(u"%1\nThe directory does not exist.\nDo you want to create it ?", __LINE__), folder);
        if (AfxMessageBox(question, MB_YESNO) != IDYES)
            return Translate(kNotFound, __LINE__);
        try
        {
            file::CreateFolderPath(file::CFolderName(folder));
        }
        catch (...)
        {
            return Translate(u"%2%3\nFailed to create directory.", __LINE__);
        }
        // Looks at the disk again instead of relying on the call having returned without an
        // exception.
        if (!QFileInfo(folder).isDir())
            return Translate(u"%2%3\nFailed to create directory.", __LINE__);
        // The probe skipped the trial creation because the folder was missing, so it is made up
        // for here.
        canCreate = testCreate && CanCreateFile(full);
    }
    if (testCreate && !canCreate)
        return Translate(kNotFound, __LINE__);
    return QString();
}

// Runs one check of the current text. A silent check only notes that an overwrite question is due;
// the next interactive check asks it. Refusals are shown in interactive checks only.
bool CFileNameCtrl::CheckPath(bool interactive)
{
    const QString value = text();
    SPathState state;
    const QString message = Validate(value, interactive, &state);
    const bool validSoFar = message.isEmpty();
    // The placeholder is filled with nothing, so the status text does not carry the path.
    const QString status = TrimLineBreaks(Fill(message, QString()));
    const QString full = value.trimmed().isEmpty() ? QString() : FullPath(value.trimmed());

    // A new disk in a removable drive under the same path counts as a change.
    const std::uint64_t serial = validSoFar ? state.removableSerial : 0;
    if (serial != m_removableSerial)
    {
        // Clearing the remembered text makes the comparison below see a change even if the same
        // path is typed. A serial number that drops to 0, for a fixed volume or a refused path, is
        // stored without this.
        if (serial != 0)
            m_lastText.clear();
        m_removableSerial = serial;
    }

    const bool changed = value != m_lastText || status != m_lastMessage;
    // A refused path cancels any open overwrite question, so one check never shows both the
    // question and a refusal.
    if (!validSoFar)
        m_overwritePending = m_overwriteRefused = false;
    else if (changed && (m_flags & OFN_OVERWRITEPROMPT))
    {
        m_overwritePending = true;
        m_overwriteRefused = false;
    }

    if (interactive)
    {
        m_lastPromptedText = validSoFar ? QString() : value;
        if (m_overwritePending)
        {
            // Both marks are cleared first and set again on a No. The path then counts as invalid,
            // and the next interactive check repeats the question even for unchanged text. A name
            // that does not exist yet needs no question.
            m_overwritePending = m_overwriteRefused = false;
            if (state.kind == EPathKind::File)
            {
                const QString question = Fill(
                    Translate(u"%1\n\nThis file already exists. Are you sure you want to overwrite it?", __LINE__),
                    value);
                if (AfxMessageBox(question, MB_YESNO) != IDYES)
                    m_overwritePending = m_overwriteRefused = true;
            }
        }
        if (!validSoFar)
        {
            // Blank input has no full path, so the name parts are taken from the raw text instead.
            const file::CFileName name(full.isEmpty() ? value : full);
            ShowRefusal(Fill(message, value, name.GetDrive(), name.GetDirectory(), name.GetTitle(),
                             name.GetExtension()));
        }
    }
    const bool valid = validSoFar && !m_overwriteRefused;
    // Depends on a changed, non-blank text and a real kind, not on the path having passed the
    // check.
    if (changed && m_kind >= 0 && !full.isEmpty() && m_useDirectoryMap)
        file::GetDirectoryMap().SetFolderOfFile(m_kind, full);
    return FinishCheck(value, status, valid, changed);
}

void CFileNameCtrl::Browse()
{
    const QString path = text().trimmed().isEmpty() ? QString() : FullPath(text().trimmed());
    file::CFileName name(path);
    QString folder = name.GetDirectory();
    const QFileInfo info(path);
    // Looks for an existing start folder only when the flags demand existing paths; otherwise the
    // dialog gets the folder as typed.
    if (!info.exists() && (m_flags & (OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST)))
    {
        for (int i = 0; i < 20 && !QFileInfo(folder).isDir(); ++i)
        {
            // Ends the climb when no usable parent is left. A blank field, for example, gives an
            // empty folder, which is no directory and shorter than three characters, so the
            // standard folder is used at once.
            if (folder.size() < 3)
            {
                folder = file::GetStandardFolder(5).AsString();
                break;
            }
            folder = file::CFolderName(folder).GetParent().AsString();
        }
    }
    QFileDialog dialog(this, m_title, folder);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    const bool open = m_flags & OFN_FILEMUSTEXIST;
    dialog.setAcceptMode(open ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
    dialog.setFileMode(open ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    // Qt asks about overwriting by default, so the question is switched off unless the mode wants
    // it.
    if (!(m_flags & OFN_OVERWRITEPROMPT))
        dialog.setOption(QFileDialog::DontConfirmOverwrite);
    QStringList filters;
    for (const SFileFilter& filter : ParseFileFilters(m_filter))
        filters.push_back(filter.NameFilter());
    dialog.setOption(QFileDialog::HideNameFilterDetails);
    dialog.setNameFilters(filters);
    const QString extension = m_kind == -1 ? QString() : DefaultExtensionFromFilter();
    // ".xml" passes and is handed on as "xml"; the "." left over from an all-files pattern does
    // not, so such names get no suffix.
    if (extension.size() > 1)
        dialog.setDefaultSuffix(extension.mid(1));
    dialog.selectFile(name.GetName());
    // Cancelling leaves the field's text as it was. Both file modes used here select a single
    // file, so the first entry is the whole choice.
    if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
        SetTextFromBrowser(dialog.selectedFiles().front());
}

void DDX_FileNameControl(CDataExchange& dx, int id, CFileNameCtrl& control)
{
    // An exchange can run many times over a dialog's life, but the control is attached only once.
    if (control.IsAttached())
        return;
    if (dx.PrepareCtrl(id) != &control || !control.Attach())
        throw win::CNotSupportedException();
    control.RestartKick();
}

void DDX_FileName(CDataExchange& dx, int id, QString& path, bool interactive)
{
    // The cast gives null both for a missing control and for one of another type, so the exception
    // covers both.
    auto* control = dynamic_cast<CFileNameCtrl*>(dx.PrepareEditCtrl(id));
    if (!control)
        throw win::CInvalidArgException(QStringLiteral("Control %1 is no file-name control.").arg(id));
    if (!dx.m_bSaveAndValidate)
    {
        // A control that uses the directory map shows the map's file and ignores the value passed
        // in path.
        if (control->UsesDirectoryMap())
            control->SetDefaultFile();
        else
            control->SetTextFromCode(path);
        return;
    }
    // A disabled or read-only control is not checked, and path keeps the caller's value.
    if (!control->isEnabled() || control->isReadOnly())
        return;
    if (!control->CheckPath(interactive))
        dx.Fail();
    path = control->GetPath();
}
} // namespace mfcx
