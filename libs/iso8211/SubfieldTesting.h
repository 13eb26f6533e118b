#pragma once
// What the tests of the subfield readers share.

#include "iso8211/Record.h"

namespace zvtest
{
// A subfield whose every member points at or holds something no read gives, so that a member written by
// one reading and left alone by another shows.
inline iso8211::CDataRecord::SSubfield MarkedSubfield(const std::byte& sentinel)
{
    iso8211::CDataRecord::SSubfield subfield;
    subfield.address = &sentinel;
    subfield.length = 77;
    subfield.type = iso8211::eUnconverted;
    subfield.rest = iso8211::Bytes(&sentinel, 1);
    return subfield;
}
} // namespace zvtest
