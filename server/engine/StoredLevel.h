#pragma once
// A level a station record may give (a mean high or low water, an astronomical tide), and whether it gave
// it: the port predictors answer the ones it lacks as not available.

#include "engine/RecordReader.h"
#include "engine/ResultCode.h"

#include "pvc/Distance.h"

namespace tide
{
// What a level the record does not give reads as.
inline const pvc::CDistance kLevelNotAvailable(-1000.0, pvc::CDistance::Metres);

struct SStoredLevel
{
    bool present = false;
    pvc::CDistance value;

    // Reads it from the reader's current record; false when the reader refuses it.
    bool Read(CRecordReader& reader)
    {
        present = true;
        return reader.ReadLevel(value);
    }

    // The stored level and Result_Success, or kLevelNotAvailable and Result_NotAvailable.
    tagResultCode Get(pvc::CDistance& level) const
    {
        level = present ? value : kLevelNotAvailable;
        return present ? Result_Success : Result_NotAvailable;
    }
};
} // namespace tide
