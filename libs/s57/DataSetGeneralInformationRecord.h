#pragma once
// The first data record of a cell file: DSID (product, exchange purpose, edition and update, dates,
// agency) and, in a base cell, DSSI (lexical levels and record counts). The loader checks it against
// the product and exchange purpose it expects; an update file is refused there.

#include "s57/DataRecord.h"

#include <cstdint>

namespace pvc
{
class CDateTime;
}

namespace s57
{
class CDataSetGeneralInformationRecord : public CDataRecord
{
public:
    using CDataRecord::CDataRecord;

    // Expected product 0 takes any product; expected exchange purpose 3 takes either.
    void CheckValidity(int expectedProduct, int expectedExchangePurpose, pmx::CLogger& log,
                       const SCheckSettings& settings) const override;
    void DumpText(QTextStream& out, unsigned flags) const override;

    // Every reader writes its output only with status 9.
    iso8211::AccessStatus GetExchangePurpose(int& value) const;
    iso8211::AccessStatus GetIntendedUsage(std::uint8_t& value) const;
    iso8211::AccessStatus GetDataSetName(QString& value) const;
    // Whole numbers; a text such as 2.0 is read as a real number and taken when it is whole and above
    // 0, else status 6.
    iso8211::AccessStatus GetEdition(std::uint32_t& value) const;
    iso8211::AccessStatus GetUpdateNumber(std::uint32_t& value) const;
    // YYYYMMDD at noon UTC; status 6 for eight zeros, a short text or no such day.
    iso8211::AccessStatus GetUpdateApplicationDate(pvc::CDateTime& value) const;
    iso8211::AccessStatus GetIssueDate(pvc::CDateTime& value) const;
    iso8211::AccessStatus GetProductSpecificationCode(int& value) const;
    // PRSP, or for PRSP 57 the product whose short name PSDN holds.
    iso8211::AccessStatus GetProductSpecification(int& value) const;
    // PSDN for PRSP 57, else the product's name, else PSDN.
    iso8211::AccessStatus GetProductSpecificationText(QString& value) const;
    iso8211::AccessStatus GetProductSpecificationEdition(double& value) const;
    iso8211::AccessStatus GetAgency(std::uint16_t& value) const;
    iso8211::AccessStatus GetComment(QString& value) const;
    iso8211::AccessStatus GetAttfLexicalLevel(std::uint8_t& value) const;
    iso8211::AccessStatus GetNatfLexicalLevel(std::uint8_t& value) const;
    // NOMR, NOCR, NOGR, NOLR, NOIN, NOCN, NOED, NOFA by index 0 to 7, binary of 4 bytes only; status 1
    // for another index.
    iso8211::AccessStatus GetRecordCount(std::uint32_t& value, int index) const;

private:
    iso8211::AccessStatus ReadWhole(std::uint32_t& value, std::string_view label) const;
    iso8211::AccessStatus ReadDate(pvc::CDateTime& value, std::string_view label) const;
};
} // namespace s57
