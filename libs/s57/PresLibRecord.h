#pragma once
// The records of the presentation library's exchange text: each wraps the data of one field (see
// PresLibLine.h) and splits it into subfields by a table of widths, 0 marking a variable subfield that
// runs to the next unit terminator (0x1F, stepped over) or field terminator (0x1E). Every read stops at
// the field's length: a subfield the data does not hold reads empty (0 as a number). A record points into
// the buffer, which must outlive it; texts are decoded from Windows-1252.

#include "s57/Symbol.h"
#include "s57/SymbolCommands.h"

#include <QString>

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace s57
{
class CPresLibRecord
{
public:
    CPresLibRecord(const char* data, std::uint32_t length) : m_data(data), m_length(length) {}
    virtual ~CPresLibRecord() = default;

    // Whether the subfields hold legal values; classes without rules answer true.
    virtual bool IsValid() const { return true; }
    // The class's widths, 0 for a variable subfield; empty when the record has none.
    virtual std::span<const std::uint8_t> GetSubfieldWidths() const = 0;

    // Subfield n as text; fixed subfields keep their blanks.
    QString GetSubfield(int n) const;
    // Signed decimal after leading blanks; no digits give 0, a number beyond int saturates.
    int GetSubfieldInt(int n) const;
    // Decimal with a point, whatever the locale; no number gives 0.
    double GetSubfieldDouble(int n) const;
    QString GetName() const { return GetSubfield(0); }

    // The raw bytes of subfield n (empty when the data ends before it).
    std::string_view GetSubfieldBytes(int n) const;

protected:
    const char* m_data;
    std::uint32_t m_length;
};

// The bounding box of a definition record, in 0.01 mm with rows growing downwards.
using SPresLibBox = CSymbol::SBox;

// LBID, INST, DISC, LUCM and the symbol modules' texts (SXPO, SVCT, SBTM, LXPO, LVCT, PXPO, PVCT, PBTM).
class CPresLibRecord_Text : public CPresLibRecord
{
public:
    using CPresLibRecord::CPresLibRecord;
    std::span<const std::uint8_t> GetSubfieldWidths() const override;
    // The whole data, less one unit terminator at its end.
    QString GetText() const;
    std::string_view GetTextBytes() const;
    // The text as an unsigned decimal number; 0 for an empty text, saturating beyond 32 bits.
    std::uint32_t GetNumber() const;
};

class CPresLibRecord_DISC : public CPresLibRecord_Text
{
public:
    using CPresLibRecord_Text::CPresLibRecord_Text;
    // 0 DISPLAYBASE, 1 STANDARD, 2 OTHER, 3 empty, 4 MARINERS STANDARD, 5 MARINERS OTHER,
    // 6 2DISPLAYBASE, 7 anything else.
    int GetDisplayCategory() const;
};

class CPresLibRecord_LUCM : public CPresLibRecord_Text
{
public:
    using CPresLibRecord_Text::CPresLibRecord_Text;
};

// A look-up table entry: module, record number, status, object class, primitive, display priority,
// radar, table name.
class CPresLibRecord_LUPT : public CPresLibRecord
{
public:
    using CPresLibRecord::CPresLibRecord;
    bool IsValid() const override;
    std::span<const std::uint8_t> GetSubfieldWidths() const override;
    // 1 point, 2 line, 3 area, 5 anything else.
    int GetPrimitive() const;
    // False for the symbolized-boundaries and paper-chart tables.
    bool IsPlainTable() const;
};

// Attribute combinations: pairs of a six-character acronym and a value up to the unit terminator.
class CPresLibRecord_ATTC : public CPresLibRecord
{
public:
    CPresLibRecord_ATTC(const char* data, std::uint32_t length);
    std::span<const std::uint8_t> GetSubfieldWidths() const override { return m_widths; }
    std::uint16_t GetPairCount() const { return m_pairCount; }
    bool GetAttribute(int index, QString& acronym, QString& value) const;

private:
    std::uint16_t m_pairCount = 0;
    std::vector<std::uint8_t> m_widths;
};

// Colour references of a symbol module (SCRF, LCRF, PCRF): pairs of a colour letter and a five-letter
// colour token.
class CPresLibRecord_xCRF : public CPresLibRecord
{
public:
    CPresLibRecord_xCRF(const char* data, std::uint32_t length);
    std::span<const std::uint8_t> GetSubfieldWidths() const override { return m_widths; }
    std::uint16_t GetPairCount() const { return m_pairCount; }
    // Appends (letter, the colour registry's number of the token, -1 when unknown) for each pair whose
    // letter is exactly one character.
    void GetColourReferences(std::vector<SColourReference>& references) const;

private:
    std::uint16_t m_pairCount = 0;
    std::vector<std::uint8_t> m_widths;
};

// A colour table header: module, record number, status, table name.
class CPresLibRecord_COLS : public CPresLibRecord
{
public:
    using CPresLibRecord::CPresLibRecord;
    bool IsValid() const override;
    std::span<const std::uint8_t> GetSubfieldWidths() const override;
    // 0 DAY_BRIGHT, 1 DAY, 2 DAY_BLACKBACK, 3 DUSK, 4 NIGHT, 5 NIGHT_UNFILTERED, 7 any other name.
    int GetTableIndex() const;
};

// A colour: token, x, y, luminance, usage.
class CPresLibRecord_CCIE : public CPresLibRecord
{
public:
    using CPresLibRecord::CPresLibRecord;
    std::span<const std::uint8_t> GetSubfieldWidths() const override;
    // The colour as RGB (red in the low byte) through the process's CIE converter.
    std::uint32_t GetColour() const;
};

// A point symbol definition.
class CPresLibRecord_SYMD : public CPresLibRecord
{
public:
    using CPresLibRecord::CPresLibRecord;
    bool IsValid() const override;
    std::span<const std::uint8_t> GetSubfieldWidths() const override;
    SPresLibBox GetBoundingBox() const;
    bool IsVector() const;
};

// An area pattern definition.
class CPresLibRecord_PATD : public CPresLibRecord
{
public:
    using CPresLibRecord::CPresLibRecord;
    bool IsValid() const override;
    std::span<const std::uint8_t> GetSubfieldWidths() const override;
    SPresLibBox GetBoundingBox() const;
    bool IsVector() const;
};

// A line style definition.
class CPresLibRecord_LIND : public CPresLibRecord
{
public:
    using CPresLibRecord::CPresLibRecord;
    std::span<const std::uint8_t> GetSubfieldWidths() const override;
    SPresLibBox GetBoundingBox() const;
};
} // namespace s57
