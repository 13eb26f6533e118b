#pragma once
// Conversions between wide (UTF-16) text and byte text: decoding bytes of unknown encoding, and UTF-8
// and UTF-7 for the XML writer and the browser host. A conversion that fails gives an empty result.
// Counts so large that the byte buffer would not fit a signed 32-bit size, and negative counts, throw
// win::CInvalidArgException.

#include <QByteArray>
#include <QString>

#include <string>

namespace pmx
{
// Whether bytes look like UTF-8: more than ten times as many complete multi-byte sequences as errors.
// Pure ASCII does not.
bool LooksLikeUtf8(const char* bytes, int count);

// Decodes bytes of unknown encoding: a byte-order mark says UTF-16 (either order) or UTF-8; without
// one, UTF-8 when the bytes look like it, else the 8-bit code page (Windows-1252), zero bytes included.
// UTF-16 is never guessed without its mark. The mark itself is dropped, once; any further U+FEFF is text.
// No bytes give an empty text.
QString DecodeText(const char* bytes, unsigned count);

// UTF-8 to wide text; a count of 0 means up to the terminating zero byte. Invalid sequences become
// U+FFFD. Every character is kept, a leading U+FEFF too: text that starts with one comes back whole
// through WideToUtf8.
QString Utf8ToWide(const char* bytes, int count);

// Wide text to UTF-8; a count of 0 means up to the terminating zero. Unpaired surrogates become
// U+FFFD.
QByteArray WideToUtf8(const char16_t* text, int count);
QByteArray WideToUtf8(const QString& text);
std::string WideToUtf8String(const QString& text);

// Wide text to UTF-7 (letters, digits, ' ( ) , - . / : ? and white space as they are, all else in
// Base64); a count of 0 means up to the terminating zero.
QByteArray WideToUtf7(const char16_t* text, int count);
std::string WideToUtf7String(const QString& text);
} // namespace pmx
