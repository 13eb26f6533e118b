/*
 * Maps built-in symbol names to their fixed numbers and back. The name arrays are made from the
 * same .inc lists as the enums, so a name's position in its array is its enum value. Numbers index
 * the arrays directly through NameAt; names go through a hash that each Find function builds on
 * its first call and keeps.
 */
#include "s57/SymbolNames.h"

#include <QHash>

#include <iterator>
#include <span>

namespace s57
{
namespace
{
// Stored numbers depend on the order in the .inc list, so inserting or moving an entry renumbers
// the names behind it.
constexpr const char* kPointNames[] = {
#define S57_SYMBOL(name) #name,
#include "s57/tables/SymbolPoints.inc"
#undef S57_SYMBOL
};
constexpr const char* kLineNames[] = {
#define S57_SYMBOL(name) #name,
#include "s57/tables/SymbolLines.inc"
#undef S57_SYMBOL
};
constexpr const char* kAreaNames[] = {
#define S57_SYMBOL(name) #name,
#include "s57/tables/SymbolAreas.inc"
#undef S57_SYMBOL
};
// None follows the last name in each enum, so its value has to equal the number of names.
static_assert(std::size(kPointNames) == std::size_t(SymbolPoint::None));
static_assert(std::size(kLineNames) == std::size_t(SymbolLine::None));
static_assert(std::size(kAreaNames) == std::size_t(SymbolArea::None));

QString NameAt(std::span<const char* const> names, int value)
{
    // The sign is tested before the cast, which would turn a negative value into a huge index.
    // None equals the size and so gets an empty name.
    if (value < 0 || std::size_t(value) >= names.size())
        return QString();
    return QString::fromLatin1(names[std::size_t(value)]);
}

QHash<QString, int> MakeIndex(std::span<const char* const> names)
{
    QHash<QString, int> index;
    index.reserve(qsizetype(names.size()));
    for (std::size_t i = 0; i < names.size(); ++i)
        index.insert(QString::fromLatin1(names[i]), int(i));
    return index;
}

// The name is matched exactly, including case; an empty name is looked up like any other and gets
// the fallback.
int Find(const QHash<QString, int>& index, QStringView name, int fallback)
{
    const auto it = index.constFind(name.toString());
    return it == index.cend() ? fallback : it.value();
}
} // namespace

QString GetBuiltinName(SymbolPoint value)
{
    return NameAt(kPointNames, int(value));
}

QString GetBuiltinName(SymbolLine value)
{
    return NameAt(kLineNames, int(value));
}

QString GetBuiltinName(SymbolArea value)
{
    return NameAt(kAreaNames, int(value));
}

SymbolPoint FindBuiltinPointSymbol(QStringView name)
{
    // A function-local static is initialised once, even when several threads make the first call
    // together.
    static const QHash<QString, int> index = MakeIndex(kPointNames);
    return SymbolPoint(Find(index, name, int(SymbolPoint::QUESMRK1)));
}

SymbolLine FindBuiltinLineStyle(QStringView name)
{
    static const QHash<QString, int> index = MakeIndex(kLineNames);
    return SymbolLine(Find(index, name, int(SymbolLine::QUESMRK1)));
}

SymbolArea FindBuiltinPattern(QStringView name)
{
    static const QHash<QString, int> index = MakeIndex(kAreaNames);
    return SymbolArea(Find(index, name, int(SymbolArea::QUESMRK1)));
}
} // namespace s57
