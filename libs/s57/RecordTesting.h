#pragma once
// What the record-kind tests share: the cell DDR, records made over it, a check run that tells its
// outcome as one text, and dumps in a fixed locale.

#include "env/Exception.h"
#include "iso8211/DataDescriptiveRecord.h"
#include "pmx/LocaleProvider.h"
#include "pmx/Logger.h"
#include "s57/CheckSettings.h"
#include "s57/DataRecord.h"
#include "testing/TestData.h"
#include "testing/iso8211/S57Writer.h"
#include "win/FrameworkException.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QStringList>
#include <QTextStream>

#include <iterator>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace s57test
{
// Every action of the record checks set to one value.
inline s57::SCheckSettings AllChecks(s57::ECheckAction action)
{
    s57::SCheckSettings s;
    for (s57::ECheckAction* a :
         {&s.recordName, &s.intendedUsage, &s.applicationProfile, &s.attfLexicalLevel, &s.natfLexicalLevel,
          &s.dataStructure, &s.cartographicRecordCount, &s.faceRecordCount, &s.horizontalDatum, &s.depthUnits,
          &s.heightUnits, &s.positionalAccuracyUnits, &s.coordinateUnits, &s.soundingFactor, &s.updateInstruction,
          &s.geometricPrimitive, &s.objectClass, &s.group})
        *a = action;
    return s;
}

// A dump against its expected file under libs/s57/testdata/dumps; on a difference the text made is left
// beside the test as <name>.actual for review.
inline void ExpectDump(const QString& actual, const QString& name)
{
    const QString expected = QString::fromUtf8(zvtest::ReadSourceFile(QStringLiteral("libs/s57/testdata/dumps/") + name));
    EXPECT_EQ(actual.toStdString(), expected.toStdString()) << name.toStdString();
    if (actual != expected)
    {
        QFile file(name + QStringLiteral(".actual"));
        if (file.open(QIODevice::WriteOnly))
            file.write(actual.toUtf8());
    }
}

class CLines : public pmx::CLogger::CDestination
{
public:
    void Write(const QString& text) override { lines << text; }
    QStringList lines;
};

class RecordKinds : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(m_ddr.CreateDataDescriptions()); }

    // "valid", or the thrown description and details joined by '|'.
    template <class R>
    std::string Check(const std::string& bytes, int product, int exchangePurpose,
                      const s57::SCheckSettings& settings = AllChecks(s57::ECheckAction::Raise))
    {
        const R record(zvtest::AsBytes(bytes), &m_ddr);
        pmx::CLogger log;
        CLines lines;
        log.AddDestination(pmx::CLogger::eLevelProgress, &lines);
        try
        {
            record.CheckValidity(product, exchangePurpose, log, settings);
        }
        catch (const env::CExceptionUser& e)
        {
            return (e.GetDescription() + u'|' + e.GetDetails()).toStdString();
        }
        m_logged = lines.lines;
        return "valid";
    }

    // "valid", or what the record's kind checks threw, as Check gives it.
    template <class R> static std::string CheckKind(const R& record)
    {
        pmx::CLogger log;
        try
        {
            record.CheckKind(1, 1, log, AllChecks(s57::ECheckAction::Raise));
        }
        catch (const env::CExceptionUser& e)
        {
            return (e.GetDescription() + u'|' + e.GetDetails()).toStdString();
        }
        return "valid";
    }

    template <class R>
    QString Dump(const std::string& bytes, unsigned flags)
    {
        const pmx::CScopedLocaleProvider english(pmx::CFixedLocaleProvider::EnglishUS());
        const R record(zvtest::AsBytes(bytes), &m_ddr);
        QString text;
        QTextStream out(&text);
        record.DumpText(out, flags);
        out.flush();
        return text;
    }

    std::string m_ddrBytes = zvtest::s57w::CellDdr().Build();
    iso8211::CDataDescriptiveRecord m_ddr{zvtest::AsBytes(m_ddrBytes)};
    QStringList m_logged;
};

// Sums compare(record) over the records of a file whose DDR reads; 0 for any other file.
template <class F>
int SumOverRecords(const std::string& bytes, F&& compare)
{
    const iso8211::Bytes file = zvtest::AsBytes(bytes);
    if (!iso8211::CRecord::IsDDR(file))
        return 0;
    iso8211::CDataDescriptiveRecord ddr(file);
    try
    {
        if (!ddr.CreateDataDescriptions())
            return 0;
    }
    catch (const win::CInvalidArgException&)
    {
        return 0;
    }
    int sum = 0;
    std::uint32_t offset = 0;
    ddr.GetRecordLength(offset);
    while (offset < file.size())
    {
        const s57::CDataRecord record(file.subspan(offset), &ddr);
        std::uint32_t length = 0;
        if (!record.GetRecordLength(length))
            break;
        sum += compare(record);
        offset += length;
    }
    return sum;
}

// The writer's sample files and the committed cells, which the readers are compared on.
inline std::vector<std::pair<std::string, std::string>> SampleAndCommittedCells()
{
    std::vector<std::pair<std::string, std::string>> files = zvtest::s57w::SampleFiles();
    for (const char* name : {"gdal-cell.000", "maker-cell.000", "edges-cell.000"})
        files.emplace_back(name, zvtest::ReadSourceFile(QStringLiteral("testing/iso8211/cells/") + QLatin1String(name))
                                     .toStdString());
    return files;
}

// Calls check(copy, round) for `rounds` copies of a file with three bytes set to terminators, digits or
// anything.
template <class F>
void ForEachDamagedCopy(const std::string& original, std::mt19937& random, int rounds, F&& check)
{
    for (int round = 0; round < rounds; ++round)
    {
        std::string bytes = original;
        for (int c = 0; c < 3; ++c)
        {
            static constexpr char kChoices[] = {'\x1E', '\x1F', '0', ' '};
            bytes[random() % bytes.size()] =
                random() % 2 == 0 ? static_cast<char>(random()) : kChoices[random() % std::size(kChoices)];
        }
        check(bytes, round);
    }
}
} // namespace s57test
