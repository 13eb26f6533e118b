#pragma once
// The few catalogue lookups the record dumps and checks use, in one place, so the records name no more
// of the catalogue than this.

#include "iso8211/Iso8211.h"

#include <QString>

#include <cstdint>

namespace s57::catalogue
{
QString AttributeAcronym(std::uint32_t code);
QString AttributeName(std::uint32_t code);
// 0 enumerated, 1 list, 2 float, 3 integer, 4 coded string, 5 free text, 6 not in the static rows.
int AttributeType(std::uint32_t code);
QString EnumValueText(std::uint32_t code, int value);
// The human text of a raw value and its status (3 unknown code, 6 bad number, 7 not found, 8 empty).
iso8211::AccessStatus FormatValue(std::uint32_t code, const QString& value, QString& text);
QString ObjectClassAcronym(int code);
QString ObjectClassName(int code);
bool IsObjectClassInProduct(int code, int product);
} // namespace s57::catalogue
