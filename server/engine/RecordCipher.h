#pragma once
// The station record cipher: a keyed byte stream over the sixteen symbols of the record alphabet.
// Records are deciphered once per load into a plain text that the record reader then works on.

#include <cstdint>
#include <string_view>

namespace tide
{
// The 4-bit value of a record symbol, or -1 when the character is not one of the sixteen.
int SymbolValue(char16_t c);
// The record symbol of a 4-bit value (0..15).
char SymbolOf(int value);

// Key and shift register of one record. The key comes from the data version and the area, the register
// starts from the station number and then takes every cipher byte, so each plain byte depends on the
// six cipher bytes before it.
class CRecordCipher
{
public:
    CRecordCipher(short nDAV, short nArea, std::u16string_view stationNumber);

    std::uint8_t Decipher(std::uint8_t cipherByte);
    std::uint8_t Encipher(std::uint8_t plainByte);

private:
    friend bool DecipherRecord(char*, const char16_t*, int, short, short, const char16_t*);

    // Six bytes each, as words: register byte i (0 the oldest, 5 the newest) at bits 8 i, and each key
    // byte where the register byte it mixes with lies.
    std::uint64_t m_key = 0;
    std::uint64_t m_register = 0;
};

// Turns a record text as stored (plain or enciphered) into the plain record text. out has room for
// length + 1 characters, the last one already the terminating null. stationNumber may be null (empty).
// False when the text is neither form; a wrong data version, area or station number is no error here but
// gives a text that the readers reject.
bool DecipherRecord(char* out, const char16_t* text, int length, short nDAV, short nArea,
                    const char16_t* stationNumber);
} // namespace tide
