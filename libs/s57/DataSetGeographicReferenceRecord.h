#pragma once
// The second data record of a base cell: DSPM, the datums, compilation scale, units and the coordinate
// and sounding multiplication factors. Only base cells have one.

#include "s57/DataRecord.h"

#include <cstdint>

namespace s57
{
class CDataSetGeographicReferenceRecord : public CDataRecord
{
public:
    using CDataRecord::CDataRecord;

    void CheckValidity(int product, int expectedExchangePurpose, pmx::CLogger& log,
                       const SCheckSettings& settings) const override;
    // The flags are not used.
    void DumpText(QTextStream& out, unsigned flags) const override;

    // The output is written only with status 9; none supplies a default.
    iso8211::AccessStatus GetVerticalDatum(std::uint8_t& value) const;
    iso8211::AccessStatus GetSoundingDatum(std::uint8_t& value) const;
    iso8211::AccessStatus GetDepthUnits(std::uint8_t& value) const;
    iso8211::AccessStatus GetHeightUnits(std::uint8_t& value) const;
    iso8211::AccessStatus GetPositionalAccuracyUnits(std::uint8_t& value) const;
    iso8211::AccessStatus GetCompilationScale(std::uint32_t& value) const;
    iso8211::AccessStatus GetCoordinateMultiplicationFactor(std::uint32_t& value) const;
};
} // namespace s57
