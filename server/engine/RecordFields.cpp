/*
 * Walks a station record for an engine: the engine's callback reads each tag, and the list numbers
 * that succeed are collected. RequireRecordFields then checks that set for what the station needs.
 */
#include "engine/RecordFields.h"

#include "engine/RecordError.h"

#include <algorithm>

namespace tide
{
CRecordTags ReadRecordFields(CRecordReader& reader, std::initializer_list<std::int32_t> types,
                             const std::function<std::optional<bool>(RecordTag)>& read)
{
    const std::int32_t type = reader.GetType();
    if (std::find(types.begin(), types.end(), type) == types.end())
        ThrowRecordFault(RecordFault::WrongType, QStringLiteral("record type ") + QString::number(type), __FILE__,
                         __LINE__);
    CRecordTags seen;
    while (reader.NextRecord())
    {
        const int field = reader.GetListNumber();
        const std::optional<bool> ok = read(static_cast<RecordTag>(field));
        if (!ok)
            continue;
        // Names the tag as written: a bad T52 gives "record T52", although the callback received
        // 1.
        if (!*ok)
            ThrowRecordFault(RecordFault::InvalidData, RecordFieldName(reader.GetTag()), __FILE__, __LINE__);
        // Marks the list number, so T50 or T52 satisfies FirstConstituents.
        seen.Set(field);
    }
    return seen;
}

void RequireRecordFields(const CRecordTags& seen, std::initializer_list<RecordTag> tags)
{
    for (const RecordTag tag : tags)
    {
        if (!seen.Has(tag))
            ThrowRecordFault(RecordFault::MissingData, RecordFieldName(static_cast<int>(tag)), __FILE__, __LINE__);
    }
}
} // namespace tide
