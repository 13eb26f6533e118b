// Arbitrary text into the ISO 8601 readers: no crash, and an accepted text gives an initialised time.
#include "pvc/Iso8601.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
  const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  const pvc::CDateTime reference = pvc::CDateTime::FromLocalDateTime(2024, 6, 15, 12, 0, 0, 0.0, pvc::CTimeZone(), 0);
  pvc::CDateTime result;
  if (pvc::ParseIso8601DateTime(result, text, reference, false) && result.IsUninitialised())
    std::abort();
  int error = 0;
  const int value = pvc::ParseIntegerChecked(text, 0, error);
  if (error != 0 && value != 0)
    std::abort();
  return 0;
}
