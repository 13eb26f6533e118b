#pragma once
// Shared fonts: a CXFont handle takes its font from a process-wide cache keyed by the whole
// description, so windows asking for the same font share one QFont, counted by reference and freed
// with its last holder. A holder must not change the font it gets. User-interface thread only.

#include "win/LogFont.h"

#include <QFont>

#include <cstddef>

namespace mfcx
{
class CXFont
{
public:
    class CInternal;

    CXFont() = default;
    ~CXFont() { Release(); }
    CXFont(const CXFont&) = delete;
    CXFont& operator=(const CXFont&) = delete;

    // Takes the shared font of the description. False, keeping the old font, when the handle already
    // holds one (Release first).
    bool CreateFontIndirect(const LOGFONTW& logFont);
    // Lets go of the font; false when none was held.
    bool Release();

    // The held font, or null.
    const QFont* GetFont() const;
    // Tells shared fonts apart: equal for handles of one cached font, 0 when none is held.
    quintptr GetSafeHandle() const { return reinterpret_cast<quintptr>(m_internal); }

    // Fonts in the cache (each held by at least one handle).
    static std::size_t GetCacheSize();

private:
    CInternal* m_internal = nullptr;
};
} // namespace mfcx
