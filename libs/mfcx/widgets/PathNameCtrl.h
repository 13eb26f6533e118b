#pragma once
// What the folder-name and file-name controls share: an edit with a "..." browse button inside a sunken
// border, the underlined font for a valid path, and the check cycle. The control tells its parent, by
// posted messages, when the value changed (wParam 1) and what it knows about the path (the status
// message: wParam 0 the reason it is wrong, 1 the path, 2 the volume, 3 the details provider's answer;
// the text travels by value as the message's QString payload). A burst of changes within 0.1 s gives
// one changed and one status message; the path is looked at again every 10 s (every second while the
// control is hidden) and when volumes are mounted or removed. The volume and the details are gathered
// by a worker job.

#include "mfcx/widgets/ControlElements.h"
#include "mfcx/widgets/PathCheck.h"
#include "mfcx/widgets/XWnd.h"
#include "winx/MessageEvent.h"
#include "winx/Ticker.h"

#include <QFont>
#include <QPointer>

namespace mfcx
{
// The browse button's message to the control, and its id.
inline constexpr UINT kBrowseMessage = 0x8001;
inline constexpr int kBrowseButtonId = 102;

class CPathNameCtrl : public CXEdit, public IPathCheckClient
{
public:
    ~CPathNameCtrl() override;

    // Builds the border and the button around the edit in its parent and makes the first check.
    bool Attach();
    bool IsAttached() const { return m_attached; }
    // Checks the current text; interactive checks show the reason and may ask questions.
    virtual bool CheckPath(bool interactive) = 0;
    bool IsValid() const { return m_valid; }
    bool UsesDirectoryMap() const { return m_useDirectoryMap; }
    // The last check's reason without its path line; empty when valid.
    const QString& GetLastMessage() const { return m_lastMessage; }
    // A new notice and job 0.1 s from now.
    void RestartKick();
    // Sets the text from code: no changed message follows.
    void SetTextFromCode(const QString& text);

    // Null before Attach.
    CButtonElement* GetBrowseButton() const { return m_button; }
    CBorderWnd* GetBorder() const { return m_border; }
    // The job whose results are still wanted.
    const std::shared_ptr<SPathCheckJob>& GetCurrentJob() const { return m_job; }

    void OnTik(winx::TickerNumber<0>);
    void OnTik(winx::TickerNumber<1>);
    void OnTik(winx::TickerNumber<2>);
    void OnVolumeText(const std::shared_ptr<SPathCheckJob>& job) override;
    void OnDetailsText(const std::shared_ptr<SPathCheckJob>& job) override;
    void OnJobFinished(const std::shared_ptr<SPathCheckJob>& job) override;

protected:
    CPathNameCtrl(bool useDirectoryMap, PathDetailsProvider detailsProvider, const QString& title, int kind,
                  UINT statusMessage, UINT changedMessage, QWidget* parent);

    // The value as checks read it.
    virtual QString CurrentText() const = 0;
    // Attach's step for an empty field.
    virtual void FillEmptyText() = 0;
    virtual void Browse() = 0;
    // The job's path, and whether the details provider wants a folder (else a file).
    virtual QString JobPath() const = 0;
    virtual bool JobWantsFolder() const = 0;

    // Sets the text as the user's choice in the browser.
    void SetTextFromBrowser(const QString& text);
    // The end of every check: stores text and status, switches the font, notices a change.
    bool FinishCheck(const QString& text, const QString& status, bool valid, bool changed);
    // Shows an interactive check's refusal and gives the field the focus with its text selected.
    void ShowRefusal(const QString& text);

    bool event(QEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void changeEvent(QEvent* event) override;

    winx::CTicker<0, CPathNameCtrl> m_kick;
    winx::CTicker<1, CPathNameCtrl> m_recheck;
    winx::CTicker<2, CPathNameCtrl> m_mounts;
    // Children of the dialog, so the dialog may delete them first.
    QPointer<CBorderWnd> m_border;
    QPointer<CButtonElement> m_button;
    QString m_title;
    UINT m_changedMessage;
    UINT m_statusMessage;
    QFont m_plainFont;
    QFont m_underlinedFont;
    QString m_lastText;
    QString m_lastPromptedText;
    bool m_valid = false;
    int m_nesting = 0;
    int m_kind;
    QString m_lastMessage;
    bool m_changePending = false;
    bool m_useDirectoryMap;
    bool m_attached = false;
    std::uint64_t m_mountsFingerprint = 0;
    PathDetailsProvider m_detailsProvider;
    std::shared_ptr<SPathCheckJob> m_job;

private:
    void PlaceElements();
    void PostStatus(winx::WPARAM kind, const QString& text);
    void CancelJob();
    void UpdateButton();
};

// Pieces of the checks both controls make.
namespace pathname
{
QString TrimLineBreaks(QString text);
QString WithSeparator(QString path);
// The absolute form of a typed path; "~" is the home folder.
QString FullPath(const QString& text);
// Fills %1 (and %2 to %5 when given) of a message.
QString Fill(const QString& message, const QString& s1, const QString& s2 = {}, const QString& s3 = {},
             const QString& s4 = {}, const QString& s5 = {});
// "?", "*", line feed, tab or carriage return: refused in any path.
bool HasRefusedCharacter(const QString& path);
} // namespace pathname
} // namespace mfcx
