#pragma once
// The holder count of the one font with which every symbol of the presentation library measures and
// draws its texts. Each symbol carries a reference; the font is let go when the last symbol goes and
// made again on the next request. The font itself lives with the drawing code (s57/draw), which
// installs how it is let go; this side only counts, so the chart data needs no GUI library.

#include <mutex>

namespace s57
{
class CSharedTextFontRef
{
public:
    CSharedTextFontRef();
    // A copy is one more holder; nothing is copied.
    CSharedTextFontRef(const CSharedTextFontRef&);
    CSharedTextFontRef& operator=(const CSharedTextFontRef&) { return *this; }
    // The last holder lets the font go.
    ~CSharedTextFontRef();

    static int GetHolderCount();

    // Guards the count and the font; symbols are made and drawn on more than one thread.
    static std::mutex& GetMutex();
    // Called, with the mutex held, when the count falls to zero. Installed by the font's keeper.
    static void SetReleaseHook(void (*release)());
};
} // namespace s57
