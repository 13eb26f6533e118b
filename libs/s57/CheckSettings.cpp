/*
 * Gives each check its default action and turns a checker's finding into a log line, an exception
 * or nothing.
 */
#include "s57/CheckSettings.h"

#include "env/Exception.h"
#include "pmx/Logger.h"

namespace s57
{
// The record is a plain block of four flag bytes and twenty-one 32-bit actions.
static_assert(sizeof(SCheckSettings) == 4 + 21 * 4);

// A new action belongs here in declaration order, and it changes the size asserted above.
SCheckSettings::SCheckSettings()
    : statistics(0), timing(0), simplification(0), fourthFlag(1), recordName(ECheckAction::Log),
      secondAction(ECheckAction::Raise), intendedUsage(ECheckAction::Log),
      applicationProfile(ECheckAction::Log), attfLexicalLevel(ECheckAction::Log),
      natfLexicalLevel(ECheckAction::Log), dataStructure(ECheckAction::Log),
      cartographicRecordCount(ECheckAction::Log), faceRecordCount(ECheckAction::Log),
      horizontalDatum(ECheckAction::Log), depthUnits(ECheckAction::Ignore), heightUnits(ECheckAction::Ignore),
      positionalAccuracyUnits(ECheckAction::Ignore), coordinateUnits(ECheckAction::Log),
      soundingFactor(ECheckAction::Log), updateInstruction(ECheckAction::Log),
      geometricPrimitive(ECheckAction::Log), objectClass(ECheckAction::Log), group(ECheckAction::Ignore),
      missingEndNode(ECheckAction::Raise), unloadableFeature(ECheckAction::Ignore)
{
}

bool IsCheckEnabled(ECheckAction action)
{
    // Naming the two active values keeps a number outside the enumeration, such as 7, disabled.
    return action == ECheckAction::Log || action == ECheckAction::Raise;
}

void ReportCheck(ECheckAction action, const QString& message, const QString& detail, pmx::CLogger& log)
{
    // The exception's source place is this function whichever check failed, so the message must
    // tell which one it was.
    if (action == ECheckAction::Log)
        log.Log(pmx::CLogger::eLevelProgress, message + detail);
    else if (action == ECheckAction::Raise)
        throw env::CExceptionUser(message, detail, QStringLiteral(__FILE__), __LINE__);
}
} // namespace s57
