#pragma once
// A push button whose icon follows the display palette. With an icon it shows the icon alone: its text
// stays its tooltip, accessible name and mnemonic.

#include "mfcx/widgets/SizedIcon.h"
#include "pmx/DisplayPalette.h"

#include <QPushButton>

namespace mfcx
{
class CXButton : public QPushButton,
                 public pmx::CInterestObserver<pmx::CInterestSubject_DisplayPaletteInterface>
{
public:
    // Subscribes to the display palette from creation to destruction.
    explicit CXButton(QWidget* parent = nullptr);
    ~CXButton() override;

    // The icon group of the resource id at that size, dimmed when icon dimming is on.
    void SetIconResource(int resourceId, QSize size);
    CSizedIcon& Icon() { return m_icon; }

    // Sets the holder's current icon again.
    void OnInterestChanged(void* hint) override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void ApplyIcon();

    CSizedIcon m_icon;
};
} // namespace mfcx
