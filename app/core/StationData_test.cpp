#include "core/StationData.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace hv;

namespace
{
TEST(StationData, PrefixAndQualityOfWellFormedStrings)
{
    struct SCase
    {
        QString data;
        bool flag;
        int method;
        bool secondary;
    };
    const SCase cases[] = {
        {u"0H4"_s, false, 17, true},
        {u"1F1"_s, true, 15, false},
        {u"009 rest of the record"_s, false, 0, false},
        {u"X9A"_s, true, 9, true},
        {u"0ZZ"_s, false, 35, false},
        {u"00Y"_s, false, 0, true},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.data.toStdString());
        const SStationDataPrefix prefix = ParseStationDataPrefix(c.data);
        EXPECT_EQ(prefix.flag, c.flag);
        EXPECT_EQ(prefix.methodCode, c.method);
        const SStationDataQuality quality = ParseStationDataQuality(c.data);
        EXPECT_EQ(quality.flag, c.flag);
        EXPECT_EQ(quality.methodCode, c.method);
        EXPECT_EQ(quality.secondaryQuality, c.secondary);
    }
}

TEST(StationData, ShortOrMalformedStringsGiveTheDefaults)
{
    // Strings from data files: nothing is read past the end, and a code that is no base-36 digit (which
    // would otherwise alias a letter or go negative) is not taken as a method or a quality.
    for (const QString& data :
         {u""_s, u"1"_s, u"1H"_s, u"1h4"_s, u"1:4"_s, u"1@4"_s, u"1 4"_s, u"1H:"_s, u"1Hz"_s, u"1H\u00b2"_s})
    {
        SCOPED_TRACE(data.toStdString());
        const SStationDataQuality quality = ParseStationDataQuality(data);
        EXPECT_EQ(quality.methodCode, 0);
        EXPECT_FALSE(quality.flag);
        EXPECT_FALSE(quality.secondaryQuality);
    }
    // The prefix reads two characters only: a bad or missing third one does not concern it.
    EXPECT_EQ(ParseStationDataPrefix(u"1H"_s).methodCode, 17);
    EXPECT_TRUE(ParseStationDataPrefix(u"1H"_s).flag);
    EXPECT_EQ(ParseStationDataPrefix(u"1H:"_s).methodCode, 17);
    for (const QString& data : {u""_s, u"1"_s, u"1h"_s, u"1:"_s, u"1@"_s})
    {
        SCOPED_TRACE(data.toStdString());
        EXPECT_EQ(ParseStationDataPrefix(data).methodCode, 0);
        EXPECT_FALSE(ParseStationDataPrefix(data).flag);
    }
}
} // namespace
