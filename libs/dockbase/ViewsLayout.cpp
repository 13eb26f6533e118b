/*
 * Turns panel keys into a run of numbers in a settings record and back. Both functions must keep
 * the same token order, and the reader checks each number before use, so damaged text shortens the
 * layout instead of failing.
 */
#include "dockbase/ViewsLayout.h"

#include <algorithm>
#include <climits>
#include <optional>

namespace dockbase
{
namespace
{
std::optional<long long> ReadNumber(pmx::CProfileString& record)
{
    const QString token = record.ReadString(QString()).trimmed();
    bool ok = false;
    const long long value = token.toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    return value;
}
} // namespace

void WriteViewsLayout(pmx::CProfileString& record, std::span<const SPanelKey> panels)
{
    record << 1 << unsigned(panels.size());
    for (const SPanelKey& panel : panels)
        record << panel.kind << int(panel.id);
}

SViewsLayout ReadViewsLayout(pmx::CProfileString& record, int maxPanels)
{
    SViewsLayout layout;
    const auto present = ReadNumber(record);
    if (!present || *present == 0)
        return layout;
    const auto count = ReadNumber(record);
    if (!count || *count < 0 || *count > 0xFFFFFFFFLL)
        return layout;
    if (*count == 0)
    {
        layout.useDefaults = false; // a saved layout with no panels restores none
        return layout;
    }
    // A pair skipped below still uses up one of these reads.
    const long long wanted = std::min<long long>(*count, maxPanels);
    for (long long i = 0; i < wanted; ++i)
    {
        const auto kind = ReadNumber(record);
        const auto id = ReadNumber(record);
        // Negative ids are let in because the writer casts to int: 4294967295 is stored as -1 and
        // cast back below.
        if (!kind || !id || *kind < INT_MIN || *kind > INT_MAX || *id < INT_MIN || *id > 0xFFFFFFFFLL)
            break;
        const SPanelKey key{int(*kind), unsigned(*id)};
        if (key.kind == 0)
            continue;
        // Id 0 may repeat. The pairs (5, 100), (0, 7), (6, 100) leave just (5, 100).
        if (key.id != 0 && std::any_of(layout.panels.begin(), layout.panels.end(),
                                       [&](const SPanelKey& p) { return p.id == key.id; }))
            continue;
        layout.panels.push_back(key);
    }
    layout.useDefaults = layout.panels.empty();
    return layout;
}
} // namespace dockbase
