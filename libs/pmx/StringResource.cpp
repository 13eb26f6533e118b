/*
 * Keeps one process-wide map from number to text behind a mutex. RegisterStringResources fills it,
 * LoadStringResource copies a text out, and the two format functions load their pattern that way
 * before passing it to env::FormatStrings.
 */
#include "pmx/StringResource.h"

#include "env/ErrorText.h"

#include <map>
#include <mutex>

namespace pmx
{
namespace
{
std::mutex g_mutex;

// Built on first use, so entries can be registered during static initialisation. Callers hold
// g_mutex while they use the reference.
std::map<UINT, const char16_t*>& Table()
{
    static std::map<UINT, const char16_t*> table;
    return table;
}
} // namespace

void RegisterStringResources(std::initializer_list<std::pair<UINT, const char16_t*>> entries)
{
    std::lock_guard lock(g_mutex);
    // Only the pointer is stored; the text must live as long as the table uses it, as a string
    // literal does.
    for (const auto& [id, text] : entries)
        Table()[id] = text;
}

bool LoadStringResource(UINT id, QString& text)
{
    std::lock_guard lock(g_mutex);
    const auto it = Table().find(id);
    // An entry registered with a null text counts as missing, and text keeps its old value.
    if (it == Table().end() || !it->second)
        return false;
    text = QString::fromUtf16(it->second);
    return true;
}

void FormatString(QString& out, UINT stringId, const char16_t* s1, const char16_t* s2, const char16_t* s3)
{
    QString format;
    if (!LoadStringResource(stringId, format))
        return;
    // The count passed below must equal the size of this array.
    const char16_t* strings[] = {s1, s2, s3};
    env::FormatStrings(out, reinterpret_cast<const char16_t*>(format.utf16()), strings, 3);
}

void FormatString9(QString& out, UINT stringId, const char16_t* s1, const char16_t* s2, const char16_t* s3,
                   const char16_t* s4, const char16_t* s5, const char16_t* s6, const char16_t* s7,
                   const char16_t* s8, const char16_t* s9)
{
    QString format;
    if (!LoadStringResource(stringId, format))
        return;
    const char16_t* strings[] = {s1, s2, s3, s4, s5, s6, s7, s8, s9};
    env::FormatStrings(out, reinterpret_cast<const char16_t*>(format.utf16()), strings, 9);
}
} // namespace pmx
