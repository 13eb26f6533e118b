/*
 * Checks the port store against files built byte by byte, so a format change shows even when
 * writer and reader still agree with each other. Bytes builds the contents, the PortStore fixture
 * puts them in a temporary folder, and a map local to the test loads them. Saved files are
 * compared as bytes or read back through a second map, so that nothing left in the first map can
 * hide a loss. The test that goes through CStore's static functions uses the process-wide map and
 * has to set up the profile and folder before its first lookup.
 */
#include "doc/Store.h"

#include "file/DirectoryMap.h"
#include "pmx/ProfileKeys.h"
#include "testing/TemporaryRegistry.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

using namespace Qt::StringLiterals;
using hv::CPortDataMap;
using hv::CStore;
using pvc::CDistance;
using s57::LongForeignPointer;

namespace
{
CDistance M(double metres)
{
    return CDistance(metres, CDistance::Metres);
}

// A .ppd file written byte by byte from the format's tables.
class Bytes
{
public:
    // Appends the value's bytes as they lie in memory, so the type T sets the width in the file.
    // Callers spell out T for literals: Put<std::uint16_t>(2) adds two bytes where a plain 2 would
    // add an int.
    template <class T> Bytes& Put(T value)
    {
        char raw[sizeof(T)];
        std::memcpy(raw, &value, sizeof(T));
        m_bytes.append(raw, sizeof(T));
        return *this;
    }
    Bytes& Key(std::uint16_t agen, std::uint32_t fidn, std::uint16_t fids)
    {
        return Put(agen).Put(fidn).Put(fids);
    }
    // The first object names its class; later ones refer to class index 1.
    Bytes& NewClass() { return Put<std::uint16_t>(0xFFFF).Put<std::uint16_t>(1).Put<std::uint16_t>(6).Raw("CStore"); }
    // Valid only after a NewClass in the same file, which is what gives the class its index. A
    // plain 2 in this place names an object instead, as two of the damaged files do.
    Bytes& ClassRef() { return Put<std::uint16_t>(0x8001); }
    // The sign is a 32-bit integer because the store reads it with ReadBool32.
    Bytes& RecordV1(double obstruction, double depth, std::int32_t sign, double mhw)
    {
        return Put<std::int32_t>(1).Put(obstruction).Put(depth).Put(sign).Put(mhw);
    }
    Bytes& RecordV2(bool aboveHat, double obstruction, double depth, std::int32_t sign, double hat, double mhw)
    {
        return Put<std::int32_t>(2).Put<std::uint8_t>(aboveHat).Put(obstruction).Put(depth).Put(sign).Put(hat).Put(mhw);
    }
    // Adds the characters without a terminating zero; NewClass puts the length 6 ahead of them.
    Bytes& Raw(const char* text)
    {
        m_bytes.append(text);
        return *this;
    }
    const QByteArray& Get() const { return m_bytes; }

private:
    QByteArray m_bytes;
};

// Each test gets its own fixture object and so its own empty folder, which QTemporaryDir removes
// afterwards.
class PortStore : public ::testing::Test
{
protected:
    // The file is closed when the function returns, so its bytes are on hand for the load that
    // follows. EXPECT is used because ASSERT needs a function returning void.
    QString Write(const QByteArray& bytes, const QString& name = u"ports.ppd"_s)
    {
        const QString path = m_folder.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }
    // A file that cannot be opened gives an empty array, so a comparison with nonempty expected
    // bytes fails.
    static QByteArray Read(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QTemporaryDir m_folder;
};

const LongForeignPointer PortA{550, 1234, 1};
const LongForeignPointer PortB{550, 1000, 235}; // FIDN + FIDS equal to PortA's
const LongForeignPointer PortC{551, 7, 0};

// Puts a version 1 and a version 2 record in the same file, since the version belongs to the
// record and not to the header. Both header numbers must give the same result.
TEST_F(PortStore, ReadsVersion1And2RecordsUnderEitherHeader)
{
    for (const std::int32_t header : {1, 2})
    {
        SCOPED_TRACE(header);
        const QString path = Write(Bytes()
                                       .Put(header)
                                       .Put<std::uint16_t>(2)
                                       .Key(550, 1234, 1)
                                       .NewClass()
                                       .RecordV1(3.5, 2.0, 0, 4.25)
                                       .Key(551, 7, 0)
                                       .ClassRef()
                                       .RecordV2(true, 1.5, -0.5, 1, 5.0, 0.0)
                                       .Get());
        CPortDataMap map;
        ASSERT_TRUE(map.Load(path));
        EXPECT_FALSE(map.IsFileDamaged());
        ASSERT_EQ(map.GetCount(), 2u);

        const CStore* v1 = map.Find(PortA);
        ASSERT_NE(v1, nullptr);
        EXPECT_FALSE(v1->m_aboveHat);
        EXPECT_EQ(Metres(v1->m_obstruction), 3.5);
        EXPECT_FALSE(v1->m_depthSign);
        // Version 1 holds no such value, so the reader has to set zero.
        EXPECT_TRUE(v1->m_hat.IsZero());
        EXPECT_EQ(Metres(v1->m_mhw), 4.25);

        const CStore* v2 = map.Find(PortC);
        ASSERT_NE(v2, nullptr);
        EXPECT_TRUE(v2->m_aboveHat);
        EXPECT_EQ(Metres(v2->m_shallowestDepth), -0.5);
        EXPECT_EQ(Metres(v2->m_hat), 5.0);
    }
}

// PortA and PortB both sum to 1235 and land in bucket 11, while PortC lands in bucket 7. The
// values must stay separate in memory and after a round trip through the file.
TEST_F(PortStore, CollidingKeysStayApart)
{
    CPortDataMap map;
    map.Get(PortA).m_obstruction = M(1);
    map.Get(PortB).m_obstruction = M(2);
    map.Get(PortC).m_obstruction = M(3);
    EXPECT_EQ(map.GetCount(), 3u);
    EXPECT_EQ(Metres(map.Find(PortA)->m_obstruction), 1);
    EXPECT_EQ(Metres(map.Find(PortB)->m_obstruction), 2);
    // Differs from PortA only in AGEN, which the bucket number ignores, so the search reaches
    // bucket 11 and the key comparison has to reject it.
    EXPECT_EQ(map.Find(LongForeignPointer{549, 1234, 1}), nullptr);

    const QString path = m_folder.filePath(u"ports.ppd"_s);
    // No file exists yet. The load that Save does first returns false without marking damage, so
    // the save goes on.
    ASSERT_TRUE(map.Save(path));
    CPortDataMap back;
    ASSERT_TRUE(back.Load(path));
    EXPECT_EQ(back.GetCount(), 3u);
    EXPECT_EQ(Metres(back.Find(PortB)->m_obstruction), 2);
}

TEST_F(PortStore, WritesHeader1AndVersion2RecordsByteForByte)
{
    CPortDataMap map;
    CStore& record = map.Get(PortC);
    record.m_aboveHat = true;
    record.m_obstruction = M(12.5);
    record.m_shallowestDepth = M(-1);
    // Get creates records with this flag false; the expected bytes below hold a sign of 1.
    record.m_depthSign = true;
    record.m_hat = M(6);
    record.m_mhw = M(5.5);
    const QString path = m_folder.filePath(u"ports.ppd"_s);
    ASSERT_TRUE(map.Save(path));
    // The file is 67 bytes: 4 for the header, 2 for the count, 8 for the key, 12 for the class and
    // 41 for the record.
    EXPECT_EQ(Read(path), Bytes()
                              .Put<std::int32_t>(1)
                              .Put<std::uint16_t>(1)
                              .Key(551, 7, 0)
                              .NewClass()
                              .RecordV2(true, 12.5, -1, 1, 6, 5.5)
                              .Get());
}

TEST_F(PortStore, SaveReadsTheFileFirst)
{
    const QString path = Write(Bytes().Put<std::int32_t>(1).Put<std::uint16_t>(1).Key(550, 1234, 1).NewClass().RecordV1(1, 2, 1, 3).Get());
    CPortDataMap map;
    map.Get(PortC).m_obstruction = M(9);
    // The map has not read the file yet, so Save loads PortA from it and then writes both ports.
    // Without that load PortA would be lost.
    ASSERT_TRUE(map.Save(path));
    EXPECT_FALSE(QFile::exists(path + u".damaged"_s));
    CPortDataMap back;
    ASSERT_TRUE(back.Load(path));
    EXPECT_EQ(back.GetCount(), 2u);
    ASSERT_NE(back.Find(PortA), nullptr);
    // The record was read as version 1 and written back as version 2, and its value must survive
    // the change of layout.
    EXPECT_EQ(Metres(back.Find(PortA)->m_mhw), 3);
}

// Every bad file fails to load, keeps the records before the fault, and is kept as .damaged by the save
// that replaces it.
TEST_F(PortStore, DamagedFilesKeepEarlierRecordsAndSurviveTheNextSave)
{
    // A complete 61-byte element that also introduces the class, so elements placed after it can
    // use ClassRef.
    const QByteArray good = Bytes().Key(550, 1234, 1).NewClass().RecordV2(false, 1, 2, 1, 0, 0).Get();
    struct Case
    {
        const char* name;
        QByteArray bytes;
        // Ports in the map after the failed load, not records read: the last case reads two
        // records of one port and keeps one.
        std::size_t kept;
    };
    // The files fail at different stages: the header, the count check, the object's class, its
    // reference or its fields. In "huge count" the 61 bytes left allow 6 elements, so the count is
    // refused at once. "null record" has exactly 10 bytes left for its one element, which passes
    // that check and reaches the test for a null object.
    const Case cases[] = {
        {"header 3", Bytes().Put<std::int32_t>(3).Put<std::uint16_t>(1).Get() + good, 0},
        {"empty", QByteArray(), 0},
        {"huge count", Bytes().Put<std::int32_t>(1).Put<std::uint16_t>(0xFFFF).Put<std::uint32_t>(0xFFFFFFF0).Get() + good, 0},
        {"truncated", Bytes().Put<std::int32_t>(1).Put<std::uint16_t>(2).Get() + good + Bytes().Key(551, 7, 0).ClassRef().Put<std::int32_t>(2).Put<std::uint8_t>(1).Get(), 1},
        {"record version 3", Bytes().Put<std::int32_t>(1).Put<std::uint16_t>(2).Get() + good + Bytes().Key(551, 7, 0).ClassRef().Put<std::int32_t>(3).Get(), 1},
        {"other class", Bytes().Put<std::int32_t>(1).Put<std::uint16_t>(1).Key(550, 1, 1).Put<std::uint16_t>(0xFFFF).Put<std::uint16_t>(1).Put<std::uint16_t>(6).Raw("CStorx").Get(), 0},
        {"null record", Bytes().Put<std::int32_t>(1).Put<std::uint16_t>(1).Key(550, 1, 1).Put<std::uint16_t>(0).Get(), 0},
        // Object 2 is the first record: named again it would have two owners.
        {"record named by two ports", Bytes().Put<std::int32_t>(1).Put<std::uint16_t>(2).Get() + good + Bytes().Key(551, 7, 0).Put<std::uint16_t>(2).Get(), 1},
        // The second record replaces the first of the same port; naming the first again must not reach it.
        {"replaced record named again", Bytes().Put<std::int32_t>(1).Put<std::uint16_t>(3).Get() + good + Bytes().Key(550, 1234, 1).ClassRef().RecordV2(false, 5, 6, 1, 0, 0).Key(551, 7, 0).Put<std::uint16_t>(2).Get(), 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const QString path = Write(c.bytes, QString::fromLatin1(c.name) + u".ppd"_s);
        CPortDataMap map;
        EXPECT_FALSE(map.Load(path));
        EXPECT_TRUE(map.IsFileDamaged());
        EXPECT_EQ(map.GetCount(), c.kept);

        // PortC is never among the kept records, even where the file names it, because its element
        // is the one that fails. The count therefore grows by exactly one.
        map.Get(PortC).m_obstruction = M(4);
        ASSERT_TRUE(map.Save(path));
        // The copy must hold the original bytes, although the file at the path itself has been
        // replaced by now.
        EXPECT_EQ(Read(path + u".damaged"_s), c.bytes);
        CPortDataMap back;
        EXPECT_TRUE(back.Load(path));
        EXPECT_EQ(back.GetCount(), c.kept + 1);
    }
}

// Loading does not check the range of values. The result is tested with isnan because NaN compares
// unequal even to itself.
TEST_F(PortStore, NanValuesReadAsGiven)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const QString path = Write(Bytes().Put<std::int32_t>(1).Put<std::uint16_t>(1).Key(550, 1234, 1).NewClass().RecordV2(false, nan, 1, 1, nan, 0).Get());
    CPortDataMap map;
    ASSERT_TRUE(map.Load(path));
    EXPECT_TRUE(std::isnan(Metres(map.Find(PortA)->m_obstruction)));
}

// The process's store through its file in the Ports and Regions folder.
TEST(PortStoreProcess, LooksUpSetsAndSavesThroughTheFolder)
{
    zvtest::TemporaryRegistry registry;
    const QString product = pmx::GetProfileProductName();
    const QString company = pmx::GetProfileCompanyName();
    pmx::SetApplicationProfile(u"Pellmark"_s, u"Zelvane"_s);
    // Kind 2 is the folder GetStoreFilePath asks for. This has to come before the first lookup,
    // which reads the file and does not repeat the read later.
    file::GetDirectoryMap().Register(2, QString(), u"Ports and Regions"_s, u"PortsAndRegions"_s, QString(),
                                     registry.Path(u"ports"_s), 1);
    const QString path = CStore::GetStoreFilePath();
    ASSERT_TRUE(QDir().mkpath(registry.Path(u"ports"_s)));
    EXPECT_EQ(path, registry.Path(u"ports/Zelvane.ppd"_s));

    hv::CPortStorage port{&PortA};
    // The start values differ from what is stored later, so an output left untouched can be told
    // from one that was written.
    bool aboveHat = true;
    CDistance obstruction = M(-7), depth = M(-7), hat = M(-7), mhw = M(-7);
    // The file does not exist yet, so the lookup finds no record and must leave the outputs alone.
    EXPECT_FALSE(CStore::GetPortData(port, aboveHat, obstruction, depth, hat, mhw));
    EXPECT_TRUE(aboveHat);
    EXPECT_EQ(Metres(hat), -7);

    ASSERT_TRUE(CStore::SetPortData(port, false, M(10), M(-1.5), M(0), M(4)));
    EXPECT_TRUE(QFile::exists(path));
    ASSERT_TRUE(CStore::GetPortData(port, aboveHat, obstruction, depth, hat, mhw));
    EXPECT_FALSE(aboveHat);
    EXPECT_EQ(Metres(obstruction), 10);
    EXPECT_EQ(Metres(depth), -1.5);
    EXPECT_EQ(Metres(hat), -7); // stored 0 leaves the caller's value
    EXPECT_EQ(Metres(mhw), 4);

    // A record of an earlier release stores its depth with the opposite sign.
    hv::GetPortDataMap().Get(PortB).m_shallowestDepth = M(2);
    hv::CPortStorage other{&PortB};
    ASSERT_TRUE(CStore::GetPortData(other, aboveHat, obstruction, depth, hat, mhw));
    // Get made this record with m_depthSign false, so the stored 2 is returned as -2.
    EXPECT_EQ(Metres(depth), -2);
    // Puts back the profile saved at the start, so tests that run later in the process see the
    // earlier names.
    pmx::SetApplicationProfile(company, product);
}
} // namespace

namespace
{
// The Ports and Regions folder of a first run does not exist yet: saving makes it.
TEST(PortStoreProcess, SavingMakesAMissingFolder)
{
    zvtest::TemporaryRegistry registry;
    const QString path = registry.Path(u"not/yet/there/Zelvane.ppd"_s);
    CPortDataMap map;
    map.Get(PortA).m_obstruction = M(3);
    // Three folder levels are missing here, and Save has to create them before it opens its
    // temporary file, which lies in the same folder as the target.
    ASSERT_TRUE(map.Save(path));
    CPortDataMap back;
    ASSERT_TRUE(back.Load(path));
    EXPECT_EQ(Metres(back.Find(PortA)->m_obstruction), 3);
}
} // namespace
