#pragma once
// The multi-part value edit as a widget: the edit logic of mfcx/MultiWordEditCore.h over a plain-text
// edit without wrapping or scroll bars. Keys, paste and copy go to the logic; Enter and Escape pass on
// to the dialog; the change and validity messages are posted to the target (or the parent).

#include "mfcx/MultiWordEditCore.h"

#include <QPlainTextEdit>
#include <QPointer>

#include <memory>

namespace mfcx
{
class CMultiWordEdit : public QPlainTextEdit, public CMultiWordEditCore
{
public:
    explicit CMultiWordEdit(QWidget* parent = nullptr);
    ~CMultiWordEdit() override;

    // Messages equal to 0 are never posted; a null target means the parent at the time of posting.
    void SetNotifyMessages(UINT changeMessage, UINT validityMessage, QObject* target);
    void SetReadOnly(bool readOnly);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    class CSurface;
    friend class CSurface;

    void Copy();
    void Paste();

    std::unique_ptr<CSurface> m_surfaceImpl;
    QPointer<QObject> m_target;
};
} // namespace mfcx
