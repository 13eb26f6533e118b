#pragma once
// The desktop's window border and the fonts of captions, menus, the status bar and message boxes.

#include <QFont>

namespace winx
{
struct SNonClientMetrics
{
    int borderWidth = 0; // pixels
    QFont captionFont;
    QFont smallCaptionFont;
    QFont menuFont;
    QFont statusFont;
    QFont messageFont;
};

// Fills the record from the platform's fonts and the application's style; returns it.
SNonClientMetrics* GetNonClientMetrics(SNonClientMetrics& metrics);
} // namespace winx
