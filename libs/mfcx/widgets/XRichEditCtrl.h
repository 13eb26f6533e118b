#pragma once
// The text pane of logs and details: plain Unicode text that can be replaced or appended to while a
// reader following the end keeps following it, Ctrl+click on a web or mail address handed to the
// owner, a Copy/Cut/Paste/Select All menu, the size the content asks for, and a system-colour
// background that follows the display palette.

#include "pmx/DisplayPalette.h"

#include <QRect>
#include <QTextEdit>

#include <functional>

class QMenu;

namespace mfcx
{
class CXRichEditCtrl : public QTextEdit,
                       public pmx::CInterestObserver<pmx::CInterestSubject_DisplayPaletteInterface>
{
public:
    using LinkCallback = std::function<void(const QString& link)>;

    explicit CXRichEditCtrl(LinkCallback onLink = {}, QWidget* parent = nullptr);
    ~CXRichEditCtrl() override;

    // Replaces the whole content; the caret goes to the end.
    void SetText(const QString& text);
    // Adds the text and a line break at the end (nothing for an empty text).
    void AppendText(const QString& text);
    // The system colour (COLOR_ index) behind the text; -1 for the style's.
    void SetBackgroundSysColor(int index);
    // The size the content last asked for.
    QRect GetRequestedRect() const { return m_requested; }
    // The link at a point of the viewport, empty when none.
    QString LinkAt(QPoint viewportPoint) const;
    // The context menu with its items greyed for the current state; the caller owns it.
    QMenu* CreateEditMenu();
    void Paste();

    void OnInterestChanged(void* hint) override;

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void ApplyBackground();

    QRect m_requested;
    LinkCallback m_onLink;
    int m_backgroundIndex = -1;
};
} // namespace mfcx
