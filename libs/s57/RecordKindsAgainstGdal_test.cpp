// The record kinds read the cells of an independent writer and reader (see testing/iso8211/cells) as
// that reader does: data set values, feature identifiers, long names, pointers and attribute values, and
// vector pointers.
#include "iso8211/DataDescriptiveRecord.h"
#include "pmx/Logger.h"
#include "pvc/DateTime.h"
#include "pvc/TimeZone.h"
#include "s57/Catalogue.h"
#include "s57/CheckSettings.h"
#include "s57/DataSetGeneralInformationRecord.h"
#include "s57/DataSetGeographicReferenceRecord.h"
#include "s57/FeatureRecord.h"
#include "s57/ListOfAttributes.h"
#include "s57/VectorRecord.h"
#include "testing/TestData.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <map>
#include <memory>

using namespace Qt::StringLiterals;
using iso8211::AccessStatus;

namespace
{
constexpr AccessStatus kOk = iso8211::eDataValid;

// Both sides of a comparison go through this form, so an integer 10 and a JSON 10.0 both become
// "10". Twelve significant digits keep a 32-bit value whole, since 4294967295 has ten.
QString Number(double value)
{
    return QString::number(value, 'g', 12);
}

// A JSON value as text: numbers in one form, arrays as their items joined by blanks.
QString Text(const QJsonValue& value)
{
    if (value.isArray())
    {
        // The recursion flattens nested arrays: [[1, 2], [3]] gives "1 2 3".
        QStringList items;
        for (const QJsonValue& item : value.toArray())
            items << Text(item);
        return items.join(u' ');
    }
    // Null and missing values become empty text, which equals the join of an empty list on our
    // side.
    if (value.isNull() || value.isUndefined())
        return {};
    return value.isString() ? value.toString() : Number(value.toDouble());
}

// A cell file cut into its data records. `records` holds views into `bytes`, and the typed records
// from Find are built on those views and on the `ddr` pointer, so the cell has to outlive what
// Find returns.
struct SCell
{
    QByteArray bytes;
    std::unique_ptr<iso8211::CDataDescriptiveRecord> ddr;
    std::vector<iso8211::Bytes> records;

    explicit SCell(const QString& path) : bytes(zvtest::ReadSourceFile(path))
    {
        const iso8211::Bytes file(reinterpret_cast<const std::byte*>(bytes.constData()),
                                  static_cast<std::size_t>(bytes.size()));
        ddr = std::make_unique<iso8211::CDataDescriptiveRecord>(file);
        // A constructor can't use the ASSERT macros, which return from the function, so a failure
        // is noted here and the reading goes on.
        EXPECT_TRUE(ddr->CreateDataDescriptions());
        std::uint32_t offset = 0;
        // The descriptive record comes first in the file, so its length is the offset of the first
        // data record.
        ddr->GetRecordLength(offset);
        while (offset < file.size())
        {
            const iso8211::CRecord record(file.subspan(offset));
            std::uint32_t length = 0;
            // A length of 0 would leave the offset where it is and loop without end. An unreadable
            // length also ends the walk, with the records found so far kept.
            if (!record.GetRecordLength(length) || length == 0)
                break;
            records.push_back(file.subspan(offset, length));
            offset += length;
        }
    }

    // Lays an R over each record in turn and keeps those whose level one field has the given tag,
    // in file order. The tag alone selects, so the caller must pass the one that belongs to R.
    template <class R>
    std::vector<R> Find(std::string_view levelOneTag) const
    {
        std::vector<R> found;
        for (const iso8211::Bytes record : records)
        {
            R typed(record, ddr.get());
            std::string_view tag;
            if (typed.GetLevelOneFieldTag(tag) == kOk && tag == levelOneTag)
                found.push_back(typed);
        }
        return found;
    }
};

// The data set values as GDAL names them, read by the two data set records' own readers.
std::map<QString, QString> DataSetValues(const SCell& cell)
{
    std::map<QString, QString> values;
    const auto general = cell.Find<s57::CDataSetGeneralInformationRecord>("DSID");
    const auto geographic = cell.Find<s57::CDataSetGeographicReferenceRecord>("DSPM");
    // Without exactly one record of each kind the map stays empty, and the comparison with GDAL's
    // values then fails instead of indexing an empty vector below.
    if (general.size() != 1 || geographic.size() != 1)
        return values;
    const s57::CDataSetGeneralInformationRecord& g = general[0];
    const s57::CDataSetGeographicReferenceRecord& p = geographic[0];
    // A failed read is stored as its status under the same key, so the mismatch printed by the
    // test tells which value failed and how.
    const auto put = [&values](const char* key, AccessStatus status, const QString& value)
    { values[QString::fromLatin1(key)] = status == kOk ? value : u"<status %1>"_s.arg(status); };
    const auto text = [&](const char* key, auto reader)
    {
        QString value;
        const AccessStatus status = reader(value);
        // An empty text reads as status 8 here and as "" there.
        put(key, status == iso8211::eSubfieldEmpty ? kOk : status, value);
    };
    // The `value` argument only selects the integer or floating type the reader fills, as in
    // std::uint8_t{}. It is widened to double before formatting, so that an 8-bit value appears as
    // a number and not as a character.
    const auto number = [&](const char* key, auto value, auto reader)
    {
        const AccessStatus status = reader(value);
        put(key, status, Number(static_cast<double>(value)));
    };
    // Takes a member function pointer because both date readers have the same signature. The date
    // is written as eight digits, for instance 20240305 for 5 March 2024; if the read failed,
    // `put` drops that text and stores the status.
    const auto date = [&](const char* key, AccessStatus (s57::CDataSetGeneralInformationRecord::*reader)(pvc::CDateTime&) const)
    {
        pvc::CDateTime value;
        const AccessStatus status = (g.*reader)(value);
        int y = 0, m = 0, d = 0;
        value.GetDate(y, m, d, pvc::CTimeZone::GetDefault(), 2);
        put(key, status, QString::asprintf("%04d%02d%02d", y, m, d));
    };
    number("DSID_EXPP", int{}, [&](int& v) { return g.GetExchangePurpose(v); });
    number("DSID_INTU", std::uint8_t{}, [&](std::uint8_t& v) { return g.GetIntendedUsage(v); });
    text("DSID_DSNM", [&](QString& v) { return g.GetDataSetName(v); });
    number("DSID_EDTN", std::uint32_t{}, [&](std::uint32_t& v) { return g.GetEdition(v); });
    number("DSID_UPDN", std::uint32_t{}, [&](std::uint32_t& v) { return g.GetUpdateNumber(v); });
    date("DSID_UADT", &s57::CDataSetGeneralInformationRecord::GetUpdateApplicationDate);
    date("DSID_ISDT", &s57::CDataSetGeneralInformationRecord::GetIssueDate);
    number("DSID_PRSP", int{}, [&](int& v) { return g.GetProductSpecificationCode(v); });
    // Subfields such as PSDN are fetched by field tag, occurrence, label and repeat index through
    // the general readers, where the neighbouring lines use a reader for the one value.
    text("DSID_PSDN", [&](QString& v) { return g.GetString(v, "DSID", 0, "PSDN", 0); });
    number("DSID_PRED", double{}, [&](double& v) { return g.GetProductSpecificationEdition(v); });
    number("DSID_PROF", std::uint8_t{}, [&](std::uint8_t& v) { return g.GetU8(v, "DSID", 0, "PROF", 0); });
    number("DSID_AGEN", std::uint16_t{}, [&](std::uint16_t& v) { return g.GetAgency(v); });
    text("DSID_COMT", [&](QString& v) { return g.GetComment(v); });
    number("DSSI_DSTR", std::uint8_t{}, [&](std::uint8_t& v) { return g.GetU8(v, "DSSI", 0, "DSTR", 0); });
    number("DSSI_AALL", std::uint8_t{}, [&](std::uint8_t& v) { return g.GetAttfLexicalLevel(v); });
    number("DSSI_NALL", std::uint8_t{}, [&](std::uint8_t& v) { return g.GetNatfLexicalLevel(v); });
    // The position in this array is the index handed to GetRecordCount, from 0 for DSSI_NOMR to 7
    // for DSSI_NOFA, so the order must not change.
    const char* counts[] = {"DSSI_NOMR", "DSSI_NOCR", "DSSI_NOGR", "DSSI_NOLR",
                            "DSSI_NOIN", "DSSI_NOCN", "DSSI_NOED", "DSSI_NOFA"};
    for (int i = 0; i < 8; ++i)
        number(counts[i], std::uint32_t{}, [&](std::uint32_t& v) { return g.GetRecordCount(v, i); });
    // The temporary byte array behind constData() lives until the whole call ends, and `put`
    // copies the key into a QString before that.
    for (const char* label : {"HDAT", "COUN"})
        number((u"DSPM_"_s + QLatin1StringView(label)).toLatin1().constData(),
               std::uint8_t{}, [&](std::uint8_t& v) { return p.GetU8(v, "DSPM", 0, label, 0); });
    number("DSPM_VDAT", std::uint8_t{}, [&](std::uint8_t& v) { return p.GetVerticalDatum(v); });
    number("DSPM_SDAT", std::uint8_t{}, [&](std::uint8_t& v) { return p.GetSoundingDatum(v); });
    number("DSPM_CSCL", std::uint32_t{}, [&](std::uint32_t& v) { return p.GetCompilationScale(v); });
    number("DSPM_DUNI", std::uint8_t{}, [&](std::uint8_t& v) { return p.GetDepthUnits(v); });
    number("DSPM_HUNI", std::uint8_t{}, [&](std::uint8_t& v) { return p.GetHeightUnits(v); });
    number("DSPM_PUNI", std::uint8_t{}, [&](std::uint8_t& v) { return p.GetPositionalAccuracyUnits(v); });
    number("DSPM_COMF", std::uint32_t{}, [&](std::uint32_t& v) { return p.GetCoordinateMultiplicationFactor(v); });
    number("DSPM_SOMF", std::uint32_t{}, [&](std::uint32_t& v) { return p.GetU32(v, "DSPM", 0, "SOMF", 0); });
    text("DSPM_COMT", [&](QString& v) { return p.GetString(v, "DSPM", 0, "COMT", 0); });
    return values;
}

// Zero padding gives 4 + 8 + 4 hexadecimal digits, the form of the long names compared here:
// agency 550, FIDN 1 and FIDS 1 give 0226000000010001.
QString Hex(const s57::LongForeignPointer& name)
{
    return QString::asprintf("%04X%08X%04X", name.AGEN, name.FIDN, name.FIDS);
}

// One feature's values under GDAL's names; attributes by the acronyms GDAL reports, read from our
// attribute list as numbers where GDAL gives numbers.
std::map<QString, QString> FeatureValues(const s57::CFeatureRecord& record, const QJsonObject& attributes)
{
    std::map<QString, QString> values;
    // An unreadable value becomes "?" instead of being left out, so the entries of the joined
    // lists below stay in step with their pointers.
    const auto u8 = [&](std::string_view tag, std::string_view label, int occurrence = 0, int repeat = 0)
    {
        std::uint8_t v = 0;
        return record.GetU8(v, tag, occurrence, label, repeat) == kOk ? Number(v) : u"?"_s;
    };
    values[u"PRIM"_s] = u8("FRID", "PRIM");
    values[u"GRUP"_s] = u8("FRID", "GRUP");
    values[u"OBJL"_s] = Number(record.GetObjectClass());
    s57::LongForeignPointer id;
    // If the identifier can't be read, its four keys are missing from the map, which fails the
    // comparison where GDAL reports them.
    if (record.GetObjectIdentifier(id) == kOk)
    {
        values[u"AGEN"_s] = Number(id.AGEN);
        values[u"FIDN"_s] = Number(id.FIDN);
        values[u"FIDS"_s] = Number(id.FIDS);
        values[u"LNAM"_s] = Hex(id);
    }
    QStringList refs, rind;
    // The iterator steps through the repeats within each occurrence of the field; both indexes go
    // to the readers, so the pointer and its RIND come from the same entry.
    for (s57::CDataRecord::CFieldIterator it(record, "FFPT"); it.Next();)
    {
        s57::LongForeignPointer pointer;
        refs << (record.GetFeaturePointer(pointer, it.GetOccurrence(), it.GetRepeatIndex()) == kOk ? Hex(pointer) : u"?"_s);
        rind << u8("FFPT", "RIND", it.GetOccurrence(), it.GetRepeatIndex());
    }
    // A feature without pointers still gets these keys, with empty text.
    values[u"LNAM_REFS"_s] = refs.join(u' ');
    values[u"FFPT_RIND"_s] = rind.join(u' ');
    QStringList rcnm, rcid, ornt, usag, mask;
    // Each step appends one item to all five lists, so the item at a given position in each list
    // belongs to the same spatial pointer.
    for (s57::CDataRecord::CFieldIterator it(record, "FSPT"); it.Next();)
    {
        s57::RecordName name;
        const bool read = record.GetSpatialPointer(name, it.GetOccurrence(), it.GetRepeatIndex()) == kOk;
        rcnm << (read ? Number(name.RCNM) : u"?"_s);
        rcid << (read ? Number(name.RCID) : u"?"_s);
        ornt << u8("FSPT", "ORNT", it.GetOccurrence(), it.GetRepeatIndex());
        usag << u8("FSPT", "USAG", it.GetOccurrence(), it.GetRepeatIndex());
        mask << u8("FSPT", "MASK", it.GetOccurrence(), it.GetRepeatIndex());
    }
    values[u"NAME_RCNM"_s] = rcnm.join(u' ');
    values[u"NAME_RCID"_s] = rcid.join(u' ');
    values[u"ORNT"_s] = ornt.join(u' ');
    values[u"USAG"_s] = usag.join(u' ');
    values[u"MASK"_s] = mask.join(u' ');

    s57::CListOfAttributes list;
    list.LoadFromFeatureRecord(record);
    // The loop follows the attributes GDAL reports, so the comparison covers these and not others
    // that our list may hold.
    for (auto it = attributes.begin(); it != attributes.end(); ++it)
    {
        // GDAL's key is an acronym, while the list is searched by code; CAttribute translates
        // between them.
        const std::uint32_t code = static_cast<std::uint32_t>(s57::CAttribute(it.key()).GetCode());
        double number = 0;
        const char16_t* text = nullptr;
        // The JSON type decides the reader: a number is read with GetDouble and formatted like
        // GDAL's, anything else is compared as text. A failed lookup leaves a marker in angle
        // brackets to show up in the mismatch.
        if (it.value().isDouble())
            values[it.key()] = list.GetDouble(number, code) ? Number(number) : u"<not a number>"_s;
        else
            values[it.key()] = list.FindValue(code, text) ? s57::BlockText(text) : u"<absent>"_s;
    }
    return values;
}

TEST(RecordKindsAgainstGdal, MakersOwnProduct)
{
    // Product 100 with the maker's attributes: the data set names the product, its features pass the
    // checks whatever their group, and the maker's attributes are found by their codes.
    const SCell cell(u"testing/iso8211/cells/maker-cell.000"_s);
    const auto general = cell.Find<s57::CDataSetGeneralInformationRecord>("DSID");
    ASSERT_EQ(general.size(), 1u);
    int product = 0;
    EXPECT_EQ(general[0].GetProductSpecification(product), kOk);
    EXPECT_EQ(product, 100);
    s57::SCheckSettings settings;
    // With Raise a complaint about the group becomes an exception, which the EXPECT_NO_THROW
    // checks below would report. Complaints about the object class are ignored.
    settings.group = s57::ECheckAction::Raise;
    settings.objectClass = s57::ECheckAction::Ignore;
    pmx::CLogger log;
    EXPECT_NO_THROW(general[0].CheckValidity(100, 1, log, settings));
    const auto features = cell.Find<s57::CFeatureRecord>("FRID");
    ASSERT_FALSE(features.empty());
    // Guards against the loop passing without having met a feature that carries the maker's
    // attribute.
    bool found = false;
    for (const s57::CFeatureRecord& feature : features)
    {
        EXPECT_NO_THROW(feature.CheckValidity(100, 1, log, settings));
        s57::CListOfAttributes list;
        list.LoadFromFeatureRecord(feature);
        double depth = 0;
        // Features without attribute 45103 are skipped; the one that has it must also carry 45000.
        if (list.GetDouble(depth, 45103))
        {
            found = true;
            // An exact comparison works because 12.5 has an exact binary form.
            EXPECT_EQ(depth, 12.5);
            const char16_t* station = nullptr;
            // ASSERT leaves the test if the value is absent, so BlockText isn't given the null
            // pointer.
            ASSERT_TRUE(list.FindValue(45000, station));
            EXPECT_EQ(s57::BlockText(station), u"station 17"_s);
        }
    }
    EXPECT_TRUE(found);
}

TEST(RecordKindsAgainstGdal, ReadAsTheirReaderReads)
{
    // One file holds the features and vectors of the three cells, keyed by stem; the data set
    // values come from a separate JSON file for each stem.
    const QJsonObject records =
        QJsonDocument::fromJson(zvtest::ReadSourceFile(u"testing/iso8211/cells/records.json"_s)).object();
    for (const QString& stem : {u"gdal-cell"_s, u"writer-cell"_s, u"maker-cell"_s})
    {
        SCOPED_TRACE(stem.toStdString());
        // The writer's cell is read from the fuzzing folder, though its JSON lies with the others.
        const SCell cell(stem == u"writer-cell"_s ? u"libs/s57/fuzz/DataRecord/cell.000"_s
                                                  : u"testing/iso8211/cells/"_s + stem + u".000"_s);

        const QJsonObject dsid = QJsonDocument::fromJson(zvtest::ReadSourceFile(u"testing/iso8211/cells/"_s + stem +
                                                                                u".json"_s))
                                     .object()[u"DSID"_s]
                                     .toObject();
        std::map<QString, QString> theirs;
        for (auto it = dsid.begin(); it != dsid.end(); ++it)
        {
            // These three are text in the JSON but numbers from our readers. Going through a
            // double gives both one form: the text "2.0" becomes "2", as our 2.0 does.
            const bool numberAsText = it.key() == u"DSID_EDTN"_s || it.key() == u"DSID_UPDN"_s ||
                                      it.key() == u"DSID_PRED"_s;
            if (it.key() != u"DSID_STED"_s) // the standard's edition has no reader of its own
                theirs[it.key()] = numberAsText ? Number(it.value().toString().toDouble()) : Text(it.value());
        }
        // Map equality also compares the keys, so a value that just one side has fails the test as
        // a differing one does.
        EXPECT_EQ(DataSetValues(cell), theirs);

        const QJsonObject json = records[stem].toObject();
        // The pointers refer into `featureRecords`, which must stay alive and unchanged while this
        // map is used.
        std::map<std::uint32_t, const s57::CFeatureRecord*> features;
        const auto featureRecords = cell.Find<s57::CFeatureRecord>("FRID");
        for (const s57::CFeatureRecord& record : featureRecords)
        {
            s57::RecordName name;
            if (record.GetRecordName(name) == kOk)
                features[name.RCID] = &record;
        }
        const QJsonArray theirFeatures = json[u"features"_s].toArray();
        // Two features with the same RCID share one map entry, so a duplicate shows here as a
        // smaller count.
        EXPECT_EQ(features.size(), static_cast<std::size_t>(theirFeatures.size()));
        for (const QJsonValue& value : theirFeatures)
        {
            const QJsonObject feature = value.toObject();
            const auto rcid = static_cast<std::uint32_t>(feature[u"RCID"_s].toInt());
            SCOPED_TRACE(rcid);
            // Must stop the test, since operator[] would otherwise insert a null pointer for a
            // missing RCID and it would be dereferenced below.
            ASSERT_TRUE(features.count(rcid));
            const QJsonObject attributes = feature[u"attributes"_s].toObject();
            std::map<QString, QString> expected;
            for (auto it = feature.begin(); it != feature.end(); ++it)
            {
                // RCID served to find the record and is not among FeatureValues' keys; the nested
                // attributes are added one by one below, at the same level as the other values, as
                // FeatureValues does.
                if (it.key() != u"RCID"_s && it.key() != u"attributes"_s)
                    expected[it.key()] = Text(it.value());
            }
            for (auto it = attributes.begin(); it != attributes.end(); ++it)
                expected[it.key()] = Text(it.value());
            EXPECT_EQ(FeatureValues(*features[rcid], attributes), expected);
        }

        // Keyed by RCNM and RCID together, the pair that vector pointers also use to name a
        // record.
        std::map<std::pair<int, std::uint32_t>, QString> ourVectors;
        for (const s57::CVectorRecord& record : cell.Find<s57::CVectorRecord>("VRID"))
        {
            s57::RecordName name;
            if (record.GetRecordName(name) != kOk)
                continue;
            QStringList pointers;
            for (s57::CDataRecord::CFieldIterator it(record, "VRPT"); it.Next();)
            {
                s57::RecordName pointer;
                QStringList items;
                // A part that can't be read is left out, so the text becomes shorter than GDAL's
                // and the comparison fails.
                if (record.GetVectorPointer(pointer, it.GetOccurrence(), it.GetRepeatIndex()) == kOk)
                    items << Number(pointer.RCNM) << Number(pointer.RCID);
                for (const char* label : {"ORNT", "USAG", "TOPI", "MASK"})
                {
                    std::uint8_t v = 0;
                    if (record.GetU8(v, "VRPT", it.GetOccurrence(), label, it.GetRepeatIndex()) == kOk)
                        items << Number(v);
                }
                // A pointer to node 120/1 whose four codes are 255 reads "120 1 255 255 255 255";
                // the pointers of one record are then joined by " | ".
                pointers << items.join(u' ');
            }
            ourVectors[{name.RCNM, name.RCID}] = pointers.join(u" | "_s);
        }
        std::map<std::pair<int, std::uint32_t>, QString> theirVectors;
        for (const QJsonValue& value : json[u"vectors"_s].toArray())
        {
            const QJsonObject vector = value.toObject();
            QStringList pointers;
            // Text joins the items in the order of the JSON array, which therefore has to be RCNM,
            // RCID, ORNT, USAG, TOPI, MASK to match our side.
            for (const QJsonValue& pointer : vector[u"VRPT"_s].toArray())
                pointers << Text(pointer);
            theirVectors[{vector[u"RCNM"_s].toInt(), static_cast<std::uint32_t>(vector[u"RCID"_s].toInt())}] =
                pointers.join(u" | "_s);
        }
        // A vector without pointers has empty text on both sides but keeps its key, so a record
        // that one side lacks is noticed too.
        EXPECT_EQ(ourVectors, theirVectors);
    }
}
} // namespace
