#pragma once
// The registries of selectable formatters, one per displayed quantity: the formatters a user can choose
// between, filed by unit or kind, and the current choice. Code that shows a value asks the registry for
// the formatter of its choice; when the user changes units only the choice changes. Get always answers:
// the entry asked for, else the first entry filed, else a built-in default that lives to the end of the
// program. Used on the user-interface thread; no lock is taken.

#include "pvcui/AngleFormatter.h"
#include "pvcui/BrgFormatterAbs.h"
#include "pvcui/DistanceFormatter.h"
#include "pvcui/SpeedFormatter.h"
#include "pvcui/VelocityFormatter.h"

#include <memory>
#include <utility>
#include <vector>

namespace pvcui
{
class CDistanceFormatterDB
{
public:
    using FormatterPtr = std::shared_ptr<CDistanceFormatter>;

    // Each formatter filed under its own unit; a later one replaces an earlier one of the same unit. An
    // empty list makes the registry a distance entry control starts with.
    explicit CDistanceFormatterDB(const std::vector<FormatterPtr>& formatters = {});

    FormatterPtr Get(int unit) const;
    // The units filed, ascending: the units a user may choose.
    std::vector<int> GetUnits() const;

    // The selected unit, a pvc::CDistance unit.
    int unit = pvc::CDistance::Metres;

private:
    std::vector<FormatterPtr> m_formatters;
};

class CSpeedFormatterDB
{
public:
    using FormatterPtr = std::shared_ptr<CSpeedFormatter>;

    // Each formatter filed under its own unit.
    explicit CSpeedFormatterDB(const std::vector<FormatterPtr>& formatters);

    FormatterPtr Get(int unit) const;

    // The selected unit, a pvc::CSpeed unit.
    int unit = pvc::CSpeed::Knots;

private:
    std::vector<FormatterPtr> m_formatters;
};

class CAngleFormatterDB
{
public:
    using FormatterPtr = std::shared_ptr<CAngleFormatter>;

    // Each formatter filed under the key beside it (a negative key files nothing).
    explicit CAngleFormatterDB(const std::vector<std::pair<int, FormatterPtr>>& formatters);

    FormatterPtr Get(unsigned index) const;

    // The selected key.
    int index = 0;

private:
    std::vector<FormatterPtr> m_formatters;
};

class CBrgFormatterAbsDB
{
public:
    using FormatterPtr = std::shared_ptr<CBrgFormatterAbs>;

    // Each formatter filed under its own reference and the kind beside it (reference + 3 × kind; the
    // reference 3, none, files like 0).
    explicit CBrgFormatterAbsDB(const std::vector<std::pair<int, FormatterPtr>>& formatters);

    // The formatter filed for the reference and kind; else the first one of that very reference, else the
    // first one of any.
    FormatterPtr Get(int reference, int kind) const;

    // The selected reference (0 true, 1 magnetic, 2 compass, 3 none) and kind.
    int reference = 0;
    int kind = 1;

private:
    std::vector<FormatterPtr> m_formatters;
};

// What a velocity formatter is filed under: its own variant and unit, and a kind.
struct SVelocityFormatKey
{
    int variant = 0;
    int kind = 0;
    // A pvc::CSpeed unit.
    int unit = pvc::CSpeed::Knots;
};

// The registry is its own selection, so that db.Get(db) gives the selected formatter.
class CVelocityFormatterDB : public SVelocityFormatKey
{
public:
    using FormatterPtr = std::shared_ptr<CVelocityFormatter>;

    // Each formatter filed under its own variant and unit and the kind beside it (variant + 3 × kind +
    // 15 × unit).
    explicit CVelocityFormatterDB(const std::vector<std::pair<int, FormatterPtr>>& formatters);

    // The formatter filed for the key; else the first one of the same variant, else the first one of any.
    FormatterPtr Get(const SVelocityFormatKey& key) const;

private:
    std::vector<FormatterPtr> m_formatters;
};
} // namespace pvcui
