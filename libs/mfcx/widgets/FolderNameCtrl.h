#pragma once
// An edit for a folder path with a "..." browse button inside a sunken border. The path is checked on
// every change: a valid one shows in the underlined font. The control tells its parent, by posted
// messages, when the value changed (wParam 1) and what it knows about the path (the status message:
// wParam 0 the reason it is wrong, 1 the path, 2 the volume, 3 the details provider's answer; the text
// travels by value as the message's QString payload). A burst of changes within 0.1 s gives one changed
// and one status message; the path is looked at again every 10 s and when volumes are mounted or
// removed. The volume and the details are gathered by a worker job.

#include "mfcx/widgets/ControlElements.h"
#include "mfcx/widgets/PathCheck.h"
#include "mfcx/widgets/XWnd.h"
#include "winx/MessageEvent.h"
#include "winx/Ticker.h"

#include <QFont>

namespace mfcx
{
class CDataExchange;

// The messages the browse button and the control use between themselves.
inline constexpr UINT kBrowseMessage = 0x8001;
inline constexpr int kBrowseButtonId = 102;

class CFolderNameCtrl : public CXEdit, public IPathCheckClient
{
public:
    // kind: the directory map's kind (negative: none). Messages 0: not posted.
    CFolderNameCtrl(bool createMissing, bool useDirectoryMap, PathDetailsProvider detailsProvider,
                    const QString& title, int kind, UINT statusMessage, UINT changedMessage,
                    QWidget* parent = nullptr);
    ~CFolderNameCtrl() override;

    // Builds the border and the button around the edit in its parent and makes the first check.
    bool Attach();
    bool IsAttached() const { return m_attached; }

    // Checks the current text; interactive checks show the reason and may offer to create the folder.
    bool CheckPath(bool interactive);
    // The reason the text is no folder path ("%1" stands for the path); empty when it is one.
    QString ValidatePath(const QString& text, bool interactive);
    void SetDefaultFolder();
    // The text with a trailing "/", as every reading of the value gives it.
    QString GetFolderText() const;
    // Sets the text from code: no changed message follows.
    void SetFolderText(const QString& text);
    bool IsValid() const { return m_valid; }
    bool UsesDirectoryMap() const { return m_useDirectoryMap; }
    // A new notice and job 0.1 s from now.
    void RestartKick();
    const QString& GetLastMessage() const { return m_lastMessage; }
    // Null before Attach.
    CButtonElement* GetBrowseButton() const { return m_button; }
    CBorderWnd* GetBorder() const { return m_border; }

    void OnTik(winx::TickerNumber<0>);
    void OnTik(winx::TickerNumber<1>);
    void OnTik(winx::TickerNumber<2>);

    // The job whose results are still wanted (tests).
    const std::shared_ptr<SPathCheckJob>& GetCurrentJob() const { return m_job; }

    void OnVolumeText(const std::shared_ptr<SPathCheckJob>& job) override;
    void OnDetailsText(const std::shared_ptr<SPathCheckJob>& job) override;
    void OnJobFinished(const std::shared_ptr<SPathCheckJob>& job) override;

protected:
    bool event(QEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void Browse();
    void PlaceElements();
    void PostStatus(winx::WPARAM kind, const QString& text);
    void CancelJob();
    void UpdateButton();

    winx::CTicker<0, CFolderNameCtrl> m_kick;
    winx::CTicker<1, CFolderNameCtrl> m_recheck;
    winx::CTicker<2, CFolderNameCtrl> m_mounts;
    // Children of the dialog, so the dialog may delete them first.
    QPointer<CBorderWnd> m_border;
    QPointer<CButtonElement> m_button;
    QString m_title;
    UINT m_changedMessage;
    UINT m_statusMessage;
    QFont m_plainFont;
    QFont m_underlinedFont;
    QString m_lastText;
    SFolderStamp m_stamp;
    QString m_lastPromptedText;
    bool m_valid = false;
    int m_nesting = 0;
    int m_kind;
    QString m_lastMessage;
    bool m_changePending = false;
    bool m_createMissing;
    bool m_useDirectoryMap;
    bool m_attached = false;
    std::uint64_t m_mountsFingerprint = 0;
    PathDetailsProvider m_detailsProvider;
    std::shared_ptr<SPathCheckJob> m_job;
};

// Attaches the control to the dialog item on the first exchange; the item must be the control.
void DDX_FolderNameControl(CDataExchange& dx, int id, CFolderNameCtrl& control);
// Loads the folder (or, with the directory map, the remembered one) or saves it after an interactive
// check; an invalid path fails the exchange. A disabled or read-only control is not saved.
void DDX_FolderName(CDataExchange& dx, int id, QString& folder, bool interactive);
} // namespace mfcx
