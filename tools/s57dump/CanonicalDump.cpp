/*
 * Turns a loaded cell into text with a fixed order, fit for comparison line by line.
 * WriteCanonical files every discrete and dependent feature under its class and identifier, with
 * the body FeatureLines makes for it, and prints only when all are gathered, because a class line
 * gives its count first. FeatureLines drops derived attributes, normalises the rest through Value,
 * then adds slaves and geometry. Features, attributes and soundings are sorted; slaves and line
 * positions keep the cell's own order.
 */
#include "s57dump/CanonicalDump.h"

#include "s57/Catalogue.h"
#include "s57/Cell.h"
#include "s57/DerivedAttributes.h"
#include "s57/Feature.h"
#include "s57/ListOfAttributes.h"
#include "s57/VectorAreas.h"
#include "s57/VectorPoint.h"
#include "s57/VectorSounding.h"

#include <QLocale>
#include <QStringList>

#include <cmath>
#include <map>
#include <tuple>

using namespace Qt::StringLiterals;

namespace s57dump
{
namespace
{
using Key = std::tuple<unsigned, unsigned, unsigned>;

// Relies on the derived codes forming one unbroken run between these two enumerators; a derived
// code placed outside it would appear in the dump.
bool IsDerived(s57::AttributeCode code)
{
    return code >= s57::eAttrFloating && code <= s57::eAttrLightRangeRank;
}

// Numbers as their shortest decimal, integers without a point, so the file's spelling does not matter.
QString Value(s57::AttributeCode code, const QString& value)
{
    const int type = s57::GetAttributeType(code);
    if (type != s57::eFloat && type != s57::eInteger && type != s57::eEnumerated)
        return value;
    // Text that does not parse, an empty value included, is returned as it stood, with its spaces.
    bool ok = false;
    const double number = value.trimmed().toDouble(&ok);
    if (!ok)
        return value;
    // "7.00" becomes "7", while "12.50" goes on to the line below and becomes "12.5". The bound
    // keeps the cast well inside long long and sends infinity past it.
    if (number == std::trunc(number) && std::abs(number) < 1e15)
        return QString::number(static_cast<long long>(number));
    return QString::number(number, 'g', QLocale::FloatingPointShortest);
}

QString Position(const geo::SCylPoint& p)
{
    return u"%1 %2"_s.arg(p.lat).arg(p.lon);
}

// Sixteen hex digits: AGEN 550, FIDN 1, FIDS 2 give 0226000000010002. The feature lines show the
// same three parts in decimal.
QString LongName(const s57::LongForeignPointer& name)
{
    return u"%1%2%3"_s.arg(uint(name.AGEN), 4, 16, QChar(u'0'))
        .arg(uint(name.FIDN), 8, 16, QChar(u'0'))
        .arg(uint(name.FIDS), 4, 16, QChar(u'0'))
        .toUpper();
}

QStringList FeatureLines(const s57::CFeature& feature)
{
    QStringList lines;
    std::map<QString, QString> attributes;
    // The map orders the attributes by acronym, not by code; emplace keeps the first value should
    // an acronym come twice.
    for (const auto& [code, value] : feature.GetAttributes().GetPairs())
        if (!IsDerived(code))
            attributes.emplace(s57::GetAttributeAcronym(code), Value(code, value));
    for (const auto& [acronym, value] : attributes)
        lines << u"  "_s + acronym + u' ' + value;
    QStringList slaves;
    for (s57::CFeature::CSlaveIterator it(feature); it.Next();)
        slaves << LongName(it.GetSlave()->GetLongName());
    if (!slaves.isEmpty())
        lines << u"  slaves "_s + slaves.join(u' ');

    // A feature that matches none of these casts gets no geometry line, only its attributes and
    // slaves.
    if (const auto* sounding = dynamic_cast<const s57::CFeature_Sounding*>(&feature))
    {
        QStringList soundings;
        // Rounding, not truncation, matters here: a depth stored as slightly under 12.3 must still
        // give 12300.
        for (const auto& s : sounding->GetSounding().GetSoundings())
            soundings << u"  sounding %1 %2"_s.arg(Position(s.position)).arg(std::llround(s.depth * 1000));
        // Sorted as text, not by number, so a position starting with 10 comes before one starting
        // with 9.
        soundings.sort();
        lines << soundings;
    }
    else if (const auto* point = dynamic_cast<const s57::CFeature_Point*>(&feature))
        lines << u"  point "_s + Position(point->GetPoint().GetPosition());
    else if (const auto* line = dynamic_cast<const s57::CFeature_Line*>(&feature))
    {
        // Not sorted, because the order of the positions is the shape of the line.
        QStringList positions;
        for (s57::CFeature_Line::CPositionIterator it(*line, true, geo::SCylRect::World()); it.Next();)
            positions << Position(it.GetPosition());
        lines << u"  line "_s + positions.join(u' ');
    }
    else if (dynamic_cast<const s57::CFeature_Area*>(&feature))
        lines << u"  area"_s;
    return lines;
}
} // namespace

void WriteCanonical(const s57::CCell& cell, QTextStream& out)
{
    std::map<QString, std::map<Key, QStringList>> classes;
    for (const auto* list : {&cell.GetDiscreteFeatures(), &cell.GetDependentFeatures()})
        for (const s57::CFeature* feature : *list)
        {
            // Two features with the same class and identifier share one entry: the later one
            // replaces the earlier, and the class count includes them once.
            const s57::LongForeignPointer& name = feature->GetLongName();
            classes[s57::GetObjectClassAcronym(feature->GetObjectClass())][{name.AGEN, name.FIDN, name.FIDS}] =
                FeatureLines(*feature);
        }
    for (const auto& [acronym, features] : classes)
    {
        out << "class " << acronym << ' ' << features.size() << '\n';
        for (const auto& [key, lines] : features)
        {
            // The zeros pad each part to a fixed least width: 550, 1234 and 7 print as 0550
            // 0000001234 00007.
            out << u"feature %1 %2 %3 %4\n"_s.arg(acronym)
                       .arg(std::get<0>(key), 4, 10, QChar(u'0'))
                       .arg(std::get<1>(key), 10, 10, QChar(u'0'))
                       .arg(std::get<2>(key), 5, 10, QChar(u'0'));
            for (const QString& line : lines)
                out << line << '\n';
        }
    }
}
} // namespace s57dump
