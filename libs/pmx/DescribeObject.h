#pragma once
// Small texts for the detail line of a context scope.

#include <QString>

#include <cstdint>
#include <type_traits>
#include <typeinfo>

namespace pmx
{
// "name(value)".
QString FormatNamedValue(const char16_t* name, const QString& value);
QString IntToString(const int& value);
QString FormatUnsigned(const unsigned int& value);
QString FormatUnsignedLong(const unsigned long& value);

// The readable name of a type, without any leading word up to the first blank.
QString TypeNameForDescription(const std::type_info& type);
// "0x" and the address in upper-case hexadecimal, as wide as a pointer.
QString FormatAddress(const void* address);

// "TypeName @ 0xADDRESS": the run-time type for polymorphic types, else the static type.
template <class T> QString DescribeObject(const T* object)
{
    const std::type_info* type = &typeid(T);
    if constexpr (std::is_polymorphic_v<T>)
        if (object)
            type = &typeid(*object);
    return TypeNameForDescription(*type) + QStringLiteral(" @ ") + FormatAddress(object);
}
} // namespace pmx
