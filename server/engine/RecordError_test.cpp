#include "engine/RecordError.h"

#include <gtest/gtest.h>

using namespace tide;

namespace
{
// The server objects put these texts after "Unable to load port <n> : ", so they must stay exactly so.
TEST(RecordError, ReasonTexts)
{
    EXPECT_EQ(RecordFaultText(RecordFault::InvalidData), QStringLiteral("Invalid data"));
    EXPECT_EQ(RecordFaultText(RecordFault::MissingData), QStringLiteral("Missing data"));
    EXPECT_EQ(RecordFaultText(RecordFault::WrongType), QStringLiteral("Wrong type of data"));

    try
    {
        throw CRecordException(RecordFault::MissingData, QStringLiteral("tag 9"), QStringLiteral("x.cpp"), 7);
    }
    catch (const env::CExceptionBase& e)
    {
        EXPECT_EQ(e.GetDescription(), QStringLiteral("Missing data"));
        EXPECT_EQ(e.GetDetails(), QStringLiteral("tag 9"));
        EXPECT_EQ(e.GetSourceLine(), 7);
        ASSERT_NE(dynamic_cast<const CRecordException*>(&e), nullptr);
        EXPECT_EQ(dynamic_cast<const CRecordException&>(e).GetFault(), RecordFault::MissingData);
    }
}
} // namespace
