#pragma once
// What a prediction looks like at the COM boundary: times as DATE in UTC, and a list of high and low
// waters as three one-dimensional arrays (times, heights in metres, one flag word per event) handed
// back in the caller's VARIANTs, which must arrive empty or holding arrays of the right element type.

#include "api/ZvkespLib.h"
#include "engine/EventCache.h"

#include "pvc/DateTime.h"
#include "pvc/DateTimeSpan.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

namespace tide
{
// An incoming DATE read as UTC, and the way back.
pvc::CDateTime FromDateUtc(DATE date) noexcept;
DATE ToDateUtc(const pvc::CDateTime& time) noexcept;

// Flag word of an event: bit 0 high water, bits 1-2 and 3-4 two quality fields (1 each from a harmonic
// port), bit 5 approximate. So 10, 11, 42 or 43.
std::int16_t EventFlagWord(const SEvent& event) noexcept;
constexpr std::int16_t kFlagHighWater = 0x01;
constexpr std::int16_t kFlagApproximate = 0x20;

// True when the VARIANT is VT_EMPTY or exactly an array of elementType.
bool IsArrayArgument(const VARIANT& argument, com::VARTYPE elementType) noexcept;
// S_OK, or E_INVALIDARG with error information (description message, interface GUID_NULL) when the
// argument fails IsArrayArgument, or E_POINTER (no error information) when it is null.
HRESULT CheckArrayArgument(const com::CLSID& clsid, const VARIANT* argument, com::VARTYPE elementType,
                           const QString& message) noexcept;
// The three checks of an event list's arguments, in order: times, heights, flags.
HRESULT CheckEventArrayArguments(const com::CLSID& clsid, const VARIANT* times, const VARIANT* heights,
                                 const VARIANT* flags) noexcept;

// Replaces the three VARIANTs' contents by new arrays of the events: VT_ARRAY|VT_DATE, VT_ARRAY|VT_R8 and
// VT_ARRAY|VT_I2. flagWords, when not empty, gives the flag word of each event instead of EventFlagWord.
// E_OUTOFMEMORY when an array cannot be made; the VARIANTs are then untouched. Does not check them.
HRESULT StoreEventArrays(std::span<const SEvent> events, VARIANT* times, VARIANT* heights, VARIANT* flags,
                         std::span<const std::int16_t> flagWords = {}) noexcept;

// The events with start <= time < start + duration, in time order.
using EventSource = std::function<void(std::vector<SEvent>& events, const pvc::CDateTime& start,
                                       const pvc::CDateTimeSpan& duration)>;

// Checks the three VARIANTs (CheckEventArrayArguments, errors reported for clsid), asks the source for the
// events of [start, start + duration) and stores them (StoreEventArrays). An empty source (no station
// loaded) gives three empty arrays; so does a negative, endless or not-a-number duration.
HRESULT PackEventArrays(const com::CLSID& clsid, DATE start, double durationDays, VARIANT* times,
                        VARIANT* heights, VARIANT* flags, const EventSource& source) noexcept;
} // namespace tide
