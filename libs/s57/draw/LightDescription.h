#pragma once
// The short text a chart prints beside a light ("Fl(3) W 10s 12m 15M") and the light's colour token,
// built from the light's attributes. Values come from chart data: non-finite numbers are left out.

#include <QString>
#include <QStringList>

namespace pvc
{
class CDateTimeSpan;
}

namespace s57
{
class CListValue;

// The colour index of the light's sector arc or circle (LITRD, LITGN, LITYW, CHMGD) from COLOUR.
int GetLightColour(const CListValue& colour);

// "Dir", "Aero" or "Fog Det Lt" by the last CATLIT value; "" otherwise.
QString GetLightCategoryText(const CListValue& category);
// The abbreviation of LITCHR ("Fl", "Q+LFl" ...); "" for an unknown character.
QString GetLightCharacterText(int character);
// One text per COLOUR value, in order ("W", "R" ...; "" for a colour without a letter).
QStringList GetLightColourTexts(const CListValue& colour);
// One text per STATUS value, in order ("(occas)", "(temp)" ...; "" for the others).
QStringList GetLightStatusTexts(const CListValue& status);
// SIGGRP cut after each ")": "(2)(1)" gives "(2)" and "(1)"; a rest after the last ")" is a group too.
QStringList SplitSignalGroups(const QString& signalGroup);

// The whole description. Heights are metres and ranges metres; a unit of 12 writes heights in metres
// ("m") and ranges in nautical miles ("M"), another distance unit converts into it. Zero or negative
// period, height and range are left out.
QString GetLightDescription(const CListValue& category, int character, const QString& signalGroup,
                            const CListValue& colour, const pvc::CDateTimeSpan& period, double height,
                            double range, const CListValue& status, int heightUnit, int rangeUnit);
} // namespace s57
