/*
 * Checks the default policy value by value, then what each action does to a log and to the caller.
 * The second test shares one log across its steps, so the line counts build on one another and the
 * order of the calls matters. Numbers outside the enumeration are tried beside the named actions,
 * as both functions must treat them like Ignore.
 */
#include "s57/CheckSettings.h"

#include "env/Exception.h"
#include "pmx/Logger.h"

#include <gtest/gtest.h>

#include <QStringList>

using namespace Qt::StringLiterals;
using s57::ECheckAction;

namespace
{
// Collects the lines a logger sends to it, so that a test can compare them as a list.
class CLines : public pmx::CLogger::CDestination
{
public:
    void Write(const QString& text) override { lines.append(text); }
    QStringList lines;
};

TEST(CheckSettings, DefaultsOfEveryFlagAndAction)
{
    const s57::SCheckSettings s;
    EXPECT_EQ(s.statistics, 0);
    EXPECT_EQ(s.timing, 0);
    EXPECT_EQ(s.simplification, 0);
    EXPECT_EQ(s.fourthFlag, 1);
    // The label is what a failed comparison prints, as the value alone would not tell the member.
    const std::pair<const char*, ECheckAction> actions[] = {
        {"record name", s.recordName},
        {"second", s.secondAction},
        {"intended usage", s.intendedUsage},
        {"application profile", s.applicationProfile},
        {"ATTF lexical level", s.attfLexicalLevel},
        {"NATF lexical level", s.natfLexicalLevel},
        {"data structure", s.dataStructure},
        {"cartographic records", s.cartographicRecordCount},
        {"face records", s.faceRecordCount},
        {"horizontal datum", s.horizontalDatum},
        {"depth units", s.depthUnits},
        {"height units", s.heightUnits},
        {"positional accuracy units", s.positionalAccuracyUnits},
        {"coordinate units", s.coordinateUnits},
        {"sounding factor", s.soundingFactor},
        {"update instruction", s.updateInstruction},
        {"geometric primitive", s.geometricPrimitive},
        {"object class", s.objectClass},
        {"group", s.group},
        {"missing end node", s.missingEndNode},
        {"unloadable feature", s.unloadableFeature},
    };
    // Matched with the list above by position, so both need the same 21 entries in the same order.
    const ECheckAction expected[] = {
        ECheckAction::Log,    ECheckAction::Raise, ECheckAction::Log,    ECheckAction::Log,
        ECheckAction::Log,    ECheckAction::Log,   ECheckAction::Log,    ECheckAction::Log,
        ECheckAction::Log,    ECheckAction::Log,   ECheckAction::Ignore, ECheckAction::Ignore,
        ECheckAction::Ignore, ECheckAction::Log,   ECheckAction::Log,    ECheckAction::Log,
        ECheckAction::Log,    ECheckAction::Log,   ECheckAction::Ignore, ECheckAction::Raise,
        ECheckAction::Ignore,
    };
    for (std::size_t i = 0; i < std::size(actions); ++i)
    {
        SCOPED_TRACE(actions[i].first);
        EXPECT_EQ(actions[i].second, expected[i]);
    }
}

TEST(CheckSettings, EachActionIsCarriedOut)
{
    pmx::CLogger log;
    // Two destinations at different levels show that a line arrives and also that it stays out of
    // the other level.
    CLines level0, level2;
    log.AddDestination(pmx::CLogger::eLevelProgress, &level0);
    log.AddDestination(pmx::CLogger::eLevelTechnical, &level2);
    const QString message = u"Unexpected Units of Depth Measurement: "_s;

    s57::ReportCheck(ECheckAction::Ignore, message, u"3"_s, log);
    // 7 and -1 lie on either side of the named values 0 to 2.
    s57::ReportCheck(static_cast<ECheckAction>(7), message, u"3"_s, log);
    s57::ReportCheck(static_cast<ECheckAction>(-1), message, u"3"_s, log);
    EXPECT_TRUE(level0.lines.isEmpty());

    s57::ReportCheck(ECheckAction::Log, message, u"3"_s, log);
    EXPECT_EQ(level0.lines, QStringList{u"Unexpected Units of Depth Measurement: 3"_s});
    EXPECT_TRUE(level2.lines.isEmpty());

    try
    {
        s57::ReportCheck(ECheckAction::Raise, u"Vector 12 could not be loaded."_s, QString(), log);
        // Reached only when nothing was thrown; without it a call that simply returned would pass
        // unnoticed.
        FAIL() << "no exception";
    }
    catch (const env::CExceptionUser& e)
    {
        EXPECT_EQ(e.GetDescription(), u"Vector 12 could not be loaded."_s);
        EXPECT_TRUE(e.GetDetails().isEmpty());
        // Only the end of the path is compared, since __FILE__ depends on how the compiler was
        // called.
        EXPECT_TRUE(e.GetSourceFile().endsWith(u"CheckSettings.cpp"_s));
        EXPECT_GT(e.GetSourceLine(), 0);
    }
    // Still the one line of the Log step: raising writes nothing to the log.
    EXPECT_EQ(level0.lines.size(), 1);

    EXPECT_FALSE(s57::IsCheckEnabled(ECheckAction::Ignore));
    EXPECT_TRUE(s57::IsCheckEnabled(ECheckAction::Log));
    EXPECT_TRUE(s57::IsCheckEnabled(ECheckAction::Raise));
    EXPECT_FALSE(s57::IsCheckEnabled(static_cast<ECheckAction>(3)));
}
} // namespace
