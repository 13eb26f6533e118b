#pragma once
// The icon a window holds: one icon set shared with every other holder of the same resource, the
// dimming mode it was asked for, and one reference to a handle of one size. Windows ask GetHIcon each
// time they set or draw the icon, so it follows the display palette. Icon resources are loaded once per
// id through a process-wide cache of weak references. User-interface thread only.

#include "mfcx/Icon2.h"

#include <QSize>

#include <memory>

class QWidget;

namespace mfcx
{
class CImageList;

class CSizedIcon
{
public:
    CSizedIcon();
    // Loads the icon resource unless id is 0.
    CSizedIcon(int resourceId, int mode, QSize size);
    // The source's set at another size and mode; empty when the source is empty or no handle is made.
    CSizedIcon(const CSizedIcon& source, int mode, QSize size);
    CSizedIcon(const CSizedIcon& other);
    ~CSizedIcon();
    CSizedIcon& operator=(const CSizedIcon& other);

    // The icon group of the resource id (CResourceRegistry's image of that id), through the cache. Id 0
    // empties the holder; an id that does not load leaves it as it was.
    void LoadResource(int resourceId, int mode, QSize size);
    // Takes a handle of that size and mode from the set; empties the holder when none is made.
    void SetIconSet(std::shared_ptr<CIcon2> iconSet, int mode, QSize size);
    // A new set of its own from one entry of the list, at the list's image size; unchanged on failure.
    void SetFromImageList(const CImageList& list, int index, bool alpha, int mode);

    // The handle for now (replaced when the palette's dimming changed); null when empty.
    HICON GetHIcon();
    bool IsEmpty() const { return m_hicon == nullptr; }
    const std::shared_ptr<CIcon2>& GetIconSet() const { return m_iconSet; }
    int GetMode() const { return m_mode; }

    // Gives the handle back and drops the set.
    void Release();
    // Releases every live holder (shutdown, before CIcon2::ReleaseAllImages).
    static void ReleaseAll();

    // The cached set of a resource id, loaded when no live one is cached; null when it does not load.
    static std::shared_ptr<CIcon2> LoadIconSet(int resourceId);

private:
    std::shared_ptr<CIcon2> m_iconSet;
    HICON m_hicon = nullptr;
    int m_mode = 0;
};

// Gives the window an icon of the small and the big holder's handles of now; the window's icon stays
// as it was when both are empty.
void ApplyWindowIcon(QWidget* window, CSizedIcon& small, CSizedIcon& big);
} // namespace mfcx
