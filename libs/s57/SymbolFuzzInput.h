#pragma once
// The input of the fuzz targets that read vector symbol texts: the first byte says whether the point
// symbols count as loaded (bit 0), the rest is the text, one byte a character as the library's texts
// are. Called names are numbered by their length.

#include "env/Exception.h"
#include "s57/SymbolCommands.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace s57
{
class CFuzzSymbolFinder : public CPointSymbolFinder
{
public:
    explicit CFuzzSymbolFinder(bool loaded) : m_loaded(loaded) {}
    bool ArePointSymbolsLoaded() const override { return m_loaded; }
    int FindPointSymbol(const QString& name) const override { return name.isEmpty() ? -1 : 1 + int(name.size()); }

private:
    bool m_loaded;
};

// The text after the flag byte (size > 0).
inline QString FuzzSymbolText(const std::uint8_t* data, std::size_t size)
{
    return QString::fromLatin1(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
}

// Two known colour letters and one the registry does not hold.
inline const std::vector<SColourReference>& FuzzSymbolColours()
{
    static const std::vector<SColourReference> colours{{u'A', 1}, {u'B', 2}, {u'C', -1}};
    return colours;
}

// Translates the input (size > 0) into the lists; false when the translator refused it, leaving the
// lists as the refusal left them.
inline bool TranslateFuzzSymbol(const std::uint8_t* data, std::size_t size, std::vector<CSymbol::SPoint>& points,
                                std::vector<SSymbolRef>& symbols, std::vector<CSymbol::SCommand>& commands)
{
    const CFuzzSymbolFinder finder((data[0] & 1) != 0);
    try
    {
        BuildCommands(points, symbols, commands, FuzzSymbolColours(), FuzzSymbolText(data, size), finder);
    }
    catch (const env::CExceptionUser&)
    {
        return false;
    }
    return true;
}
} // namespace s57
