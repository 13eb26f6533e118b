#pragma once
// The main frame's status bar: panes with icons, panes sized to their text, a found-count pane, grey
// panes, and a progress bar in the first pane while long operations run (nested runs share one bar).
// Progress reporters post progress requests to the main window, which hands them to the bar; a request
// carries copies of its texts, so a reporter need keep nothing alive after posting.

#include "mfcx/widgets/Message.h"
#include "mfcx/widgets/SizedIcon.h"
#include "win/Types.h"

#include <QFont>
#include <QFrame>
#include <QStatusBar>
#include <QString>

#include <map>
#include <vector>

class QProgressBar;

namespace mfcx
{
// One pane: a text, an optional 16 x 16 icon before it, grey text when owner-drawn.
class CStatusPane : public QFrame
{
public:
    CStatusPane(UINT id, QWidget* parent);

    UINT GetId() const { return m_id; }
    const QString& GetText() const { return m_text; }
    void SetText(const QString& text);
    void SetIcon(const CSizedIcon& icon);
    bool HasIcon() const { return !m_icon.IsEmpty(); }
    void SetOwnerDrawn(bool ownerDrawn);
    // The width given to the text (the icon's 20 pixels included); -1 stretches the pane.
    void SetTextWidth(int width);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    UINT m_id;
    QString m_text;
    CSizedIcon m_icon;
    bool m_ownerDrawn = false;
    int m_textWidth = -1;
};

// Progress requests: the private message WM_PROGRESSREQUEST with the request kind as wParam. A position
// request carries the position as lParam; a begin request carries an SProgressBegin and a text request
// a QString in the payload, by value.
inline constexpr UINT WM_PROGRESSREQUEST = 0x8066;
enum EProgressRequest : WPARAM
{
    eProgressBegin = 0,
    eProgressPosition = 1,
    eProgressText = 2,
    eProgressEnd = 3
};
struct SProgressBegin
{
    QString text;
    int lower = 0;
    int upper = 100;
    int step = 10;
};

// Posting from any thread: the request is queued for the target's thread.
void PostProgressBegin(QObject* target, const QString& text, int lower, int upper, int step);
void PostProgressPosition(QObject* target, int position);
void PostProgressText(QObject* target, const QString& text);
void PostProgressEnd(QObject* target);

class CXStatusBar : public QStatusBar
{
public:
    static constexpr int kMaxProgressWidth = 100;

    explicit CXStatusBar(QWidget* parent = nullptr);
    ~CXStatusBar() override;

    // One pane per id in order; the first stretches. Replaces earlier panes.
    void SetIndicators(const std::vector<UINT>& ids);
    int CommandToIndex(UINT id) const;
    CStatusPane* GetPane(int index) const;
    int GetPaneCount() const { return int(m_panes.size()); }
    QString GetPaneText(int index) const;
    void SetPaneText(int index, const QString& text);
    // The pane's rectangle in the bar.
    QRect GetItemRect(int index) const;

    void SetPaneIcon(UINT paneId, int iconResourceId);
    void SetCountPane(UINT paneId, int iconResourceId);
    void FitPaneToText(UINT paneId, const QString& text);
    void SetPaneOwnerDrawn(UINT paneId, bool ownerDrawn);
    void SetFoundCount(int index, int count);

    bool BeginProgress(const QString& text, int lower, int upper, int step);
    void SetProgressPos(int position);
    void SetProgressText(const QString& text);
    void EndProgress();
    // The request's action; true when the message was a progress request.
    bool HandleProgress(const CMessageEvent& request);

    QProgressBar* GetProgressCtrl() const { return m_progress; }
    int GetProgressDepth() const { return m_progressDepth; }

protected:
    bool event(QEvent* event) override;

private:
    CStatusPane* FindPane(UINT id) const;
    int TextWidth(const QString& text) const;

    std::vector<CStatusPane*> m_panes;
    QProgressBar* m_progress = nullptr;
    int m_progressDepth = 0;
    QString m_savedText;
    UINT m_countPaneId = 0;
    int m_lastFoundIndex = 0;
    int m_lastFoundCount = 0;
    std::map<UINT, CSizedIcon> m_paneIcons;
    // The text each pane was last fitted to and its width in m_fittedFont: the panes are fitted several
    // times a second to texts that seldom change, and measuring a text shapes it.
    struct SFitted
    {
        QString text;
        int width = -1;
    };
    std::map<UINT, SFitted> m_fitted;
    QFont m_fittedFont;
};
} // namespace mfcx
