/*
 * Keeps one QFont per distinct font description and hands it out to CXFont handles. A handle looks
 * its description up in a process-wide map and either joins the entry found there or adds a new
 * one; releasing it drops one reference, and the last release removes the entry and frees the
 * font. The count has no lock, so handles must stay on one thread.
 */
#include "mfcx/widgets/XFont.h"

#include "mfcx/widgets/LogFont.h"

#include <cstdint>
#include <unordered_map>
#include <utility>

namespace mfcx
{
// One cache entry. It keeps its own copy of the key so that Release can find it in the map, and
// starts with one reference, that of the handle creating it.
class CXFont::CInternal
{
public:
    CInternal(const LOGFONTW& key) : m_key(key), m_font(MakeQFont(key)) {}

    LOGFONTW m_key;
    QFont m_font;
    int m_refs = 1;
};

namespace
{
// The key mixes the fields that usually differ; lfWidth and the face take part only in equality.
struct SLogFontHash
{
    std::size_t operator()(const LOGFONTW& lf) const noexcept
    {
        // Unsigned arithmetic lets negative heights and large sums wrap harmlessly. With height
        // -13, weight 400 and the other mixed fields 0, inner is 400 and the result 64 * 400 - 13
        // = 25587.
        const std::uint32_t inner = std::uint32_t(lf.lfWeight) + std::uint32_t(lf.lfOrientation) +
                                    64u * lf.lfItalic + 1024u * lf.lfUnderline + 16384u * lf.lfCharSet +
                                    262144u * lf.lfPitchAndFamily;
        return std::uint32_t(lf.lfHeight) + 64u * inner;
    }
};

// Every field from the height to pitch and family, and the face names case-sensitively.
struct SLogFontEqual
{
    bool operator()(const LOGFONTW& a, const LOGFONTW& b) const noexcept
    {
        if (a.lfHeight != b.lfHeight || a.lfWidth != b.lfWidth || a.lfEscapement != b.lfEscapement ||
            a.lfOrientation != b.lfOrientation || a.lfWeight != b.lfWeight || a.lfItalic != b.lfItalic ||
            a.lfUnderline != b.lfUnderline || a.lfStrikeOut != b.lfStrikeOut || a.lfCharSet != b.lfCharSet ||
            a.lfOutPrecision != b.lfOutPrecision || a.lfClipPrecision != b.lfClipPrecision ||
            a.lfQuality != b.lfQuality || a.lfPitchAndFamily != b.lfPitchAndFamily)
            return false;
        for (int i = 0; i < LF_FACESIZE; ++i)
        {
            if (a.lfFaceName[i] != b.lfFaceName[i])
                return false;
            // Both names end here, so whatever follows the terminator must not make equal names
            // differ.
            if (a.lfFaceName[i] == u'\0')
                break;
        }
        return true;
    }
};

using FontCache = std::unordered_map<LOGFONTW, CXFont::CInternal*, SLogFontHash, SLogFontEqual>;

// Lives to the end of the process, so a handle released during static destruction still finds it.
FontCache& Cache()
{
    static auto* cache = new FontCache;
    return *cache;
}
} // namespace

bool CXFont::CreateFontIndirect(const LOGFONTW& logFont)
{
    if (m_internal)
        return false;
    FontCache& cache = Cache();
    if (const auto it = cache.find(logFont); it != cache.end())
    {
        ++it->second->m_refs;
        m_internal = it->second;
        return true;
    }
    auto* internal = new CInternal(logFont);
    cache.emplace(logFont, internal);
    m_internal = internal;
    return true;
}

bool CXFont::Release()
{
    CInternal* internal = std::exchange(m_internal, nullptr);
    if (!internal)
        return false;
    if (--internal->m_refs == 0)
    {
        // Erase first: the key passed to it lives inside the entry being deleted.
        Cache().erase(internal->m_key);
        delete internal;
    }
    return true;
}

// The pointer stays valid only while some handle still holds the entry.
const QFont* CXFont::GetFont() const
{
    return m_internal ? &m_internal->m_font : nullptr;
}

std::size_t CXFont::GetCacheSize()
{
    return Cache().size();
}
} // namespace mfcx
