/*
 * Builds the short texts of a detail line: numbers in decimal, a name with its value in brackets,
 * a type's readable name and an address of fixed width.
 */
#include "pmx/DescribeObject.h"

#include <cxxabi.h>
#include <cstdlib>
#include <memory>

namespace pmx
{
QString FormatNamedValue(const char16_t* name, const QString& value)
{
    return QString::fromUtf16(name ? name : u"") + u'(' + value + u')';
}

QString IntToString(const int& value)
{
    return QString::number(value);
}

QString FormatUnsigned(const unsigned int& value)
{
    return QString::number(value);
}

QString FormatUnsignedLong(const unsigned long& value)
{
    return QString::number(value);
}

QString TypeNameForDescription(const std::type_info& type)
{
    int status = 0;
    // __cxa_demangle returns a buffer from malloc, so free must release it; it is held until the
    // QString has copied the characters.
    std::unique_ptr<char, decltype(&std::free)> demangled(
        abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), &std::free);
    QString name = QString::fromUtf8(status == 0 && demangled ? demangled.get() : type.name());
    // For example "(anonymous namespace)::SPlain" becomes "namespace)::SPlain".
    const qsizetype blank = name.indexOf(u' ');
    if (blank >= 0)
        name.remove(0, blank + 1);
    return name;
}

QString FormatAddress(const void* address)
{
    const auto value = reinterpret_cast<std::uintptr_t>(address);
    // The prefix is joined last, so neither the upper-casing nor the zero fill touches it.
    return QStringLiteral("0x") + QString::number(static_cast<qulonglong>(value), 16)
                                      .toUpper()
                                      .rightJustified(sizeof(void*) * 2, u'0');
}
} // namespace pmx
