#pragma once
// Saves a top-level window's placement in the settings (entry "Position" of the object's section) and
// restores it, refusing rectangles off every screen.

#include "mfcx/WndPlacement.h"

#include <QString>

class QWidget;

namespace mfcx
{
class CWndPlace
{
public:
    explicit CWndPlace(QString section) : m_section(std::move(section)) {}

    // False when the widget is no top-level window.
    bool Save(const QWidget* window) const;
    // The show command to show the window with: SW_SHOWMAXIMIZED when it was saved maximised, else
    // SW_SHOWNORMAL (a minimised window comes back normal). The geometry is set only from a usable entry.
    unsigned Restore(QWidget* window) const;

    // The same on a given record (the entry already selected).
    static bool Save(const QWidget* window, pmx::CProfileString& record);
    static unsigned Restore(QWidget* window, pmx::CProfileString& record);

    // The window's placement now (frame rectangles).
    static SWindowPlacement GetPlacement(const QWidget* window);

private:
    QString m_section;
};
} // namespace mfcx
