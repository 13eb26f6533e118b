#pragma once
// Where the application keeps its settings and folders: the maker's and the product's names, which the
// application sets once at start-up, and the registry key paths built from them.

#include <QString>

namespace pmx
{
// Sets the maker (the application's registry key, e.g. "Pellmark") and the product (the application's
// profile name, e.g. "Zelvane"). Both are empty until set.
void SetApplicationProfile(const QString& registryKey, const QString& profileName);

// The maker.
QString GetProfileCompanyName();
// The product.
QString GetProfileProductName();
// maker\product\ with the trailing backslash, e.g. Pellmark\Zelvane\ (the base of folder paths).
QString GetProfileKeyPath();
// SOFTWARE\maker\product, e.g. SOFTWARE\Pellmark\Zelvane.
QString GetSoftwareKeyPath();
// The same path, built from the application's profile name directly.
QString GetSoftwareKeyPathOfApp();
} // namespace pmx
