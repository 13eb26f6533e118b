#pragma once
// The line parser of the presentation library's exchange text: every line is one field of a
// four-character tag, a five-character length and that many data bytes, ended by LF or CR LF (the last
// line may have no end). A parsed line points into the buffer, which must outlive it.

#include <QString>

#include <cstdint>
#include <string_view>

namespace s57
{
// The whole library text. Its length is a 32-bit count: a longer text is refused when the buffer is made.
class CPresLibBuffer
{
public:
    CPresLibBuffer() = default;
    // Throws env::CExceptionUser when the text is 4 GB or longer.
    explicit CPresLibBuffer(std::string_view text);

    const char* GetData() const { return m_data; }
    std::uint32_t GetLength() const { return m_length; }

private:
    const char* m_data = nullptr;
    std::uint32_t m_length = 0;
};

// How far a text's length is shifted right so that progress positions fit an int.
int PresLibProgressShift(std::uint32_t length);

class CPresLibLine
{
public:
    static constexpr std::uint32_t kHeaderSize = 9;

    // Parses the line that begins at start; throws env::CExceptionUser on a line that does not fit the
    // buffer or has a bad line end. A blank line (LF or CR LF alone) has an empty tag and length 0.
    void Parse(const CPresLibBuffer& buffer, std::uint32_t start);

    // The first data byte (nine bytes into the line).
    const char* GetData() const { return data + kHeaderSize; }
    bool IsBlank() const { return tag.isEmpty(); }
    // Compares the tag without making a text: the scans ask this of every line.
    bool HasTag(const char (&name)[5]) const;

    QString tag;
    std::uint32_t fieldLength = 0;
    std::uint32_t bytesRead = 0;
    const char* data = nullptr; // the line's first byte
};
} // namespace s57
