#include "engine/RecordError.h"

namespace tide
{
QString RecordFaultText(RecordFault fault)
{
    switch (fault)
    {
    case RecordFault::MissingData:
        return QStringLiteral("Missing data");
    case RecordFault::WrongType:
        return QStringLiteral("Wrong type of data");
    case RecordFault::InvalidData:
        break;
    }
    return QStringLiteral("Invalid data");
}
} // namespace tide
