// Cells made and read by an independent implementation (see testing/iso8211/cells): our reader must find
// the same data set values and record identifiers in them.
#include "iso8211/DataDescriptiveRecord.h"
#include "s57/DataRecord.h"
#include "testing/TestData.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>

#include <cstdlib>

using namespace Qt::StringLiterals;

namespace
{
// A file that can't be opened gives the same empty array as an empty file, so the test asserts on
// emptiness before it compares anything.
QByteArray ReadSource(const QString& relative)
{
    QFile file(zvtest::SourceFile(relative));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Both sides write their numbers through this one format, since the facts are compared as text.
// Twelve significant digits keep any 32-bit value exact and free of an exponent: 4294967295 has
// ten.
QString Number(double value)
{
    return QString::number(value, 'g', 12);
}

// "DSID_EXPP" = "1", "vector 120 1", "feature 7" = "PRIM=2 GRUP=2 ...": the facts both readers report.
using Facts = QMap<QString, QString>;

// The keys under DSID are taken as they stand, so the JSON must already spell them as FactsOfCell
// builds them, prefix included.
Facts FactsOfJson(const QJsonObject& json)
{
    Facts facts;
    const QJsonObject dsid = json[u"DSID"_s].toObject();
    for (auto it = dsid.begin(); it != dsid.end(); ++it)
        facts[it.key()] = it.value().isString() ? it.value().toString() : Number(it.value().toDouble());
    for (const QJsonValue& vector : json[u"vectors"_s].toArray())
        facts[u"vector %1 %2"_s.arg(vector[u"RCNM"_s].toInt()).arg(vector[u"RCID"_s].toInt())] = u"present"_s;
    for (const QJsonValue& feature : json[u"features"_s].toArray())
    {
        QString text;
        // The order of the keys and the blank after each value are part of the compared text, so
        // FactsOfCell must list the same six in the same order.
        for (const char16_t* key : {u"PRIM", u"GRUP", u"OBJL", u"AGEN", u"FIDN", u"FIDS"})
            text +=
                QString::fromUtf16(key) + u'=' + Number(feature[QString::fromUtf16(key)].toDouble()) + u' ';
        facts[u"feature "_s + Number(feature[u"RCID"_s].toDouble())] = text;
    }
    return facts;
}

Facts FactsOfCell(const QByteArray& cell)
{
    Facts facts;
    const iso8211::Bytes bytes(reinterpret_cast<const std::byte*>(cell.constData()),
                               static_cast<std::size_t>(cell.size()));
    iso8211::CDataDescriptiveRecord ddr(bytes);
    if (!ddr.CreateDataDescriptions())
        return facts;
    std::uint32_t offset = 0;
    // The descriptive record stands first in the cell, so its length is the offset of the first
    // data record.
    ddr.GetRecordLength(offset);
    while (offset < bytes.size())
    {
        const s57::CDataRecord record(bytes.subspan(offset), &ddr);
        std::uint32_t length = 0;
        // Without a length the next record can't be found. The facts gathered so far are returned,
        // and the missing ones show up as differences.
        if (!record.GetRecordLength(length))
            break;
        // The step comes before the checks below, so a record without a readable name is passed
        // over instead of being read again without end.
        offset += length;
        std::string_view tag;
        record.GetLevelOneFieldTag(tag);
        s57::RecordName name;
        if (record.GetRecordName(name) != iso8211::eDataValid)
            continue;
        // Whichever of the unsigned readers fits the subfield's width.
        const auto number = [&](std::string_view field, const char* label)
        {
            std::uint32_t u32 = 0;
            std::uint16_t u16 = 0;
            std::uint8_t u8 = 0;
            if (record.GetU32(u32, field, 0, label, 0) == iso8211::eDataValid)
                return Number(u32);
            if (record.GetU16(u16, field, 0, label, 0) == iso8211::eDataValid)
                return Number(u16);
            if (record.GetU8(u8, field, 0, label, 0) == iso8211::eDataValid)
                return Number(u8);
            // Number gives no such text for an integer, so an unreadable subfield can't pass for a
            // value, not even for 0.
            return u"?"_s;
        };
        const auto text = [&](std::string_view field, const char* label)
        {
            QString value;
            const int status = record.GetString(value, field, 0, label, 0);
            // An empty subfield is a proper answer and compares as an empty text; any other
            // failure becomes the question mark.
            return status == iso8211::eDataValid || status == iso8211::eSubfieldEmpty ? value : u"?"_s;
        };
        if (tag == "DSID")
        {
            for (const char* label : {"EXPP", "INTU", "PRSP", "PROF", "AGEN"})
                facts[u"DSID_"_s + QLatin1StringView(label)] = number("DSID", label);
            for (const char* label : {"DSNM", "EDTN", "UPDN", "UADT", "ISDT", "PSDN", "PRED", "COMT"})
                facts[u"DSID_"_s + QLatin1StringView(label)] = text("DSID", label);
            // The edition is held as text but compared as a number, so "03.1" and "3.1" both give
            // "3.1".
            facts[u"DSID_STED"_s] = Number(text("DSID", "STED").toDouble());
            for (const char* label :
                 {"DSTR", "AALL", "NALL", "NOMR", "NOCR", "NOGR", "NOLR", "NOIN", "NOCN", "NOED", "NOFA"})
                facts[u"DSSI_"_s + QLatin1StringView(label)] = number("DSSI", label);
        }
        else if (tag == "DSPM")
        {
            for (const char* label :
                 {"HDAT", "VDAT", "SDAT", "CSCL", "DUNI", "HUNI", "PUNI", "COUN", "COMF", "SOMF"})
                facts[u"DSPM_"_s + QLatin1StringView(label)] = number("DSPM", label);
            facts[u"DSPM_COMT"_s] = text("DSPM", "COMT");
        }
        else if (tag == "VRID")
        {
            // Only the identifier of a vector is recorded; its geometry and attributes are not
            // compared.
            facts[u"vector %1 %2"_s.arg(name.RCNM).arg(name.RCID)] = u"present"_s;
        }
        else if (tag == "FRID")
        {
            QString line;
            for (const auto& [field, label] : {std::pair{"FRID", "PRIM"},
                                               {"FRID", "GRUP"},
                                               {"FRID", "OBJL"},
                                               {"FOID", "AGEN"},
                                               {"FOID", "FIDN"},
                                               {"FOID", "FIDS"}})
                line += QLatin1StringView(label) + u'=' + number(field, label) + u' ';
            facts[u"feature "_s + Number(name.RCID)] = line;
        }
    }
    return facts;
}

TEST(IndependentCells, OurReaderFindsWhatTheirReaderFinds)
{
    for (const QString& stem : {u"gdal-cell"_s, u"writer-cell"_s})
    {
        SCOPED_TRACE(stem.toStdString());
        const QByteArray expected = ReadSource(u"testing/iso8211/cells/"_s + stem + u".json"_s);
        ASSERT_FALSE(expected.isEmpty());
        // The two cells lie in different directories: the writer's cell is shared with the fuzz
        // data, and only its JSON is kept beside the other.
        const QByteArray cell = stem == u"gdal-cell"_s ? ReadSource(u"testing/iso8211/cells/gdal-cell.000"_s)
                                                       : ReadSource(u"libs/s57/fuzz/DataRecord/cell.000"_s);
        ASSERT_FALSE(cell.isEmpty());
        const Facts theirs = FactsOfJson(QJsonDocument::fromJson(expected).object());
        const Facts ours = FactsOfCell(cell);
        // Two empty maps would be equal, so this keeps the comparison from passing on nothing. A
        // cell with both header records yields 36 facts (25 from DSID and DSSI, 11 from DSPM), so
        // over 40 also demands at least five vectors or features.
        EXPECT_GT(theirs.size(), 40);
        EXPECT_EQ(ours, theirs);
    }
}
} // namespace
