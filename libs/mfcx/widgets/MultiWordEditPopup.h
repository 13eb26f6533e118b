#pragma once
// The choice list a multi-part edit drops down for a part with choices: texts with integer keys, sized
// to its entries, in the menu font, shown below the control (above it near the bottom of the screen,
// shifted left at the right edge). Enter or a click posts the chosen key to the owner in the owner's
// message; Escape, Tab or losing activation only close it. Focus goes back to the owner, which keeps
// its current part.

#include "mfcx/widgets/XFont.h"
#include "win/Types.h"

#include <QListWidget>
#include <QPointer>
#include <QStringList>

#include <utility>
#include <vector>

namespace mfcx
{
class CMultiWordEdit;

class CMultiWordEditPopup : public QListWidget
{
public:
    static constexpr int kMaxRows = 12;

    CMultiWordEditPopup();
    ~CMultiWordEditPopup() override;

    // Stores the owner and the message (0: nothing is posted) and makes the list a hidden pop-up of
    // the owner's window. False without an owner.
    bool SetNotify(CMultiWordEdit* owner, UINT message);
    // Keys firstKey, firstKey + 1 ... in order.
    void SetItems(const QStringList& texts, int firstKey);
    void SetItems(const std::vector<std::pair<QString, int>>& items);
    // Selects the first entry with the key; nothing when there is none.
    void SelectKey(int key);
    // The text of the first entry with the key; empty when there is none.
    QString GetKeyText(int key) const;
    // 0 hides; anything else takes the menu font, fits, places and shows the list. Whether it was
    // visible before.
    bool Show(int showCommand);
    void FitToItems();
    // Posts the selected entry's key (when there are an owner and a message), hides the list and gives
    // the owner the focus.
    void CommitChoice();

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void Close();

    QPointer<CMultiWordEdit> m_owner;
    UINT m_message = 0;
    std::vector<int> m_keys;
    CXFont m_font;
};
} // namespace mfcx
