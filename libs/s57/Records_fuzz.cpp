// A whole file through the four record kinds: each data record is read, checked and dumped as a data
// set, geographic reference, feature and vector record, and its attribute list is built. Nothing may
// crash; a list must pack to itself and agree with the record's own attribute lookup.
#include "env/Exception.h"
#include "iso8211/DataDescriptiveRecord.h"
#include "pmx/Logger.h"
#include "pvc/DateTime.h"
#include "s57/CheckSettings.h"
#include "s57/DataSetGeneralInformationRecord.h"
#include "s57/DataSetGeographicReferenceRecord.h"
#include "s57/FeatureRecord.h"
#include "s57/ListOfAttributes.h"
#include "s57/VectorRecord.h"
#include "win/FrameworkException.h"

#include <QTextStream>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace
{
// Runs the validity checks for both exchange purposes and then dumps the record with four flag
// sets. The record's real kind is not considered, so each class also meets records it was not made
// for.
void CheckAndDump(const s57::CDataRecord& record)
{
    pmx::CLogger log;
    s57::SCheckSettings settings;
    settings.group = s57::ECheckAction::Log;
    for (int exchangePurpose : {1, 2})
    {
        try
        {
            record.CheckValidity(0, exchangePurpose, log, settings);
        }
        catch (const env::CExceptionUser& e)
        {
            // A refused record is a normal outcome here, but the refusal must carry a description;
            // an empty one counts as a failure and aborts.
            if (e.GetDescription().isEmpty())
                std::abort();
        }
    }
    QString text;
    QTextStream out(&text);
    for (unsigned flags : {0u, 0x02u, 0x20u, 0x42u})
        record.DumpText(out, flags);
}

// The results are dropped on purpose: the getters only have to return on damaged input. The
// outputs start at zero or empty, so a getter that fails without writing leaves them defined.
void ReadGeneralInformation(const s57::CDataSetGeneralInformationRecord& record)
{
    std::uint32_t number = 0;
    record.GetEdition(number);
    record.GetUpdateNumber(number);
    for (int i = 0; i < 8; ++i)
        record.GetRecordCount(number, i);
    pvc::CDateTime date;
    record.GetIssueDate(date);
    record.GetUpdateApplicationDate(date);
    int product = 0;
    record.GetProductSpecification(product);
    QString text;
    record.GetProductSpecificationText(text);
    double edition = 0;
    record.GetProductSpecificationEdition(edition);
}

void ReadFeature(const s57::CFeatureRecord& record)
{
    s57::LongForeignPointer name;
    record.GetObjectIdentifier(name);
    s57::CListOfAttributes list;
    try
    {
        list.LoadFromFeatureRecord(record);
    }
    catch (const env::CExceptionUser&)
    {
        // A load that throws must leave the list without a block, not half filled.
        if (list.GetBlock() != nullptr)
            std::abort();
        return;
    }
    // Packing the list's own pairs again must give an equal list, which ties GetPairs, Pack and
    // the comparison together.
    s57::CListOfAttributes repacked;
    repacked.Pack(list.GetPairs());
    if (!(repacked == list))
        std::abort();
    // The cap of 64 bounds the work, as every code costs another lookup in the record.
    for (int i = 0; i < list.GetCount() && i < 64; ++i)
    {
        const std::uint16_t code = list.GetCode(i);
        QString value;
        const iso8211::AccessStatus status = record.FindAttribute(code, value);
        const char16_t* listed = nullptr;
        // Only a valid or empty value has to be in the list. The record's text is cut at its first
        // NUL before comparing, so A, B, NUL, C compares as AB; with no NUL, indexOf gives -1 and
        // left(-1) keeps the whole text.
        if ((status == iso8211::eDataValid || status == iso8211::eSubfieldEmpty) &&
            (!list.FindValue(code, listed) || s57::BlockText(listed) != value.left(value.indexOf(QChar(0)))))
            std::abort();
    }
}

void ReadVector(const s57::CVectorRecord& record)
{
    s57::CListOfAttributes list;
    try
    {
        list.LoadFromVectorRecord(record);
    }
    catch (const env::CExceptionUser&)
    {
        // Unlike ReadFeature, this goes on after a refused list, since the pointer below is read
        // from the record itself.
        if (list.GetBlock() != nullptr)
            std::abort();
    }
    s57::RecordName name;
    record.GetVectorPointer(name, 0, 0);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const iso8211::Bytes file(reinterpret_cast<const std::byte*>(data), size);
    iso8211::CDataDescriptiveRecord ddr(file);
    try
    {
        if (!ddr.CreateDataDescriptions())
            return 0;
    }
    catch (const win::CInvalidArgException&)
    {
        // A description can be refused by a false result or by this exception; either way there
        // are no records to read.
        return 0;
    }
    std::uint32_t offset = 0;
    ddr.GetRecordLength(offset);
    while (offset < size)
    {
        const iso8211::Bytes bytes = file.subspan(offset);
        const s57::CDataSetGeneralInformationRecord general(bytes, &ddr);
        std::uint32_t length = 0;
        // A zero length must end the walk, or offset would stay put and the loop would not finish.
        if (!general.GetRecordLength(length) || length == 0)
            break;
        const s57::CDataSetGeographicReferenceRecord geographic(bytes, &ddr);
        const s57::CFeatureRecord feature(bytes, &ddr);
        const s57::CVectorRecord vector(bytes, &ddr);
        // The casts give the list one element type, as the four pointers have different ones.
        for (const s57::CDataRecord* record :
             {static_cast<const s57::CDataRecord*>(&general), static_cast<const s57::CDataRecord*>(&geographic),
              static_cast<const s57::CDataRecord*>(&feature), static_cast<const s57::CDataRecord*>(&vector)})
            CheckAndDump(*record);
        ReadGeneralInformation(general);
        ReadFeature(feature);
        ReadVector(vector);
        offset += length;
    }
    return 0;
}
