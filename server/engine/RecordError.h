#pragma once
// Why a station record cannot make a predictor. The record readers only answer true or false; the engines
// throw one of these, and the server objects report its description after "Unable to load port <n> : ".

#include "env/Exception.h"

#include <QString>

namespace tide
{
enum class RecordFault
{
    InvalidData, // a reader rejected its field, or the values make no usable station
    MissingData, // a record the station needs is absent
    WrongType    // the record type is not one the engine serves
};

// "Invalid data", "Missing data" or "Wrong type of data".
QString RecordFaultText(RecordFault fault);

class CRecordException : public env::CExceptionUser
{
public:
    // details: which record or value, for the log; the description is always the fault's text.
    CRecordException(RecordFault fault, QString details, QString sourceFile, int line)
        : env::CExceptionUser(RecordFaultText(fault), std::move(details), std::move(sourceFile), line),
          m_fault(fault)
    {
    }
    RecordFault GetFault() const { return m_fault; }

private:
    RecordFault m_fault;
};

// Throws the fault from the caller's place (its __FILE__ and __LINE__).
[[noreturn]] void ThrowRecordFault(RecordFault fault, const QString& details, const char* sourceFile,
                                   int line);

// "record T<tag>": the details of a field that did not read.
QString RecordFieldName(int tag);
} // namespace tide
