/*
 * Returns the current part's text, bounds-checked because current starts at -1 and is public.
 */
#include "mfcx/MultiWordFormatter.h"

#include "win/FrameworkException.h"

namespace mfcx
{
QString CMultiWordFormatter::CA::GetCurrentPartText() const
{
    if (current < 0 || current >= GetSize())
        throw win::CInvalidArgException();
    return m_parts[size_t(current)].text;
}
} // namespace mfcx
