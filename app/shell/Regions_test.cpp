/*
 * Exercises the region list against real files in a temporary folder and against the stored
 * recency order. The fixture points the process-wide state at its own paths; most order tests then
 * write a file and an order, restart, and compare the order in memory with the stored one. Lists
 * load on the first call, so a test that changes a file on disk must do it before that call or
 * restart afterwards. Other tests call the reader and writer directly to pin down exact bytes,
 * refused input and skipped lines, and the rest cover failed writes, files set aside and the list
 * helpers.
 */
#include "shell/Regions.h"

#include "pmx/ProfilePrivate.h"
#include "testing/ScopedProfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <climits>
#include <csignal>
#include <functional>

using namespace Qt::StringLiterals;
using hv::CRegionList;
using hv::SRegion;

namespace
{
// The arguments run north, south, east, west, while the file has north, west, south, east:
// Rect(54, 51, 9, 3) is stored as 54,3,51,9.
geo::SCylRect Rect(double north, double south, double east, double west)
{
    geo::SCylRect rect;
    rect.SetFromDegrees(north, south, east, west, 0);
    return rect;
}

SRegion Region(const QString& name, double north, double south, double east, double west)
{
    return {name, Rect(north, south, east, west)};
}

std::vector<QString> Names(const CRegionList& list)
{
    std::vector<QString> names;
    for (const SRegion& region : list)
        names.push_back(region.name);
    return names;
}

// A file that cannot be opened gives a marker instead of empty bytes, so a missing file cannot
// pass for an empty one.
QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// The length comes from the array size less the closing zero, so a literal with zero bytes inside
// keeps its full length; conversion from a plain char pointer would stop at the first zero.
template <std::size_t N> QByteArray Bytes(const char (&text)[N])
{
    return QByteArray(text, N - 1);
}

// Creates the folder first, because the user file lies in a subfolder that a fresh test does not
// have yet. Comparing the count turns a short write into a failure.
bool WriteAll(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Each ReadInt takes the next value of the entry. INT_MIN is the fallback and so the end mark; it
// cannot be mistaken for a list index.
std::vector<int> StoredMru()
{
    pmx::CProfilePrivate profile(u"Chart View"_s);
    profile.SetEntry(u"Regions MRU"_s);
    std::vector<int> values;
    for (int value = profile.ReadInt(INT_MIN); value != INT_MIN; value = profile.ReadInt(INT_MIN))
        values.push_back(value);
    return values;
}

// Each part between commas becomes one token, so words and out-of-range numbers can be stored as
// well. An empty text still writes one empty token, because split returns a single empty part for
// it.
void StoreMru(const QString& text)
{
    pmx::CProfilePrivate profile(u"Chart View"_s);
    profile.SetEntry(u"Regions MRU"_s);
    // The record's own text: written token by token it would be quoted.
    for (const QString& token : text.split(u','))
        profile.WriteString(token);
}

class RegionsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        // The subfolder "user" does not exist yet, so tests that write through the module also
        // cover its creation.
        m_user = m_dir.filePath(u"user/Zelvane.rgn"_s);
        m_installed = m_dir.filePath(u"Installed.rgn"_s);
        hv::ResetRegionsForTests(m_user, m_installed);
    }
    // Drops the lists and returns to the standard paths, so nothing later refers to the temporary
    // folder, which is deleted with the fixture.
    void TearDown() override { hv::ResetRegionsForTests(); }

    // The process starting again: the lists are read afresh from the files and the settings.
    void Restart() { hv::ResetRegionsForTests(m_user, m_installed); }

    // Writes the user file with the regions and the order, and loads it.
    void Load(const CRegionList& regions, const QString& mru)
    {
        ASSERT_TRUE(hv::WriteRegionFile(m_user, regions));
        // The order has to be stored before GetRegions runs, because the first call after a
        // restart loads the file and the order together.
        StoreMru(mru);
        Restart();
        hv::GetRegions();
    }

    zvtest::CScopedProfile m_profile;
    QTemporaryDir m_dir;
    QString m_user;
    QString m_installed;
};

TEST_F(RegionsTest, FirstStartWithoutFilesWritesTheBuiltInNetherlands)
{
    // SetUp's reset put the id back to 1011, and the list is loaded by the next call, so the id
    // must be set in between.
    hv::SetInstalledRegionsResource(1012);
    const CRegionList& regions = hv::GetRegions();
    ASSERT_EQ(regions.size(), 1u);
    EXPECT_EQ(regions[0].name, u"Netherlands"_s);
    EXPECT_EQ(regions[0].rectangle, Rect(54, 51, 9, 3));
    // Lines are separated by CR LF and none follows the last one.
    EXPECT_EQ(ReadAll(m_user), "1\r\nNetherlands,54,3,51,9");
    EXPECT_EQ(StoredMru(), std::vector<int>{0});
}

TEST_F(RegionsTest, InstalledFileComesBeforeTheBuiltInList)
{
    ASSERT_TRUE(WriteAll(m_installed, "1\r\nNorth Sea,62,-4,51,9\r\nChannel,51.5,-6,49,2"));
    // The built-in list is available here too, so the names below show that the installed file
    // wins.
    hv::SetInstalledRegionsResource(1012);
    EXPECT_EQ(Names(hv::GetRegions()), (std::vector<QString>{u"North Sea"_s, u"Channel"_s}));
    EXPECT_EQ(hv::GetRegionsMru(), (std::vector<int>{0, 1}));
    // Later starts read the user's copy, not the installed file.
    ASSERT_TRUE(QFile::remove(m_installed));
    Restart();
    EXPECT_EQ(hv::GetRegions().size(), 2u);
}

TEST_F(RegionsTest, FileOfAFixedListIsByteExact)
{
    const CRegionList regions = {
        Region(u"Plain"_s, 54, 51, 9, 3),
        // Quoted for the comma; the quote inside is escaped.
        Region(u"Rotterdam, \"Maas\""_s, 52.0123456, 51.8, 4.5, 3.9876543),
        {u"Unset"_s, geo::SCylRect()},
        Region(u"Dateline"_s, -10, -20, -170, 170),
    };
    ASSERT_TRUE(hv::WriteRegionFile(m_user, regions));
    // With 18 significant digits 52.0123456 shows its nearest double, 52.0123456000000033, which
    // reads back as the same value. The escape character is a question mark, put before the inner
    // quotes. The writer keeps the unset rectangle, which the reader would skip, and leaves west
    // 170 and east -170 as they are across the date line.
    EXPECT_EQ(ReadAll(m_user),
              "1\r\n"
              "Plain,54,3,51,9\r\n"
              "\"Rotterdam, ?\"Maas?\"\",52.0123456000000033,3.98765429999999999,51.7999999999999972,4.5\r\n"
              "Unset,1024,1024,1024,1024\r\n"
              "Dateline,-10,170,-20,-170");
}

TEST_F(RegionsTest, RoundTripKeepsWhatTheReaderAccepts)
{
    CRegionList regions = {
        Region(u"Comma, in name"_s, 54, 51, 9, 3),
        Region(u"\"Quoted\" ?name?"_s, 1, -1, 1, -1),
        Region(u"  Padded  "_s, 60, 50, 10, 0),
        Region(u"Twice"_s, 10, 0, 10, 0),
        Region(u"Twice"_s, 10, 0, 10, 0),
        {u"Unset"_s, geo::SCylRect()},
        Region(u"Ünïcødé 北海"_s, 89.9999999, -89.9999999, 179.9999999, -179.9999999),
        // Line ends inside a name are escaped, so the record stays one line.
        Region(u"Two\r\nlines \x10n"_s, 3, 2, 3, 2),
    };
    ASSERT_TRUE(hv::WriteRegionFile(m_user, regions));
    CRegionList read;
    ASSERT_TRUE(hv::ReadRegionFile(m_user, read));
    // Names are trimmed and unset rectangles skipped on reading.
    regions[2].name = u"Padded"_s;
    // Item 5 is the unset region. The two equal "Twice" entries stay in the expected list, since
    // reading does not merge duplicates.
    regions.erase(regions.begin() + 5);
    EXPECT_EQ(read, regions);
}

TEST_F(RegionsTest, ThousandRegionsRoundTrip)
{
    CRegionList regions;
    // Steps of 0.15 and 0.3 have no exact binary form, so the comparison at the end also tests
    // that the written digits restore each edge.
    for (int i = 0; i < 1024; ++i)
        regions.push_back(
            Region(u"Region %1"_s.arg(i), -80 + i * 0.15, -81 + i * 0.15, -179 + i * 0.3, -180 + i * 0.3));
    ASSERT_TRUE(hv::WriteRegionFile(m_user, regions));
    CRegionList read;
    ASSERT_TRUE(hv::ReadRegionFile(m_user, read));
    EXPECT_EQ(read, regions);
}

TEST_F(RegionsTest, ReaderSkipsOrRefusesBadInput)
{
    struct SCase
    {
        const char* what;
        QByteArray bytes;
        std::vector<QString> names; // of the regions read
        // False means the file as a whole was refused; skipped lines still give true, as does a
        // file with nothing but the version.
        bool ok;
    };
    // In these lines "1,1,0,2" means north 1, west 1, south 0, east 2. A bad line costs only
    // itself: after the unbalanced quote in A, line B is still read. North equal to south is
    // accepted, as B in the "north below south" case shows.
    const SCase cases[] = {
        {"version 2", "2\r\nA,1,1,0,2", {}, false},
        {"version as a decimal", "1.0\r\nA,1,1,0,2", {}, false},
        {"empty file", "", {}, false},
        {"version only", "1", {}, true},
        {"padded names, comment and unset",
         "1\r\n  A  ,1,1,0,2\r\n;B,1,1,0,2\r\nC,1024,1024,1024,1024",
         {u"A"_s},
         true},
        {"name only blanks, name empty", "1\r\n   ,1,1,0,2\r\n,1,1,0,2\r\nD,1,1,0,2", {u"D"_s}, true},
        {"unbalanced quote", "1\r\n\"A,1,1,0,2\r\nB,1,1,0,2", {u"B"_s}, true},
        {"not numbers",
         "1\r\nA,nan,1,0,2\r\nB,1,1,inf,2\r\nC,1,-inf,0,2\r\nD,x,1,0,2\r\nE,1,1,0,2",
         {u"E"_s},
         true},
        {"too few numbers", "1\r\nA,1,1,0\r\nB\r\nC,1,1,0,2", {u"C"_s}, true},
        {"north below south", "1\r\nA,0,1,1,2\r\nB,1,1,1,2", {u"B"_s}, true},
        {"beyond the poles clamps", "1\r\nA,95,1,-91,2", {u"A"_s}, true},
        {"binary bytes",
         Bytes("1\r\nA\0\xff\xfe,1,1,0,2\r\n\x01\x02\x03\r\nB,1,1,0,2"),
         {u"A\0\u00ff\u00fe"_s, u"B"_s},
         true},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(WriteAll(m_user, c.bytes));
        // Starts with a region in the list, so a reader that failed to empty it would show up in
        // the names.
        CRegionList read = {Region(u"Left over"_s, 1, 0, 1, 0)};
        QString error;
        EXPECT_EQ(hv::ReadRegionFile(m_user, read, &error), c.ok);
        // The error text must be set exactly when the reader returns false.
        EXPECT_EQ(error.isEmpty(), c.ok);
        EXPECT_EQ(Names(read), c.names);
    }
    CRegionList read;
    ASSERT_TRUE(WriteAll(m_user, "1\r\nA,95,1,-91,2"));
    ASSERT_TRUE(hv::ReadRegionFile(m_user, read));
    // North 95 becomes 90 and south -91 becomes -90, while west 1 and east 2 are unchanged.
    EXPECT_EQ(read[0].rectangle, Rect(90, -90, 2, 1));
}

TEST_F(RegionsTest, OversizedFileReadsAsEmptyAndManyLinesStillRead)
{
    QByteArray lines = "1";
    // Each line adds 11 bytes, about 1.1 MB together, well under the limit of 8 MB: the size of
    // the file is limited, not the number of regions.
    for (int i = 0; i < 100000; ++i)
        lines += "\r\nR,1,1,0,2";
    ASSERT_TRUE(WriteAll(m_user, lines));
    CRegionList read;
    ASSERT_TRUE(hv::ReadRegionFile(m_user, read));
    EXPECT_EQ(read.size(), 100000u);

    // One byte over the limit, with a valid version line in front, so the size is the reason for
    // refusal.
    QByteArray huge(static_cast<qsizetype>(hv::kMaxRegionFileBytes) + 1, ' ');
    huge[0] = '1';
    huge[1] = '\n';
    ASSERT_TRUE(WriteAll(m_user, huge));
    QString error;
    EXPECT_FALSE(hv::ReadRegionFile(m_user, read, &error));
    // The list still held 100,000 regions from the read above, so this also shows that a refused
    // file empties it.
    EXPECT_TRUE(read.empty());
    EXPECT_FALSE(error.isEmpty());
}

// Lists used by the order tables below.
const SRegion A = Region(u"A"_s, 10, 0, 10, 0);
const SRegion B = Region(u"B"_s, 20, 10, 20, 10);
const SRegion C = Region(u"C"_s, 30, 20, 30, 20);
const SRegion D = Region(u"D"_s, 40, 30, 40, 30);

TEST_F(RegionsTest, OrderAfterLoading)
{
    struct SCase
    {
        const char* what;
        CRegionList list;
        QString stored;
        std::vector<int> mru;
    };
    // Valid stored indexes come first, then the missing ones in list order. For "7,1,-1,2" and
    // three regions, 7 and -1 drop out, 1 and 2 stay, and 0 is appended. For "1,x,2" reading ends
    // at x, so 0 and 2 follow 1 as missing. In {A, B, A} index 0 equals 2, and the later one takes
    // its place, giving 2,1.
    const SCase cases[] = {
        {"stored order kept", {A, B, C}, u"2,0,1"_s, {2, 0, 1}},
        {"missing indexes appended in list order", {A, B, C, D}, u"2"_s, {2, 0, 1, 3}},
        {"out of range and negative dropped", {A, B, C}, u"7,1,-1,2"_s, {1, 2, 0}},
        {"reading stops at a word", {A, B, C}, u"1,x,2"_s, {1, 0, 2}},
        {"repeated index once", {A, B, C}, u"2,2,0"_s, {2, 0, 1}},
        {"equal regions: only the last", {A, B, A}, u"0,1"_s, {2, 1}},
        {"empty list", {}, u"0,1"_s, {}},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        Load(c.list, c.stored);
        EXPECT_EQ(hv::GetRegionsMru(), c.mru);
        // Loading also writes the repaired order back, so "7,1,-1,2" is stored as 1,2,0
        // afterwards.
        EXPECT_EQ(StoredMru(), c.mru);
    }
}

TEST_F(RegionsTest, OrderAfterReplacing)
{
    SRegion renamed = B;
    renamed.name = u"B2"_s;
    struct SCase
    {
        const char* what;
        CRegionList before;
        QString stored;
        CRegionList after;
        std::vector<int> mru;
    };
    // Recency follows a region's value, not its index. With {A, B} and order 1,0 the sequence is
    // B, A; in the new list {D, A, C, B} these sit at 3 and 1, and the unmatched D and C follow as
    // 0 and 2, giving 3,1,0,2. A renamed region matches nothing old and therefore goes last. Where
    // the new list has equal regions, the last one takes the place: {A, B, A} gives 1,2.
    const SCase cases[] = {
        {"unchanged", {A, B, C}, u"2,0,1"_s, {A, B, C}, {2, 0, 1}},
        {"renamed goes last", {A, B, C}, u"1,2,0"_s, {A, renamed, C}, {2, 0, 1}},
        {"deleted and moved keep recency", {A, B, C}, u"2,0,1"_s, {C, A}, {0, 1}},
        {"new ones follow in list order", {A, B}, u"1,0"_s, {D, A, C, B}, {3, 1, 0, 2}},
        // Equal regions in the old list: the old list itself is compared, not the regions of its order.
        {"old list with equal regions", {A, A, B, C}, u"3,1,2"_s, {A, A, B, C}, {3, 1, 2}},
        {"new list with equal regions", {A, B}, u"1,0"_s, {A, B, A}, {1, 2}},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        Load(c.before, c.stored);
        ASSERT_TRUE(hv::ReplaceRegions(c.after));
        EXPECT_EQ(hv::GetRegions(), c.after);
        EXPECT_EQ(hv::GetRegionsMru(), c.mru);
        // What was stored reads back the same.
        Restart();
        // After the restart both values can come only from what ReplaceRegions stored, so this
        // checks the file and the saved order together.
        EXPECT_EQ(hv::GetRegions(), c.after);
        EXPECT_EQ(hv::GetRegionsMru(), c.mru);
    }
}

TEST_F(RegionsTest, UsingRegionsMovesThemToTheFront)
{
    SRegion nearlyB = B;
    // Both edges are 0.000009 degree off, inside the tolerance of 0.00001.
    nearlyB.rectangle = Rect(20.000009, 9.999991, 20, 10);
    SRegion otherCaseB = B;
    otherCaseB.name = u"b"_s;
    SRegion farB = B;
    // North is 0.00002 degree off, twice the tolerance, so this must not match B.
    farB.rectangle = Rect(20.00002, 10, 20, 10);
    struct SCase
    {
        const char* what;
        CRegionList list;
        std::function<void()> use;
        std::vector<int> mru;
    };
    // Loading {A, B, C, B} hides index 1 behind its equal at 3, so the order starts as 0,2,3.
    // Using B moves 1 to the front and then 3, which gives 3,1,0,2: use brings a hidden region
    // back into the order. UseRegionAt(0) on {A, A, B} does the same, turning 1,2 into 0,1,2.
    const SCase cases[] = {
        {"by value", {A, B, C}, [&] { hv::UseRegion(nearlyB); }, {1, 0, 2}},
        {"letter case counts", {A, B, C}, [&] { hv::UseRegion(otherCaseB); }, {0, 1, 2}},
        {"edges beyond 1e-5 degree", {A, B, C}, [&] { hv::UseRegion(farB); }, {0, 1, 2}},
        {"every equal region, the last first", {A, B, C, B}, [&] { hv::UseRegion(B); }, {3, 1, 0, 2}},
        {"by index", {A, B, C}, [] { hv::UseRegionAt(2); }, {2, 0, 1}},
        {"by the index of an earlier equal region", {A, A, B}, [] { hv::UseRegionAt(2); }, {2, 1}},
        {"by the index of a hidden equal region", {A, A, B}, [] { hv::UseRegionAt(0); }, {0, 1, 2}},
        {"index out of range", {A, B}, [] { hv::UseRegionAt(2); }, {0, 1}},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Without a stored order the regions start in list order, so the expected change is easy
        // to see.
        Load(c.list, QString());
        // The action is held as a function because it has to run after Load has replaced the list.
        c.use();
        EXPECT_EQ(hv::GetRegionsMru(), c.mru);
        EXPECT_EQ(StoredMru(), c.mru);
    }
}

TEST_F(RegionsTest, RecentRegionsComeInListOrder)
{
    CRegionList twelve;
    for (int i = 0; i < 12; ++i)
        twelve.push_back(Region(u"R%1"_s.arg(i), i, i - 1, i, i - 1));
    Load(twelve, u"11,10,9,8,7,6,5,4,3,2,1,0"_s);
    const CRegionList recent = hv::GetRecentRegions(10);
    // The first ten of the order are 11 down to 2; in list order that is everything from index 2
    // on.
    EXPECT_EQ(recent, CRegionList(twelve.begin() + 2, twelve.end()));
    EXPECT_TRUE(hv::GetRecentRegions(0).empty());

    // Of two equal regions only the second is in the order, so only it can be recent.
    Load({A, B, A}, u"0,1,2"_s);
    // Index 0 is replaced by its equal at 2, so the order is 2,1 and list order returns B before
    // the second A.
    EXPECT_EQ(hv::GetRecentRegions(10), (CRegionList{B, A}));
}

TEST_F(RegionsTest, FailedWriteKeepsTheOldFile)
{
    Load({A, B}, u"1,0"_s);
    const QByteArray before = ReadAll(m_user);
    CRegionList many;
    for (int i = 0; i < 400; ++i)
        many.push_back(Region(u"Region number %1"_s.arg(i), 10, 0, 10, 0));

    // A file-size limit below the new file's size makes the write fail part-way.
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // Exceeding the file-size limit raises SIGXFSZ, which ends the process by default; when it is
    // ignored, the write returns an error instead.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    // 400 regions take about 11 KB, so 4096 bytes stop the write part-way. Only the soft limit is
    // lowered, so it can be raised again without special rights.
    small.rlim_cur = 4096;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const bool written = hv::ReplaceRegions(many);
    // The limit and the handler are restored before the checks, so a failed check cannot leave
    // them in force for later tests.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_FALSE(written);
    EXPECT_FALSE(hv::GetRegionsWriteError().isEmpty());
    EXPECT_EQ(ReadAll(m_user), before);
    // The folder holds just the old file, so the failed write left no partial file behind.
    EXPECT_EQ(QDir(m_dir.filePath(u"user"_s)).entryList(QDir::Files), QStringList{u"Zelvane.rgn"_s});
    // The list itself changed; a later successful write stores it.
    EXPECT_EQ(hv::GetRegions().size(), 400u);
    EXPECT_TRUE(hv::ReplaceRegions({C}));
    EXPECT_TRUE(hv::GetRegionsWriteError().isEmpty());
    Restart();
    EXPECT_EQ(hv::GetRegions(), CRegionList{C});
}

TEST_F(RegionsTest, UnreadableUserFileIsSetAsideBeforeItIsReplaced)
{
    const QByteArray later = "2\r\nA region of a later version,1,1,0,2";
    ASSERT_TRUE(WriteAll(m_user, later));
    // A file that exists but is refused gives an empty list; the installed regions do not take its
    // place, as they do when the file is missing.
    EXPECT_TRUE(hv::GetRegions().empty());
    // Reading alone changes nothing on the disk.
    EXPECT_EQ(ReadAll(m_user), later);
    ASSERT_TRUE(hv::ReplaceRegions({A}));
    EXPECT_EQ(ReadAll(m_user + u".unreadable"_s), later);
    Restart();
    EXPECT_EQ(hv::GetRegions(), CRegionList{A});
    // A readable file is replaced in place.
    ASSERT_TRUE(hv::ReplaceRegions({B}));
    // The set-aside copy still has the version 2 text, so the second replacement did not rename
    // the file again.
    EXPECT_EQ(ReadAll(m_user + u".unreadable"_s), later);
}

TEST_F(RegionsTest, CompareRegionsOrdersByNameThenEdges)
{
    struct SCase
    {
        SRegion a;
        SRegion b;
        bool less;
    };
    // The first differing field decides and smaller comes first: north 1 is before 2, but south 0
    // is not before -1. Equal regions give false, as a strict ordering for sorting requires.
    const SCase cases[] = {
        {Region(u"B"_s, 1, 0, 1, 0), Region(u"a"_s, 0, 0, 0, 0), true}, // 'B' before 'a' by code unit
        {Region(u"A"_s, 1, 0, 1, 0), Region(u"A"_s, 2, 0, 1, 0), true},
        {Region(u"A"_s, 1, 0, 1, 0), Region(u"A"_s, 1, -1, 1, 0), false},
        {Region(u"A"_s, 1, 0, 1, 0), Region(u"A"_s, 1, 0, 2, 0), true},
        {Region(u"A"_s, 1, 0, 1, 0), Region(u"A"_s, 1, 0, 1, -1), false},
        {Region(u"A"_s, 1, 0, 1, 0), Region(u"A"_s, 1, 0, 1, 0), false},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.a.name.toStdString() + " " + c.b.rectangle.ToString().toStdString());
        EXPECT_EQ(hv::CompareRegions(c.a, c.b), c.less);
    }
}

TEST(RegionListHelpers, IndexesOutOfRangeAreHarmless)
{
    CRegionList list = {A};
    // Comparing addresses shows that the element itself is returned, not a copy.
    EXPECT_EQ(&hv::GetRegionAt(list, 0), &list[0]);
    EXPECT_EQ(hv::GetRegionAt(list, -1), SRegion());
    EXPECT_EQ(hv::GetRegionAt(list, 1), SRegion());
    // Index 1 equals the size and must not append: the final size of 2 is the original region plus
    // the one from AddNewRegion.
    hv::SetRegionAt(list, 1, u"X"_s, B.rectangle);
    hv::SetRegionAt(list, 0, u"Y"_s, B.rectangle);
    hv::AddNewRegion(list, C.rectangle);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0], (SRegion{u"Y"_s, B.rectangle}));
    EXPECT_EQ(list[1], (SRegion{u"New region"_s, C.rectangle}));
}
} // namespace
