/*
 * Writes a port's tidal levels as one block of read-only text: source note, tide type, a line per
 * available level, station notes and the datum text. A table pairs each level's getter with its
 * labels, and the tide type chooses the label column. Every refresh builds the whole text anew, so
 * a changed datum or unit needs no separate handling here. Without a port the level lines and the
 * datum text are left out.
 */
#include "doc/widgets/PortPageAbsolutes.h"

#include "core/AccessValueFormats.h"
#include "core/ApplicationValueFormats.h"
#include "doc/Feature_Point.h"
#include "doc/PredictorPort.h"
#include "doc/widgets/PortPageParts.h"
#include "doc/widgets/TideHeightWnd.h"
#include "mfcx/widgets/DynamicDialog.h"
#include "pvcui/DistanceFormatter.h"
#include "pvcui/FormatterDB.h"

#include <QPlainTextEdit>

#include <array>

using namespace Qt::StringLiterals;

namespace hv
{
namespace
{
constexpr mfcx::SLayoutItem kAbsolutesLayout[] = {{1000, 1, 1}};

using LevelMethod = bool (CPredictorPort::*)(pvc::CDistance&) const;
// The getter is a member pointer, so one loop can ask for all the levels; it returns false when
// the port has no value.
struct SLevel
{
    LevelMethod source;
    // Other types, semi-diurnal, diurnal.
    std::array<const char*, 3> labels;
};
// The order is that of the printed lines, and the index is the level number GetLevelLabel() takes.
// Moving the mean sea level row means changing kMeanSeaLevel too.
const std::array<SLevel, 7> kLevels = {{
    {&CPredictorPort::GetHighestAstronomicalTide, {"HAT", "HAT", "HAT"}},
    {&CPredictorPort::GetHighestHighWater, {"MHHW or MHWS", "MHWS", "MHHW"}},
    {&CPredictorPort::GetLowestHighWater, {"MLHW or MHWN", "MHWN", "MLHW"}},
    {&CPredictorPort::GetMeanSeaLevel, {"MSL \t", "MSL ", "MSL "}},
    {&CPredictorPort::GetHighestLowWater, {"MHLW or MLWN", "MLWN", "MHLW"}},
    {&CPredictorPort::GetLowestLowWater, {"MLLW or MLWS", "MLWS", "MLLW"}},
    {&CPredictorPort::GetLowestAstronomicalTide, {"LAT", "LAT", "LAT"}},
}};
constexpr int kMeanSeaLevel = 3;
} // namespace

CPortPageAbsolutes::CPortPageAbsolutes(CPredictor* predictor)
    : CPredictorPage(predictor, u"Levels"_s, listenValueFormats), m_text(new QPlainTextEdit(this))
{
    for (const mfcx::SLayoutItem& item : kAbsolutesLayout)
        GetLayout().AddItem(item);
    MakeStatic(this, 0,
               u"Tide Levels are calculated by measuring high and low water levels over a long time.  They "
               u"are not necessarily available for all ports."_s,
               {7, 7, 264, 20});
    MakeStatic(this, 0,
               u"Low water levels may not be available if the drying height is above the low water level."_s,
               {7, 30, 264, 16});
    PlaceControl(this, m_text, kTextId, {7, 50, 264, 137});
    m_text->setReadOnly(true);
    // A tab stop spans eight digits of the edit's font; the tab between label and value in each
    // line relies on it.
    m_text->setTabStopDistance(8 * m_text->fontMetrics().horizontalAdvance(u'0'));
    resize(mfcx::DialogUnitsToPixels(font(), QSize(278, 194)));
}

CPortPageAbsolutes::~CPortPageAbsolutes() = default;

QString CPortPageAbsolutes::GetSourceNote(int kind)
{
    if (kind == 4)
        return u"Predictions for these ports use the harmonic method of this edition. They are equivalent to "
               u"those published by the national tide authority and to the printed tide tables of the "
               u"hydrographic service it serves."_s;
    return u"Predictions for these ports are equivalent to those of the Ostrel tidal prediction software, "
           u"Havrun, from which the tidal data of this edition are all derived."_s;
}

QString CPortPageAbsolutes::GetLevelLabel(int level, int tideType)
{
    if (level < 0 || level >= int(kLevels.size()))
        return {};
    // Types other than 1 and 2 fall to column 0, whose labels name both possibilities: level 1 is
    // "MHHW or MHWS" there, "MHWS" for type 1 and "MHHW" for type 2.
    const int column = tideType == 1 ? 1 : tideType == 2 ? 2 : 0;
    return QString::fromLatin1(kLevels[std::size_t(level)].labels[std::size_t(column)]);
}

QString CPortPageAbsolutes::FormatLevel(const QString& label, double metres, bool msl) const
{
    const CPredictorPort* port = AsPort(GetPredictor());
    // The offset moves the level to the datum in use: 6.5 m with an offset of -3 m gives 3.5 m.
    const double value = metres + (port ? port->GetDatumOffset().GetValue(pvc::CDistance::Metres) : 0);
    QString text;
    if (SValueFormats* formats = GetApplicationValueFormats())
    {
        const CAccess_ValueFormats access(*formats);
        if (const auto db = msl ? access.GetMslHeightFormatterDB() : access.GetHeightFormatterDB())
            if (const auto formatter = db->Get(db->unit))
                text = pvcui::FormatDistance(pvc::CDistance(value, pvc::CDistance::Metres), *formatter);
    }
    // Reached when formats, database or formatter are missing, or the formatter returned nothing.
    if (text.isEmpty())
        text = FormatShownHeight(value);
    return label + u'\t' + text;
}

QString CPortPageAbsolutes::MakeText() const
{
    CPredictorPort* port = AsPort(GetPredictor());
    const CFeature_Point* station = GetPredictor() ? GetPredictor()->GetFeature() : nullptr;
    const int type = port ? port->GetTideType() : 0;
    QString text = GetSourceNote(station ? station->GetKind() : 0) + u"\r\n"_s + u"\r\n"_s;
    text += u"The tide type is "_s + (type == 1   ? u"Semi-Diurnal."_s
                                      : type == 2 ? u"Diurnal."_s
                                                  : u"Unknown."_s);
    text += u"\r\n\r\n"_s;
    // A null port ends the loop before its first pass.
    for (std::size_t i = 0; port && i < kLevels.size(); ++i)
    {
        // Starts from zero on each pass, so no level carries over from the one before.
        pvc::CDistance level(0, pvc::CDistance::Metres);
        // A level the server cannot give has no line; a value that is no number neither.
        if (!(port->*kLevels[i].source)(level) || !std::isfinite(level.GetValue(pvc::CDistance::Metres)))
            continue;
        // Each line brings its own break, so skipped levels leave no gap.
        text += FormatLevel(GetLevelLabel(int(i), type), level.GetValue(pvc::CDistance::Metres),
                            int(i) == kMeanSeaLevel) +
                u"\r\n"_s;
    }
    text += u"\r\n"_s;
    if (const QString notes = GetStationNotes(GetPredictor()); !notes.isEmpty())
        text += notes + u"\r\n"_s;
    if (port)
        text += port->GetHeightsDatumText();
    return text;
}

void CPortPageAbsolutes::RefreshFromModel()
{
    m_text->setPlainText(MakeText());
}
} // namespace hv
