/*
 * Answers every lookup with a fixed result whatever the arguments: empty texts, type 6, status
 * eFieldDataProblem with the caller's text left as it was, and membership in every product.
 */
#include "s57/CatalogueSeam.h"

namespace s57::catalogue
{
QString AttributeAcronym(std::uint32_t)
{
    return {};
}

QString AttributeName(std::uint32_t)
{
    return {};
}

int AttributeType(std::uint32_t)
{
    return 6;
}

QString EnumValueText(std::uint32_t, int)
{
    return {};
}

iso8211::AccessStatus FormatValue(std::uint32_t, const QString&, QString&)
{
    return iso8211::eFieldDataProblem;
}

QString ObjectClassAcronym(int)
{
    return {};
}

QString ObjectClassName(int)
{
    return {};
}

bool IsObjectClassInProduct(int, int)
{
    return true;
}
} // namespace s57::catalogue
