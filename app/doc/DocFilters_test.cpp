/*
 * Exercises the filters against a small in-memory station set, with real files in a temporary
 * folder. Each test changes flags directly or through the filters, then compares the included
 * stations, the hints the set recorded, the message boxes the scripted interaction caught and the
 * recent list. Hints and boxes pile up during a test, so they are cleared before a step whose own
 * output is checked.
 */
#include "doc/DocFilters.h"

#include "doc/Selection.h"
#include "doc/StationSetTesting.h"
#include "testing/ScopedProfile.h"
#include "testing/widgets/ScriptedInteraction.h"
#include "testing/widgets/WidgetTest.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using zvtest::stations::CStationSet;

namespace
{
// The marker keeps a file that cannot be opened apart from an empty one, which is a valid filter.
QByteArray ReadBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// ASSERT_TRUE needs a function returning void and leaves only this helper, so the calling test
// would go on after a failure.
void WriteBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Lists the included stations in the set's order as area~number, for example "15~0001 3~0001".
QString Included(CStationSet& set)
{
    QStringList numbers;
    set.ForEachStation(true, [&](hv::CFeature_Point& s) { numbers << u"%1~%2"_s.arg(s.GetArea().GetNumber()).arg(s.GetStationNumber()); });
    return numbers.join(u' ');
}

class StationFilters : public zvtest::WidgetTest
{
protected:
    // Number 0001 occurs in two areas, so a match needs the area too. The comma, question mark and
    // quote in the last two force the writer to quote and escape. The stations start out included.
    StationFilters()
    {
        set.Add(15, u"0001"_s);
        set.Add(15, u"0002A"_s);
        set.Add(3, u"0001"_s);
        set.Add(3, u"a,b"_s);
        set.Add(3, u"q?\"x"_s);
    }
    // The selection is global and would carry over to the next test. This body runs before the
    // members are destroyed, so the stations still exist.
    ~StationFilters() override { CSelection::GetGlobal().DeselectAllExcept(nullptr); }

    QString Path(const QString& name) const { return dir.filePath(name); }

    // The order of the members matters: filters goes first on destruction and writes its recent
    // list, for which the profile must still be in place, and it holds a reference to set.
    zvtest::CScopedProfile profile;
    zvtest::CScriptedInteraction interaction;
    QTemporaryDir dir;
    CStationSet set;
    hv::CDocFilters filters{set};
};

TEST_F(StationFilters, WrittenFileReadsBackToTheSameSetWithQuotingAndCrLf)
{
    set.At(1).SetIncludedFlag(false);
    ASSERT_TRUE(filters.WriteFilterFile(Path(u"a.zlvfilter"_s)));
    EXPECT_EQ(ReadBytes(Path(u"a.zlvfilter"_s)), QByteArray("15,0001\r\n3,0001\r\n3,\"a,b\"\r\n3,\"q???\"x\"\r\n"));

    // Turns the set into the opposite of the file, so the read has to include four stations and
    // exclude one.
    for (std::size_t i = 0; i < set.Size(); ++i)
        set.At(i).SetIncludedFlag(i == 1);
    ASSERT_TRUE(filters.ReadFilterFile(Path(u"a.zlvfilter"_s)));
    EXPECT_EQ(Included(set), u"15~0001 3~0001 3~a,b 3~q?\"x"_s);
    EXPECT_TRUE(interaction.boxes.isEmpty());
}

TEST_F(StationFilters, RecordsMatchOnExactTextsAndTheRestIsExcluded)
{
    struct Case
    {
        const char* file;
        const char* included;
        bool hint;
    };
    // Each case starts with all five stations included, so a hint is due unless the file names
    // them all, as the fifth does. In the third, "015" passes as a number but equals no key, and
    // "0002a" differs in case. The fourth mixes ignored records with a last line that has no line
    // end.
    const Case cases[] = {
        // An empty file is what the writer makes when nothing is included.
        {"", "", true},
        {"15,0001\n15,0001\n", "15~0001", true},
        {"015,0001\n3,0002a\n15,\"0002A\"\n", "15~0002A", true},
        {"U,15,0001\nu,x,y\n,0001\n\n3,0001", "3~0001", true},
        {"15,0001\n15,0002A\n3,0001\n3,\"a,b\"\n3,\"q???\"x\"\n", "15~0001 15~0002A 3~0001 3~a,b 3~q?\"x", false},
        // Hostile lines: an unbalanced quote, a trailing "?"; they match nothing.
        {"3,\"a,b\n3,q?\n", "", true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.file);
        for (std::size_t i = 0; i < set.Size(); ++i)
            set.At(i).SetIncludedFlag(true);
        // Drops the hint of the previous case.
        set.hints.clear();
        WriteBytes(Path(u"f.zlvfilter"_s), QByteArray(c.file, qsizetype(std::strlen(c.file))));
        ASSERT_TRUE(filters.ReadFilterFile(Path(u"f.zlvfilter"_s)));
        EXPECT_EQ(Included(set), QString::fromUtf8(c.included));
        EXPECT_EQ(set.hints.size(), c.hint ? 1u : 0u);
        if (c.hint)
        {
            EXPECT_EQ(set.hints[0].first, hv::CDocFilters::kHintFilterChanged);
        }
    }
}

TEST_F(StationFilters, SecondReadChangesNothingButMovesThePathToTheTop)
{
    WriteBytes(Path(u"one.zlvfilter"_s), "3,0001\n");
    WriteBytes(Path(u"two.zlvfilter"_s), "3,0001\n");
    ASSERT_TRUE(filters.ReadFilterFile(Path(u"one.zlvfilter"_s)));
    ASSERT_TRUE(filters.ReadFilterFile(Path(u"two.zlvfilter"_s)));
    set.hints.clear();
    // Both files name the same station, so no flag changes here. The list goes from two, one to
    // one, two without a second entry for the same path.
    ASSERT_TRUE(filters.ReadFilterFile(Path(u"one.zlvfilter"_s)));
    EXPECT_TRUE(set.hints.empty());
    EXPECT_EQ(filters.GetRecentFilters().GetPaths(), QStringList({Path(u"one.zlvfilter"_s), Path(u"two.zlvfilter"_s)}));
}

TEST_F(StationFilters, ExcludedStationsLoseSheetAndSelection)
{
    hv::CFeature_Point& station = set.At(0);
    station.ShowPropertySheet(nullptr, false);
    ASSERT_TRUE(station.IsPropertySheetOpen());
    station.Select(true);
    // Names a station other than the one selected, which is therefore excluded by the read.
    WriteBytes(Path(u"f.zlvfilter"_s), "3,0001\n");
    ASSERT_TRUE(filters.ReadFilterFile(Path(u"f.zlvfilter"_s)));
    EXPECT_FALSE(station.IsPropertySheetOpen());
    EXPECT_FALSE(station.IsSelected());
}

TEST_F(StationFilters, UnreadableFileChangesNothing)
{
    // One station is excluded beforehand, so the check below can tell a kept filter from one reset
    // to all stations.
    set.At(0).SetIncludedFlag(false);
    const QString missing = Path(u"missing.zlvfilter"_s);
    EXPECT_FALSE(filters.ReadFilterFile(missing));
    ASSERT_EQ(interaction.boxes.size(), 1);
    EXPECT_EQ(interaction.boxes[0].text, u"Unable to read filter from\n\n"_s + missing);
    EXPECT_EQ(Included(set), u"15~0002A 3~0001 3~a,b 3~q?\"x"_s);
    EXPECT_TRUE(set.hints.empty());
    EXPECT_EQ(filters.GetRecentFilters().GetCount(), 0);
}

TEST_F(StationFilters, FileThatIsNoFilterIsRefusedAndKeepsTheFilterAndTheRecentList)
{
    // The second file opens with a valid record, so its refusal has to come from a later line.
    const char* const files[] = {
        "Notes for the trip\nleave at 8, back by 5\n",
        "3,0001\nthis line is no record\n",
        "\x01\xff,\x02\n",
    };
    WriteBytes(Path(u"kept.zlvfilter"_s), "3,0001\n");
    ASSERT_TRUE(filters.ReadFilterFile(Path(u"kept.zlvfilter"_s)));
    set.hints.clear();
    const QString path = Path(u"f.zlvFilter"_s);
    for (const char* bytes : files)
    {
        SCOPED_TRACE(bytes);
        interaction.boxes.clear();
        WriteBytes(path, QByteArray(bytes));
        EXPECT_FALSE(filters.ReadFilterFile(path));
        ASSERT_EQ(interaction.boxes.size(), 1);
        EXPECT_EQ(interaction.boxes[0].text, u"Unable to read filter from\n\n%1\n\nThe file is not a filter file; "
                                             u"the current filter is kept."_s.arg(path));
        EXPECT_EQ(Included(set), u"3~0001"_s);
        EXPECT_TRUE(set.hints.empty());
        EXPECT_EQ(filters.GetRecentFilters().GetPaths(), QStringList{Path(u"kept.zlvfilter"_s)});
    }
}

TEST_F(StationFilters, FailedWriteKeepsTheOldFileAndTheRecentList)
{
    // A path whose folder is a file cannot be written.
    WriteBytes(Path(u"plain"_s), "old");
    // Uses the plain file as if it were a folder.
    const QString blocked = Path(u"plain/f.zlvfilter"_s);
    EXPECT_FALSE(filters.WriteFilterFile(blocked));
    ASSERT_EQ(interaction.boxes.size(), 1);
    EXPECT_EQ(interaction.boxes[0].text, u"Unable to save filter to\n\n"_s + blocked);
    EXPECT_EQ(ReadBytes(Path(u"plain"_s)), QByteArray("old"));
    EXPECT_EQ(filters.GetRecentFilters().GetCount(), 0);

    // With nothing included the write succeeds and leaves a file of no bytes, not a missing one.
    for (std::size_t i = 0; i < set.Size(); ++i)
        set.At(i).SetIncludedFlag(false);
    ASSERT_TRUE(filters.WriteFilterFile(Path(u"empty.zlvfilter"_s)));
    EXPECT_EQ(ReadBytes(Path(u"empty.zlvfilter"_s)), QByteArray());
}

TEST_F(StationFilters, IncludeFeatureSendsItsHintsAndSelectsIntoAnEmptySelection)
{
    hv::CFeature_Point& a = set.At(0);
    hv::CFeature_Point& b = set.At(1);
    a.Select(true);
    filters.IncludeFeature(&a, false);
    // Neither this repeat nor the null station below adds a hint, so six calls leave four hints.
    filters.IncludeFeature(&a, false);
    filters.IncludeFeature(nullptr, true);
    EXPECT_FALSE(a.IsSelected());
    filters.IncludeFeature(&b, false);
    // Selects b although it is excluded, which is enough to keep a from being selected when it
    // comes back.
    b.Select(true);
    filters.IncludeFeature(&a, true);
    EXPECT_FALSE(a.IsSelected()); // something else is selected
    b.SetSelected(false);
    filters.IncludeFeature(&b, true);
    EXPECT_TRUE(b.IsSelected());
    using Hint = std::pair<int, hv::CFeature_Point*>;
    EXPECT_EQ(set.hints, (std::vector<Hint>{{3, &a}, {3, &b}, {4, &a}, {4, &b}}));
}

TEST_F(StationFilters, IncludeAreaChangesOnlyThatAreaWithOneHint)
{
    // No station belongs to area 7, so nothing changes and no hint is sent.
    filters.IncludeArea(7, false);
    EXPECT_TRUE(set.hints.empty());
    filters.IncludeArea(3, false);
    EXPECT_EQ(Included(set), u"15~0001 15~0002A"_s);
    // The area is already excluded; the count below stays at the one hint of the first call.
    filters.IncludeArea(3, false);
    ASSERT_EQ(set.hints.size(), 1u);
    EXPECT_EQ(set.hints[0], std::make_pair(12, static_cast<hv::CFeature_Point*>(nullptr)));
}

TEST_F(StationFilters, RecentEntriesOfOtherFilesAreDroppedAndTheListPersists)
{
    WriteBytes(Path(u"F.ZLVFILTER"_s), "3,0001\n");
    // Each addition goes to the top, so the list reads F.ZLVFILTER, gone.zlvfilter, notes.txt, and
    // the ids below open entries 0, 1 and 2 in that order.
    filters.GetRecentFilters().Add(Path(u"notes.txt"_s));
    filters.GetRecentFilters().Add(Path(u"gone.zlvfilter"_s));
    filters.GetRecentFilters().Add(Path(u"F.ZLVFILTER"_s));
    filters.OnOpenRecentFilter(hv::CDocFilters::kFirstRecentCommand);
    EXPECT_EQ(Included(set), u"3~0001"_s);
    filters.OnOpenRecentFilter(hv::CDocFilters::kFirstRecentCommand + 1); // missing: told, kept
    EXPECT_EQ(interaction.boxes.size(), 1);
    // The text file is removed without being read, so no second box appears.
    filters.OnOpenRecentFilter(hv::CDocFilters::kFirstRecentCommand + 2);
    const QStringList kept = {Path(u"F.ZLVFILTER"_s), Path(u"gone.zlvfilter"_s)};
    EXPECT_EQ(filters.GetRecentFilters().GetPaths(), kept);

    // Seven additions to a list of six push out the older entries and also 0.zlvfilter. The
    // upper-case path then takes the top, with 6.zlvfilter second.
    for (int i = 0; i < 7; ++i)
        filters.GetRecentFilters().Add(Path(u"%1.zlvfilter"_s.arg(i)));
    filters.GetRecentFilters().Add(Path(u"0.zlvfilter"_s).toUpper());
    EXPECT_EQ(filters.GetRecentFilters().GetCount(), 6);
    EXPECT_EQ(filters.GetRecentFilters().GetPath(0), Path(u"0.zlvfilter"_s).toUpper());
    // Stores all six entries now, so that the second object below starts from them.
    filters.GetRecentFilters().WriteList();
    {
        hv::CDocFilters written(set);
        written.GetRecentFilters().Remove(0);
        // The destructor writes fewer entries than were stored.
    }
    // The stored list lost its first entry, so its new top is entry 1 of the fixture's list, which
    // was not changed in memory.
    hv::CDocFilters reread(set);
    EXPECT_EQ(reread.GetRecentFilters().GetCount(), 5);
    EXPECT_EQ(reread.GetRecentFilters().GetPath(0), filters.GetRecentFilters().GetPath(1));
}
} // namespace
