#pragma once
// Counts, while a cell is read, the holders each shared object gets from the archive. Every holder
// releases its object once, so a stored count below the holders read (a damaged or hostile file)
// would free the object while others still hold it, and one above them would never free it; the load
// is refused instead. Only the outermost tally of an archive counts and checks, so that counts spanning
// the whole cell are never split.
#include "archive/Archive.h"

#include <vector>

namespace s57
{
class CHolderTally
{
public:
    explicit CHolderTally(const arch::CArchive& ar);
    ~CHolderTally();
    CHolderTally(const CHolderTally&) = delete;
    CHolderTally& operator=(const CHolderTally&) = delete;

    // Throws CArchiveException::badIndex when an object's count is not the number of holders noted
    // since this tally began; a nested tally checks nothing.
    void Check();

    // One more holder of an object read from ar; null and objects read with no tally open on ar are
    // not counted.
    template <class T> static void Note(const arch::CArchive& ar, const T* object)
    {
        if (object && s_active && s_active->m_archive == &ar)
            s_active->m_held.push_back({object, &CountOf<T>});
    }

private:
    struct SHeld
    {
        const void* object;
        int (*count)(const void*);
    };
    template <class T> static int CountOf(const void* object)
    {
        return static_cast<const T*>(object)->GetReferenceCount();
    }

    static inline thread_local CHolderTally* s_active = nullptr;
    const arch::CArchive* m_archive;
    CHolderTally* m_outer = nullptr;
    bool m_counting = false;
    std::vector<SHeld> m_held;
};
} // namespace s57
