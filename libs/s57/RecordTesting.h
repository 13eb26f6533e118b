#pragma once
// What the record-kind tests share: the cell DDR, records made over it, a check run that tells its
// outcome as one text, and dumps in a fixed locale.

#include "env/Exception.h"
#include "iso8211/DataDescriptiveRecord.h"
#include "pmx/LocaleProvider.h"
#include "pmx/Logger.h"
#include "s57/CheckSettings.h"
#include "testing/TestData.h"
#include "testing/iso8211/S57Writer.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QStringList>
#include <QTextStream>

#include <string>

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
} // namespace s57test
