/*
 * Orders texts by walking both in step, a run of non-digits and then a number at a time, until
 * something differs or a text ends. SortNatural builds its result with that comparison, finding
 * the place of each string by halving the part already sorted.
 */
#include "pmx/NaturalSort.h"

#include <algorithm>

namespace pmx
{
namespace
{
bool IsAsciiDigit(char16_t c)
{
    return c >= u'0' && c <= u'9';
}

// Folds A to Z and nothing else; a letter such as U+00C4 keeps its own code and differs from its
// lower-case form.
char16_t FoldCase(char16_t c)
{
    return c >= u'A' && c <= u'Z' ? char16_t(c + (u'a' - u'A')) : c;
}
} // namespace

int CompareNatural(QStringView a, QStringView b)
{
    const char16_t* pa = a.utf16();
    const char16_t* pb = b.utf16();
    const char16_t* const ea = pa + a.size();
    const char16_t* const eb = pb + b.size();
    while (pa < ea && pb < eb)
    {
        // The runs of non-digits at both heads.
        const char16_t* ra = pa;
        while (ra < ea && !IsAsciiDigit(*ra))
            ++ra;
        const char16_t* rb = pb;
        while (rb < eb && !IsAsciiDigit(*rb))
            ++rb;
        const auto p = ra - pa;
        const auto q = rb - pb;
        const auto common = std::min(p, q);
        for (std::ptrdiff_t k = 0; k < common; ++k)
        {
            const int difference = int(FoldCase(pa[k])) - int(FoldCase(pb[k]));
            if (difference != 0)
                return difference;
        }
        if (p != q)
            return p > q ? 1 : -1;
        pa = ra;
        pb = rb;
        // The runs were equal up to here. If neither text has ended, both heads are digits,
        // because a run stops at nothing else.
        if (pa == ea || pb == eb)
            break;

        // Both continue with a number.
        while (pa < ea && *pa == u'0')
            ++pa;
        while (pb < eb && *pb == u'0')
            ++pb;
        const char16_t* na = pa;
        while (na < ea && IsAsciiDigit(*na))
            ++na;
        const char16_t* nb = pb;
        while (nb < eb && IsAsciiDigit(*nb))
            ++nb;
        // With leading zeros gone, the number with more digits is the larger: 123 beats 99.
        // Nothing is converted to an integer, so the length of a number cannot overflow.
        if (na - pa != nb - pb)
            return na - pa > nb - pb ? 1 : -1;
        for (; pa < na; ++pa, ++pb)
        {
            if (*pa != *pb)
                return int(*pa) - int(*pb);
        }
        pb = nb;
    }
    // At least one text has ended; the one with something left is the greater, so "ab" against
    // "ab1" gives 0 - 1 = -1.
    return int(pa < ea) - int(pb < eb);
}

void SortNatural(QStringList& sorted, const QStringList& source)
{
    // Source must be a different list from sorted, as this clear comes before source is read.
    sorted.clear();
    sorted.reserve(source.size());
    for (const QString& text : source)
    {
        qsizetype lo = 0;
        qsizetype hi = sorted.size();
        int halvings = 0;
        while (hi > lo)
        {
            // Halving n entries takes at most floor(log2 n) + 1 steps, so the limit is passed only
            // from 2^32 entries on; the text then goes to the end.
            if (++halvings > 32)
            {
                hi = sorted.size();
                break;
            }
            const qsizetype mid = (lo + hi) / 2;
            // A match ends the search at mid + 1, which is right after the entry that was hit, not
            // after the last of several equal ones.
            const int order = CompareNatural(sorted[mid], text);
            if (order > 0)
                hi = mid;
            else if (order < 0)
                lo = mid + 1;
            else
                lo = hi = mid + 1;
        }
        sorted.insert(hi, text);
    }
}
} // namespace pmx
