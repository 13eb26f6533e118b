/*
 * Keeps formatters in vectors indexed by their key and finds the best match for a request.
 * Constructors work out an index for each formatter and file it; empty slots stay null. Each Get
 * tries the exact slot first, then looser matches, then the first formatter filed, and last a
 * built-in default, so a caller gets some formatter even from an empty registry. Bearings and
 * velocities pack several key fields into one index, and they prefer a formatter that shares the
 * reference or variant before taking just the first.
 */
#include "pvcui/FormatterDB.h"

#include "pmx/NullDeleter.h"

#include <algorithm>

namespace pvcui
{
namespace
{
// No registry files more entries than this; a wild key is not worth a vast vector.
constexpr long long MaxIndex = 0xFFFF;

// Null formatters and indexes outside 0 to MaxIndex are dropped silently. The vector grows only as
// far as needed, and a second formatter with the same index replaces the first.
template <class Ptr> void File(std::vector<Ptr>& formatters, long long index, const Ptr& formatter)
{
    if (!formatter || index < 0 || index > MaxIndex)
        return;
    if (formatters.size() < size_t(index) + 1)
        formatters.resize(size_t(index) + 1);
    formatters[size_t(index)] = formatter;
}

// The sign is tested before the cast, since a negative index would turn into a huge size_t. The
// result points into the vector, so it holds only until the vector changes; the Get methods copy
// from it at once.
template <class Ptr> const Ptr* At(const std::vector<Ptr>& formatters, long long index)
{
    if (index < 0 || size_t(index) >= formatters.size() || !formatters[size_t(index)])
        return nullptr;
    return &formatters[size_t(index)];
}

template <class Ptr, class Predicate>
const Ptr* FirstWhere(const std::vector<Ptr>& formatters, Predicate match)
{
    // Slots may be null, so each is tested before the predicate sees it. The lowest matching index
    // wins, not the formatter that was passed in first.
    const auto found =
        std::find_if(formatters.begin(), formatters.end(), [&](const Ptr& f) { return f && match(*f); });
    return found != formatters.end() ? &*found : nullptr;
}

template <class Ptr> const Ptr* First(const std::vector<Ptr>& formatters)
{
    return FirstWhere(formatters, [](const auto&) { return true; });
}

// The built-in defaults: made on first use, alive to the end of the program, handed out without
// ownership. Function-local statics, so concurrent first calls are safe.
CDistanceFormatterDB::FormatterPtr DefaultDistanceFormatter()
{
    // A 3 m step and 5 significant digits: 1234.56 m shows as "+1,235 m".
    static CDistanceFmtSigned formatter(2, 2, pvc::CDistance::Metres, u'.',
                                        CDistanceFormatter::RoundHalfTowardZero);
    return {&formatter, pmx::null_deleter()};
}

CSpeedFormatterDB::FormatterPtr DefaultSpeedFormatter()
{
    static CSpeedFmtSigned formatter(1, 3, pvc::CSpeed::Knots);
    return {&formatter, pmx::null_deleter()};
}

CAngleFormatterDB::FormatterPtr DefaultAngleFormatter()
{
    static CAngleFmtDegs formatter(1);
    return {&formatter, pmx::null_deleter()};
}

CBrgFormatterAbsDB::FormatterPtr DefaultBrgFormatter()
{
    static CBrgFmtAbsMinutes formatter(pvc::CBrg::True, 1);
    return {&formatter, pmx::null_deleter()};
}

CVelocityFormatterDB::FormatterPtr DefaultVelocityFormatter()
{
    static CVelocityFmtMinutes formatter(15, 1, 2, 0, pvc::CSpeed::KilometresPerHour);
    return {&formatter, pmx::null_deleter()};
}

long long BrgIndex(int reference, int kind)
{
    // No reference shares the slot of reference 0. Three slots per kind keep references 0 to 2
    // apart: reference 2 of kind 1 is index 5.
    return (reference == CBrgFormatterAbs::NoReference ? 0 : reference) + 3LL * kind;
}

long long VelocityIndex(int variant, int kind, int unit)
{
    // Variant 2, kind 1 and unit 1 give 2 + 3 + 15 = 20. Indexes are distinct only for variants 0
    // to 2 and kinds 0 to 4. The long long factors keep a wild key from overflowing an int.
    return variant + 3LL * kind + 15LL * unit;
}
} // namespace

CDistanceFormatterDB::CDistanceFormatterDB(const std::vector<FormatterPtr>& formatters)
{
    // The null test is needed here although File has one, because GetUnit is called before File
    // runs.
    for (const FormatterPtr& formatter : formatters)
        if (formatter)
            File(m_formatters, formatter->GetUnit(), formatter);
}

// The result may be in another unit than the one asked for, so a caller that depends on the unit
// has to read it from the formatter.
CDistanceFormatterDB::FormatterPtr CDistanceFormatterDB::Get(int unit) const
{
    if (const FormatterPtr* found = At(m_formatters, unit))
        return *found;
    if (const FormatterPtr* first = First(m_formatters))
        return *first;
    return DefaultDistanceFormatter();
}

// Units come in ascending order. An empty registry gives an empty list, although Get would still
// return the default.
std::vector<int> CDistanceFormatterDB::GetUnits() const
{
    std::vector<int> units;
    for (size_t i = 0; i < m_formatters.size(); ++i)
        if (m_formatters[i])
            units.push_back(int(i));
    return units;
}

CSpeedFormatterDB::CSpeedFormatterDB(const std::vector<FormatterPtr>& formatters)
{
    for (const FormatterPtr& formatter : formatters)
        if (formatter)
            File(m_formatters, formatter->GetUnit(), formatter);
}

CSpeedFormatterDB::FormatterPtr CSpeedFormatterDB::Get(int unit) const
{
    if (const FormatterPtr* found = At(m_formatters, unit))
        return *found;
    if (const FormatterPtr* first = First(m_formatters))
        return *first;
    return DefaultSpeedFormatter();
}

CAngleFormatterDB::CAngleFormatterDB(const std::vector<std::pair<int, FormatterPtr>>& formatters)
{
    // The key comes with the formatter and is not read from it, so File's own null test is enough.
    for (const auto& [key, formatter] : formatters)
        File(m_formatters, key, formatter);
}

CAngleFormatterDB::FormatterPtr CAngleFormatterDB::Get(unsigned index) const
{
    // The unsigned index widens to long long without turning negative, so a huge one simply fails
    // the size test.
    if (const FormatterPtr* found = At(m_formatters, index))
        return *found;
    if (const FormatterPtr* first = First(m_formatters))
        return *first;
    return DefaultAngleFormatter();
}

CBrgFormatterAbsDB::CBrgFormatterAbsDB(const std::vector<std::pair<int, FormatterPtr>>& formatters)
{
    for (const auto& [kind, formatter] : formatters)
        if (formatter)
            File(m_formatters, BrgIndex(formatter->GetReference(), kind), formatter);
}

CBrgFormatterAbsDB::FormatterPtr CBrgFormatterAbsDB::Get(int reference, int kind) const
{
    // Because of the shared slot, a request without a reference can already be met here by a
    // formatter for reference 0 of the same kind.
    if (const FormatterPtr* found = At(m_formatters, BrgIndex(reference, kind)))
        return *found;
    // Here "none" matches only a formatter filed for none, not one for true bearings.
    if (const FormatterPtr* same = FirstWhere(m_formatters, [&](const CBrgFormatterAbs& f)
                                              { return f.GetReference() == reference; }))
        return *same;
    if (const FormatterPtr* first = First(m_formatters))
        return *first;
    return DefaultBrgFormatter();
}

CVelocityFormatterDB::CVelocityFormatterDB(const std::vector<std::pair<int, FormatterPtr>>& formatters)
{
    for (const auto& [kind, formatter] : formatters)
        if (formatter)
            File(m_formatters, VelocityIndex(formatter->GetVariant(), kind, formatter->GetUnit()), formatter);
}

CVelocityFormatterDB::FormatterPtr CVelocityFormatterDB::Get(const SVelocityFormatKey& key) const
{
    if (const FormatterPtr* found = At(m_formatters, VelocityIndex(key.variant, key.kind, key.unit)))
        return *found;
    // The variant counts for more than kind and unit. Since the unit has the largest factor in the
    // index, the search meets the lowest unit first, and the lowest kind within it.
    if (const FormatterPtr* same = FirstWhere(m_formatters, [&](const CVelocityFormatter& f)
                                              { return f.GetVariant() == key.variant; }))
        return *same;
    if (const FormatterPtr* first = First(m_formatters))
        return *first;
    return DefaultVelocityFormatter();
}
} // namespace pvcui
