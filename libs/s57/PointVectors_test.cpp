/*
 * Checks the S-57 point and sounding vectors from the record bytes up: how raw coordinates and
 * depths become positions and metres, what short or unreadable fields leave behind, how the
 * vectors dump as text, and what an archive round trip keeps. Most tests build a record in memory,
 * wrap it in a CVectorRecord with a data descriptive record, and construct the vector from that.
 * Store, Load and DumpVector then drive either kind of vector through its own Serialize or
 * DumpText. The archive test also edits stored bytes at fixed offsets, so it depends on the exact
 * layout that Serialize writes.
 */
#include "s57/VectorPoint.h"
#include "s57/VectorSounding.h"

#include "archive/Archive.h"
#include "mfcx/ArchiveSchema.h"
#include "s57/RecordTesting.h"
#include "s57/VectorRecord.h"
#include "win/FrameworkException.h"

#include <QByteArray>

#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;
using s57::CVector_Point;
using s57::CVector_Sounding;
using s57::CVectorRecord;
namespace w = zvtest::s57w;

namespace
{
class PointVectors : public s57test::RecordKinds
{
protected:
    // Without a ddr the record is read with the fixture's m_ddr; the text coordinate cases pass
    // their own.
    CVector_Point Point(const zvtest::FieldBuilder& sg2d, std::uint32_t comf,
                        const iso8211::CDataDescriptiveRecord* ddr = nullptr)
    {
        m_bytes = w::Record(1).Field("VRID", w::Vrid(110, 1)).Field("SG2D", sg2d).Build();
        return CVector_Point(CVectorRecord(zvtest::AsBytes(m_bytes), ddr ? ddr : &m_ddr), comf);
    }
    // A member, so that the bytes outlast the temporary record Point makes over them; each call to
    // Point replaces them.
    std::string m_bytes;
};

template <class T> QByteArray Store(T& vector)
{
    QByteArray bytes;
    arch::CArchive ar(bytes, arch::CArchive::store);
    vector.Serialize(ar);
    // Closed by hand, because the archive's destructor would run only after the return value is
    // formed.
    ar.Close();
    return bytes;
}

// Reads from a copy, so that the same stored bytes can be loaded again. Whatever Serialize throws
// reaches the caller, which the refused loads rely on.
template <class T> void Load(T& vector, const QByteArray& bytes)
{
    QByteArray copy = bytes;
    arch::CArchive ar(copy, arch::CArchive::load);
    vector.Serialize(ar);
}

QString DumpVector(const auto& vector, unsigned flags)
{
    // The expected texts hold a decimal point, as in 12.300m, so the locale is fixed rather than
    // taken from the machine.
    const pmx::CScopedLocaleProvider english(pmx::CFixedLocaleProvider::EnglishUS());
    QString text;
    QTextStream out(&text);
    vector.DumpText(out, 2, flags);
    out.flush();
    return text;
}

TEST_F(PointVectors, PositionsScaleByTheCoordinateFactor)
{
    struct SCase
    {
        std::int32_t y, x;
        std::uint32_t comf;
        geo::SCylPoint expected;
    };
    // Positions are in ten-millionths of a degree, raw * 10000000 / factor: 51500000 with 1000000
    // gives 515000000. 900000000 with 1000000 comes to 9000000000 and is held at 900000000, which
    // is 90 degrees. With a factor of 10000000 the raw value passes straight through, so INT32_MIN
    // is not clamped.
    const SCase cases[] = {
        {515000000, -1234567, 10000000, {515000000, -1234567}},
        {51500000, -123456, 1000000, {515000000, -1234560}},
        {-7, 7, 3, {-23333333, 23333333}}, // rounded half away from zero
        {900000000, 0, 1000000, {900000000, 0}}, // clamped to the pole
        {INT32_MIN, INT32_MAX, 10000000, {INT32_MIN, INT32_MAX}}, // taken as they are
        {5, 5, 0, {}}, // a factor of 0 never divides
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.y << " " << c.x << " / " << c.comf);
        EXPECT_EQ(Point(w::Sg2d({{c.y, c.x}}), c.comf).GetPosition(), c.expected);
    }
}

TEST_F(PointVectors, MissingOrUnreadableCoordinatesLeaveThePositionUnset)
{
    // A latitude without its longitude counts as no position at all, just like an empty field.
    EXPECT_TRUE(Point(zvtest::FieldBuilder().s4(515000000), 10000000).GetPosition().IsUnset());
    EXPECT_TRUE(Point(zvtest::FieldBuilder(), 10000000).GetPosition().IsUnset());
    EXPECT_FALSE(geo::SCylRect::World().Contains(Point(zvtest::FieldBuilder(), 10000000).GetPosition()));

    // Text coordinates: a leading zero is still decimal; eleven digits do not read.
    zvtest::DdrBuilder ddr = w::CellDdr();
    // The format (2A) makes both coordinates delimited text in place of binary integers.
    ddr.Field("SG2D", {"2-D coordinate field", "*YCOO!XCOO", "(2A)", "2500;&   "});
    const std::string ddrBytes = ddr.Build();
    iso8211::CDataDescriptiveRecord textDdr(zvtest::AsBytes(ddrBytes));
    ASSERT_TRUE(textDdr.CreateDataDescriptions());
    // Were the base guessed from the leading zero, -012 would be octal and give -10, and 019 would
    // stop at the 9.
    EXPECT_EQ(Point(zvtest::FieldBuilder().A("-012").A("019"), 10000000, &textDdr).GetPosition(),
              (geo::SCylPoint{-12, 19}));
    // The second coordinate, 5, reads well, so this also shows that one bad coordinate unsets
    // both.
    EXPECT_TRUE(Point(zvtest::FieldBuilder().A("12345678901").A("5"), 10000000, &textDdr).GetPosition().IsUnset());
}

TEST_F(PointVectors, SoundingsFromTheirRecord)
{
    // The middle repeat lacks VE3D (a short field): skipped.
    const std::string bytes = w::Record(6)
                                  .Field("VRID", w::Vrid(110, 4))
                                  .Field("SG3D", w::Sg3d({{515000000, 10, 123}, {-20, -30, -15}}))
                                  .Field("SG3D", zvtest::FieldBuilder().s4(1).s4(2))
                                  .Field("ATTV", w::Attributes({{187, "1"}}))
                                  .Build();
    const CVectorRecord record(zvtest::AsBytes(bytes), &m_ddr);
    const CVector_Sounding v(record, 10000000);
    // This count is what proves the skip: the short repeat's point {1, 2} lies inside the
    // rectangle checked below, which would be the same with it.
    ASSERT_EQ(v.GetSoundings().size(), 2u);
    EXPECT_EQ(v.GetSoundings()[0].position, (geo::SCylPoint{515000000, 10}));
    // Without a sounding factor the raw depth is divided by 10: 123 gives 12.3. The factors 100
    // and 1 below give 1.23 and, for -15, -15.
    EXPECT_DOUBLE_EQ(v.GetSoundings()[0].depth, 12.3);
    EXPECT_DOUBLE_EQ(v.GetSoundings()[1].depth, -1.5);
    EXPECT_EQ(v.GetBoundingCylRect(), geo::SCylRect(geo::SCylPoint{515000000, 10}, geo::SCylPoint{-20, -30}));
    EXPECT_EQ(v.GetAttributes().GetCount(), 1);
    // The data set's sounding factor when it gave one.
    EXPECT_DOUBLE_EQ(CVector_Sounding(record, 10000000, 100).GetSoundings()[0].depth, 1.23);
    EXPECT_DOUBLE_EQ(CVector_Sounding(record, 10000000, 1).GetSoundings()[1].depth, -15);

    // The iterator yields the soundings the filter holds, then stops.
    CVector_Sounding::CSoundingIterator it(v, geo::SCylRect(geo::SCylPoint{0, 0}, geo::SCylPoint{-100, -100}));
    ASSERT_TRUE(it.Next());
    EXPECT_EQ(it.Get().position, (geo::SCylPoint{-20, -30}));
    EXPECT_FALSE(it.Next());
    // Asked again after the end, the iterator must stay at its end.
    EXPECT_FALSE(it.Next());

    const CVector_Sounding none;
    EXPECT_TRUE(none.GetBoundingCylRect().IsEmpty());
    EXPECT_EQ(DumpVector(none, 8), QString());
}

TEST_F(PointVectors, Dumps)
{
    CVector_Point p(geo::SCylPoint{515000000, -1234567});
    const QString position = geo::SCylPoint{515000000, -1234567}.ToString();
    EXPECT_EQ(DumpVector(p, 0x84), u"  ReferenceCount 0\n  Position "_s + position + u"\n"_s);
    EXPECT_EQ(DumpVector(p, 0), QString());

    std::string bytes = w::Record(6).Field("VRID", w::Vrid(110, 4)).Field("SG3D", w::Sg3d({{1, 2, 123}, {3, 4, -15}})).Build();
    const CVector_Sounding v(CVectorRecord(zvtest::AsBytes(bytes), &m_ddr), 10000000);
    // Flag 8 asks for the soundings and flag 4 for the rectangle, which comes first.
    const QString text = DumpVector(v, 0x0C);
    EXPECT_TRUE(text.startsWith(u"  BoundingCylRect "_s)) << text.toStdString();
    EXPECT_TRUE(text.contains(u"   "_s + (geo::SCylPoint{1, 2}).ToString() + u" 12.300m\n"_s)) << text.toStdString();
    EXPECT_TRUE(text.contains(u" -1.500m\n"_s)) << text.toStdString();

    // Ten lines, then "..." for the rest; a depth that is not a number reads "Invalid".
    std::vector<std::array<std::int32_t, 3>> many;
    for (int i = 0; i < 12; ++i)
        many.push_back({i, i, i});
    bytes = w::Record(6).Field("VRID", w::Vrid(110, 4)).Field("SG3D", w::Sg3d(many)).Build();
    const QStringList lines =
        DumpVector(CVector_Sounding(CVectorRecord(zvtest::AsBytes(bytes), &m_ddr), 10000000), 8).split(u'\n');
    // Twelve is not the number of soundings here: uncut, the dump would split into 13 parts.
    ASSERT_EQ(lines.size(), 12); // ten soundings, "...", the empty rest
    EXPECT_EQ(lines[10], u"   ..."_s);
}

TEST_F(PointVectors, ArchivesKeepWhatWasStored)
{
    std::string bytes = w::Record(1)
                            .Field("VRID", w::Vrid(110, 1))
                            .Field("ATTV", w::Attributes({{116, "Rock"}}))
                            .Field("SG2D", w::Sg2d({{-1, 2}}))
                            .Build();
    CVector_Point p(CVectorRecord(zvtest::AsBytes(bytes), &m_ddr), 10000000);
    // Two references, so that the count read back differs from the 0 of a fresh vector.
    p.AddRef();
    p.AddRef();
    CVector_Point q;
    Load(q, Store(p));
    EXPECT_EQ(q.GetPosition(), p.GetPosition());
    EXPECT_EQ(q.GetAttributes(), p.GetAttributes());
    EXPECT_EQ(q.GetReferenceCount(), 2);

    bytes = w::Record(6).Field("VRID", w::Vrid(110, 4)).Field("SG3D", w::Sg3d({{5, 6, 70}, {-5, -6, 8}})).Build();
    CVector_Sounding s(CVectorRecord(zvtest::AsBytes(bytes), &m_ddr), 10000000);
    QByteArray stored = Store(s);
    // The stored rectangle is taken as it is, even when it does not cover the soundings.
    QByteArray odd = stored;
    const int rectAt = 1 + 4 + 4; // schema, count, empty attribute list
    // The rectangle is four 4-byte integers, north first and low byte first, so this turns the
    // north of 5 into 127.
    odd[rectAt] = 0x7F;
    CVector_Sounding t;
    Load(t, odd);
    EXPECT_EQ(t.GetBoundingCylRect().north, 0x7F);
    ASSERT_EQ(t.GetSoundings().size(), 2u);
    EXPECT_EQ(t.GetSoundings()[1].position, s.GetSoundings()[1].position);
    EXPECT_DOUBLE_EQ(t.GetSoundings()[1].depth, 0.8);
    // Past the 16 bytes of the rectangle, storing the loaded vector again must give the same
    // bytes.
    EXPECT_EQ(Store(t).mid(rectAt + 16), stored.mid(rectAt + 16));

    // Refused loads leave the vector as it was: a wrong schema, a count the bytes cannot hold, a cut.
    struct SCase
    {
        const char* name;
        QByteArray bytes;
        // Tells which exception is expected: the schema one, or the general archive one.
        bool schema;
    };
    QByteArray huge = stored;
    // The highest of the count's four bytes, so the count reads 268435458 with only two soundings
    // behind it.
    huge[rectAt + 16 + 3] = 0x10; // count of 2 + 0x10000000
    QByteArray wrongSchema = stored;
    wrongSchema[0] = 2;
    const SCase cases[] = {
        {"schema", wrongSchema, true},
        {"huge count", huge, false},
        {"cut", stored.left(stored.size() - 3), false},
        {"empty", QByteArray(), false},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        CVector_Sounding u;
        // Filled by a good load first, so that a refused one has contents it could damage.
        Load(u, stored);
        if (c.schema)
            EXPECT_THROW(Load(u, c.bytes), mfcx::CArchiveSchemaException);
        else
            EXPECT_THROW(Load(u, c.bytes), win::CArchiveException);
        EXPECT_EQ(u.GetSoundings().size(), 2u);
        EXPECT_EQ(u.GetBoundingCylRect(), s.GetBoundingCylRect());
        CVector_Point v;
        // Five bytes hold at most the schema and the reference count, so in no case can the point
        // reach its position.
        EXPECT_THROW(Load(v, c.bytes.left(5)), win::CArchiveException);
        EXPECT_TRUE(v.GetPosition().IsUnset());
    }
}
} // namespace
