#pragma once
// A child window that shows one icon centred on the background its parent gives static controls, the
// icon following the display palette. Transparent to the mouse.

#include "mfcx/widgets/SizedIcon.h"
#include "pmx/DisplayPalette.h"

#include <QWidget>

namespace mfcx
{
class CIconWnd : public QWidget, public pmx::CInterestObserver<pmx::CInterestSubject_DisplayPaletteInterface>
{
public:
    static constexpr UINT DI_MASK = 1;
    static constexpr UINT DI_NORMAL = 3;

    explicit CIconWnd(QWidget* parent = nullptr);
    ~CIconWnd() override;

    // Places the window at rectangle in parent, showing the source's icon at the rectangle's size.
    bool Create(const CSizedIcon& source, const QRect& rectangle, QWidget* parent);
    // The source's set at size, dimming mode 2. Repaints only when the handle or the flags changed.
    void SetIcon(const CSizedIcon& source, QSize size, UINT drawFlags = DI_NORMAL);
    void SetIconResource(int resourceId, QSize size, UINT drawFlags = DI_NORMAL);

    CSizedIcon& Icon() { return m_icon; }
    QSize IconSize() const { return {m_iconWidth, m_iconHeight}; }
    UINT DrawFlags() const { return m_drawFlags; }

    // Repaints, taking the holder's refreshed icon.
    void OnInterestChanged(void* hint) override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    CSizedIcon m_icon;
    int m_iconWidth = 0;
    int m_iconHeight = 0;
    UINT m_drawFlags = DI_NORMAL;
};
} // namespace mfcx
