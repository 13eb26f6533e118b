/*
 * Turns a RecordFault into its text and its throw, so a CRecordException's description follows
 * from the fault alone.
 */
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
    // Shares the final return, which also answers a value outside the enum.
    case RecordFault::InvalidData:
        break;
    }
    return QStringLiteral("Invalid data");
}

void ThrowRecordFault(RecordFault fault, const QString& details, const char* sourceFile, int line)
{
    throw CRecordException(fault, details, QString::fromUtf8(sourceFile), line);
}

QString RecordFieldName(int tag)
{
    return QStringLiteral("record T") + QString::number(tag);
}
} // namespace tide
