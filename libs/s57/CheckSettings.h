#pragma once
// The policy of one load for problems in chart data that don't make a cell unusable: per check, ignore
// it, write a line to the load's log or stop the load with an exception; and flags for optional
// informational lines. Passed to every record check, never changed by them.

#include <QString>

#include <cstdint>

namespace pmx
{
class CLogger;
}

namespace s57
{
// Any value other than Log and Raise is taken as Ignore.
enum class ECheckAction : std::int32_t
{
    Ignore = 0,
    Log = 1,
    Raise = 2
};

struct SCheckSettings
{
    // The defaults every load of the application uses.
    SCheckSettings();

    // Optional log lines.
    std::uint8_t statistics;     // load statistics, duplicate identifiers and positions, sub-cells
    std::uint8_t timing;         // the load's timing line
    std::uint8_t simplification; // edge simplification lines
    std::uint8_t fourthFlag;     // carried, read by nothing

    ECheckAction recordName;
    ECheckAction secondAction; // carried, read by nothing
    ECheckAction intendedUsage;
    ECheckAction applicationProfile;
    ECheckAction attfLexicalLevel;
    ECheckAction natfLexicalLevel;
    ECheckAction dataStructure;
    ECheckAction cartographicRecordCount;
    ECheckAction faceRecordCount;
    ECheckAction horizontalDatum;
    ECheckAction depthUnits;
    ECheckAction heightUnits;
    ECheckAction positionalAccuracyUnits;
    ECheckAction coordinateUnits;
    ECheckAction soundingFactor;
    ECheckAction updateInstruction;
    ECheckAction geometricPrimitive;
    ECheckAction objectClass;
    ECheckAction group;
    ECheckAction missingEndNode;
    ECheckAction unloadableFeature;
};

// True for Log and Raise: a checker evaluates a check only then, so an ignored check costs nothing.
bool IsCheckEnabled(ECheckAction action);

// Carries out the action for one problem: Log writes message and detail as one line at level 0 of the
// log; Raise throws env::CExceptionUser with the message as description and the detail as details.
// Checkers pass the offending value as the detail, or an empty detail when the message is complete.
void ReportCheck(ECheckAction action, const QString& message, const QString& detail, pmx::CLogger& log);
} // namespace s57
