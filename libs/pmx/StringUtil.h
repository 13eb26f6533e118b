#pragma once
// Small text helpers: splitting, hexadecimal bytes, Base64.

#include <QByteArrayView>
#include <QString>

#include <string>
#include <vector>

namespace pmx
{
// Appends the parts of text, cut at every character of separators, to parts (not cleared first).
// Mode 0: every part, empty ones included, trimmed of white space (n separators give n + 1 parts).
// Mode 1: tokens: runs of separators count as one cut and only parts that are not empty after
// trimming are kept (no separators: the whole text, trimmed, when it is not empty).
// Mode 2: as mode 0, untrimmed. Any other mode appends nothing.
void SplitString(const QString& text, const QString& separators, int mode, std::vector<QString>& parts);

// Two upper-case hexadecimal digits per byte; grouped, a space follows every second byte but the last
// ("0102 0304 0506").
QString FormatHexBytes(const unsigned char* data, int count, bool group);
QString FormatHexBytes(QByteArrayView data, bool group);

// The bytes of standard Base64 text. White space is skipped; '=' or any other character outside the
// alphabet ends the input; a final group of 2 or 3 characters gives 1 or 2 bytes.
std::string Base64Decode(const std::string& text);
} // namespace pmx
