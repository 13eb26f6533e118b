#pragma once
// Committed test data, found from the source folder this build was made from, so that a test executable
// run by hand reads the same files as under ctest.

#include <QByteArray>
#include <QString>

namespace zvtest
{
// The path of a file or folder of the source tree, given relative to its root ("server/testdata/...").
QString SourceFile(const QString& relative);
// The bytes of such a file; a test failure, and no bytes, when it cannot be read.
QByteArray ReadSourceFile(const QString& relative);
// The path of data shared between checkouts but not committed ("enc/US4MD81M/US4MD81M.000"), looked for as
// shared/data/<relative> beside the source tree or beside one of the folders above it; empty when none
// holds it, and the test that needs it skips.
QString SharedDataFile(const QString& relative);
} // namespace zvtest
