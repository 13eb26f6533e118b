/*
 * Checks the folder path typed into an edit, offers to create a missing folder, and moves the path
 * between the control and a caller's string. DDX_FolderNameControl attaches the control once;
 * DDX_FolderName then loads the text, or saves it after CheckPath. CheckPath gets its verdict from
 * Validate, which asks the file system through a bounded probe, and compares the outcome with the
 * last text, message and folder stamp to see whether anything changed. An empty message means a
 * valid folder.
 */
#include "mfcx/widgets/FolderNameCtrl.h"

#include "env/ContextScope.h"
#include "file/DirectoryMap.h"
#include "file/FolderName.h"
#include "file/StandardFolder.h"
#include "mfcx/CommandIds.h"
#include "mfcx/widgets/DataExchange.h"
#include "mfcx/widgets/Interaction.h"
#include "win/FrameworkException.h"

#include <QFileDialog>
#include <QFileInfo>

namespace mfcx
{
using namespace pathname;

namespace
{
QString Translate(const char16_t* text, int line)
{
    return QString::fromUtf16(env::TranslateText(text, "FolderNameCtrl", line));
}

// Compared with the full path, not the typed text, and exclusive: 249 characters pass, 250 are
// refused.
constexpr qsizetype kLongestPath = 250;
} // namespace

CFolderNameCtrl::CFolderNameCtrl(bool createMissing, bool useDirectoryMap, PathDetailsProvider detailsProvider,
                                 const QString& title, int kind, UINT statusMessage, UINT changedMessage,
                                 QWidget* parent)
    : CPathNameCtrl(useDirectoryMap, std::move(detailsProvider), title, kind, statusMessage, changedMessage, parent),
      m_createMissing(createMissing)
{
}

CFolderNameCtrl::~CFolderNameCtrl() = default;

QString CFolderNameCtrl::GetFolderText() const
{
    return WithSeparator(text());
}

QString CFolderNameCtrl::JobPath() const
{
    // Works from the last recorded text, not from what the edit holds now.
    return FullPath(m_lastText);
}

void CFolderNameCtrl::FillEmptyText()
{
    if (text().isEmpty())
        SetDefaultFolder();
}

void CFolderNameCtrl::SetDefaultFolder()
{
    // A kind below zero is not looked up in the directory map and gets a standard folder instead.
    // m_useDirectoryMap plays no part here.
    const file::CFolderName folder = m_kind >= 0 ? file::GetDirectoryMap().GetFolder(m_kind)
                                                 : file::GetStandardFolder(5);
    SetFolderText(folder.AsString());
}

namespace
{
// What a check needs to know of a folder path; not answered when the file system did not answer in time.
struct SFolderFacts
{
    bool answered = false;
    bool exists = false;
    bool isDir = false;
    SFolderStamp stamp;
};

SFolderFacts GatherFolderFacts(const QString& full, bool wantStamp)
{
    // Shared with the lambda, because a probe that overruns its limit may still be writing after
    // this function has returned. The facts are copied only when the probe is done, and a timeout
    // leaves answered false.
    auto facts = std::make_shared<SFolderFacts>();
    if (!RunBoundedProbe([facts, full, wantStamp] {
            const QFileInfo info(full);
            facts->exists = info.exists();
            facts->isDir = info.isDir();
            if (wantStamp && facts->isDir)
                facts->stamp = TakeFolderStamp(full);
        }))
        return {};
    SFolderFacts answer = *facts;
    answer.answered = true;
    return answer;
}
} // namespace

QString CFolderNameCtrl::ValidatePath(const QString& value, bool interactive)
{
    return Validate(value, interactive, nullptr);
}

// Tests run from cheap to costly: the text alone first, then the disk, and last the question to
// the user. A returned message still has its %1, which the caller fills. Passing stamp also makes
// the probe take the folder's stamp.
QString CFolderNameCtrl::Validate(const QString& value, bool interactive, SFolderStamp* stamp)
{
    const QString trimmed = value.trimmed();
    if (trimmed.isEmpty())
        return Translate(u"No directory has been specified\nA directory path is required.", __LINE__);
    const QString full = FullPath(trimmed);
    if (full.size() >= kLongestPath)
        return Translate(u"%1\nThis directory path is too long.\nUse a shorter name.", __LINE__);
    if (HasRefusedCharacter(full))
        return Translate(u"%1\nThis directory path is not allowed.\nDo not use * or ? in directory names.",
                         __LINE__);
    const SFolderFacts facts = GatherFolderFacts(full, stamp != nullptr);
    // Has to come before the tests of exists: without an answer the facts look like a missing
    // folder, and the user could be offered to create one that is already there.
    if (!facts.answered)
        return Translate(u"%1\nDirectory not found.\nPlease verify that the path is correct.", __LINE__);
    if (facts.exists && !facts.isDir)
        return Translate(u"%1\nThis path is a file, not a directory.\nPlease verify that the path is correct.",
                         __LINE__);
    if (facts.isDir)
    {
        if (stamp)
            *stamp = facts.stamp;
        return QString();
    }
    if (!m_createMissing || !interactive)
        return Translate(u"%1\nThe directory does not exist.", __LINE__);
    const QString question =
        Fill(Translate(u"%1\nThe directory does not exist.\nDo you want to create it ?", __LINE__), full);
    if (AfxMessageBox(question, MB_YESNO) != IDYES)
        return Translate(u"%1\nDirectory not found.\nPlease verify that the path is correct.", __LINE__);
    try
    {
        file::CreateFolderPath(file::CFolderName(full));
    }
    catch (...)
    {
        return Translate(u"%1\nFailed to create directory.", __LINE__);
    }
    if (!QFileInfo(full).isDir())
        return Translate(u"%1\nFailed to create directory.", __LINE__);
    // The probe ran before the folder existed, so its stamp is empty and a new one is taken.
    if (stamp)
        *stamp = TakeFolderStamp(full);
    RestartKick();
    return QString();
}

bool CFolderNameCtrl::CheckPath(bool interactive)
{
    const QString value = GetFolderText();
    SFolderStamp stamp;
    const QString message = Validate(value, interactive, &stamp);
    const bool valid = message.isEmpty();
    const QString status = TrimLineBreaks(Fill(message, QString()));

    if (!valid)
        m_stamp = SFolderStamp();
    else if (StampsDiffer(stamp, m_stamp))
    {
        // A folder whose entries changed counts as a new value.
        m_stamp = stamp;
        // A valid value is never empty, so clearing the last text makes the comparison below come
        // out as changed even though the path is the same.
        m_lastText.clear();
    }
    const bool changed = value != m_lastText || status != m_lastMessage;
    if (interactive)
    {
        if (!valid)
        {
            m_lastPromptedText = value;
            QString shown = value;
            // The root keeps its only slash; "/data/" is shown as "/data".
            if (shown.size() > 1 && shown.endsWith(u'/'))
                shown.chop(1);
            ShowRefusal(Fill(message, shown));
        }
        else
            m_lastPromptedText.clear();
    }
    if (changed && valid && m_kind >= 0 && m_useDirectoryMap)
        file::GetDirectoryMap().SetFolder(m_kind, FullPath(value));
    return FinishCheck(value, status, valid, changed);
}

void CFolderNameCtrl::Browse()
{
    QString start = text();
    if (start.isEmpty() && m_kind >= 0)
        start = file::GetDirectoryMap().GetFolder(m_kind).AsString();
    if (!start.isEmpty())
    {
        file::CFolderName folder(FullPath(start));
        // Climbs to the nearest folder that exists. The length test ends the climb at very short
        // paths, and the comparison with the parent ends it where a path is its own parent, which
        // would otherwise loop forever.
        while (folder.AsString().size() >= 3 && !folder.Exists())
        {
            const file::CFolderName parent = folder.GetParent();
            if (parent == folder)
                break;
            folder = parent;
        }
        start = folder.AsString().size() >= 3 && folder.Exists() ? folder.AsString() : QString();
    }
    if (start.isEmpty())
        start = file::GetStandardFolder(5).AsString();
    const QString title = m_title.isEmpty() ? Translate(u"Select directory", __LINE__) : m_title;
    const QString chosen = QFileDialog::getExistingDirectory(
        nullptr, title, start, QFileDialog::ShowDirsOnly | QFileDialog::DontUseNativeDialog);
    // Cancelling the dialog gives an empty string and leaves the text as it was.
    if (!chosen.isEmpty())
        SetTextFromBrowser(WithSeparator(chosen));
}

void DDX_FolderNameControl(CDataExchange& dx, int id, CFolderNameCtrl& control)
{
    // An exchange may run many times over the same control, but attaching is done once.
    if (control.IsAttached())
        return;
    if (dx.PrepareCtrl(id) != &control || !control.Attach())
        throw win::CNotSupportedException();
    control.RestartKick();
}

void DDX_FolderName(CDataExchange& dx, int id, QString& folder, bool interactive)
{
    auto* control = dynamic_cast<CFolderNameCtrl*>(dx.PrepareEditCtrl(id));
    if (!control)
        throw win::CInvalidArgException(QStringLiteral("Control %1 is no folder-name control.").arg(id));
    if (!dx.m_bSaveAndValidate)
    {
        // The remembered folder wins here and the caller's string is ignored.
        if (control->UsesDirectoryMap())
            control->SetDefaultFolder();
        else
            control->SetFolderText(folder);
        return;
    }
    if (!control->isEnabled() || control->isReadOnly())
        return;
    if (!control->CheckPath(interactive))
        dx.Fail();
    // The caller gets the full path, which may differ from the text in the edit.
    folder = file::CFolderName(FullPath(control->GetFolderText())).AsString();
}
} // namespace mfcx
