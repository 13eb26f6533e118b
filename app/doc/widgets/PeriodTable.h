#pragma once
// The table of periods the safe periods and tide-over periods pages put into their rich text: From, To
// and Duration, "..." for an end open at the window's edge, durations counted to the window's edges.

#include "doc/PeriodScan.h"
#include "pvc/TimeZone.h"

#include <string>
#include <vector>

namespace rtf
{
class Document;
}

namespace hv
{
// Every run gets the character style when one is named; the header runs are bold in any case.
void AddPeriodTable(rtf::Document& document, const std::vector<SPeriod>& periods, const pvc::CDateTime& start,
                    const pvc::CDateTime& end, const pvc::CTimeZone& zone, const std::string& style = {});
} // namespace hv
