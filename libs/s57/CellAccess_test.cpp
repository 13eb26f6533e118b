/*
 * Checks the parsing of store properties, the precedence of the metadata file, and the life of a
 * cell from hold to unload. The parser cases run on text alone, while the others write real files
 * into a temporary folder or store. The fixture builds a store with a single cell and keeps a raw
 * pointer to its access, which is owned by the state and must be fetched again whenever the state
 * is rebuilt. Released counts and log lines serve as evidence of what happened inside.
 */
#include "s57/CellAccess.h"

#include "env/ContextScope.h"
#include "file/FolderName.h"
#include "s57/Cell.h"
#include "s57/SencFolderName.h"
#include "s57/SencTesting.h"

#include <QFile>

#include <chrono>
#include <thread>

using namespace Qt::StringLiterals;

namespace
{
using s57::CCellAccess;
using s57test::Degrees;

TEST(SencProperties, LinesSetTheirMembersAndTheLastOneWins)
{
    struct SCase
    {
        const char* text;
        std::uint32_t scanPace;
        std::uint32_t interval;
        bool readOnly;
        const char16_t* tagged;
    };
    // Each text is parsed as a whole file into fresh properties. In the overflow case, -1 fails on
    // its sign and 99999999999 exceeds the 32-bit maximum of 4294967295, so the pace keeps its
    // default 0.
    const SCase cases[] = {
        {"", 0, 0, false, u""},
        {"  IsReadOnly \r\n", 0, 0, true, u""},
        {"scan pace = 00\nnotification interval=0042", 0, 42, false, u""},
        {"Scan Pace = 7\nscan pace = 9", 9, 0, false, u""},
        // Not a number: the line is then looked at like any other.
        {"scan pace = 0x10", 0, 0, false, u""},
        {"scan pace = 0x10 c:\\buildres\\wvs\\x", 0, 0, true, u""},
        {"scan pace = -1\nscan pace = 99999999999", 0, 0, false, u""},
        {"other = 5 <nuno>Key Text</nuno>", 0, 0, false, u"key text"},
        {"<nuno></nuno>\n<nuno>open only", 0, 0, false, u""},
        {"x = y = z\nscan pace 5\n=", 0, 0, false, u""},
        {"path D:\\BuildRes\\WVS\\cells", 0, 0, true, u""},
    };
    for (const SCase& c : cases)
    {
        const s57::SSencProperties p = s57::ParseSencProperties(c.text);
        EXPECT_EQ(p.scanPace, c.scanPace) << c.text;
        EXPECT_EQ(p.notificationInterval, c.interval) << c.text;
        EXPECT_EQ(p.readOnly, c.readOnly) << c.text;
        EXPECT_EQ(p.taggedText, QString::fromUtf16(c.tagged)) << c.text;
    }
}

TEST(SencProperties, MetaDataOverridesTheProperties)
{
    QTemporaryDir dir;
    const QString folder = dir.path() + u"/"_s;
    const QString meta = folder + u"metadata.senc"_s;
    // No files at all: writable, version 2.
    EXPECT_FALSE(s57::ReadSencProperties(file::CFolderName(folder)).readOnly);
    EXPECT_FALSE(s57::CSencMetaData(meta).IsReadOnly());
    EXPECT_EQ(s57::CSencMetaData(meta).GetVersionNumber(), 2);

    // There is still no metadata file, so the properties file alone decides.
    ASSERT_TRUE(zvtest::senc::WriteFile(folder + u"pellmark.senc"_s, "isreadonly\n"));
    EXPECT_TRUE(s57::CSencMetaData(meta).IsReadOnly());
    // An explicit 0 beats the "isreadonly" line still lying in the folder.
    ASSERT_TRUE(zvtest::senc::WriteFile(meta, "<readonly>0</readonly>\n<versionnumber>3</versionnumber>\n"));
    EXPECT_FALSE(s57::CSencMetaData(meta).IsReadOnly());
    EXPECT_EQ(s57::CSencMetaData(meta).GetVersionNumber(), 3);
    // An unreadable value counts as absent, so the properties file decides again. The rewrite also
    // removed the version entry, which brings back the default 2.
    ASSERT_TRUE(zvtest::senc::WriteFile(meta, "<readonly>junk</readonly>\n"));
    EXPECT_TRUE(s57::CSencMetaData(meta).IsReadOnly());
    EXPECT_EQ(s57::CSencMetaData(meta).GetVersionNumber(), 2);
}

class CellAccess : public s57test::SencStore
{
protected:
    // The base class must set up the store before a cell can be written to it. The size is
    // asserted before begin() is dereferenced, which would be undefined on an empty map.
    void SetUp() override
    {
        SencStore::SetUp();
        Write({Cell(u"CELL1"_s, s57::SUsage(4, 1), Degrees(0, 0, 1, 1))});
        state = Build();
        ASSERT_EQ(state->GetAccesses().size(), 1u);
        access = state->GetAccesses().begin()->second.get();
    }
    std::shared_ptr<s57::CSencState> state;
    CCellAccess* access = nullptr;
};

// Follows one kind through its whole cycle; each stage relies on the count and loaded state left
// by the one before.
TEST_F(CellAccess, CountsRecordReleasesOfLoadedCellsOnly)
{
    // Never loaded: the counter alone changes.
    access->AddRef(*state, CCellAccess::eCurrent);
    access->Release(*state, CCellAccess::eCurrent);
    EXPECT_EQ(access->GetUseCount(CCellAccess::eCurrent), 0);
    EXPECT_EQ(state->GetReleasedCount(), 0u);

    access->AddRef(*state, CCellAccess::eCurrent);
    s57::CCell* cell = access->GetCell(*state, CCellAccess::eCurrent);
    ASSERT_NE(cell, nullptr);
    EXPECT_FALSE(cell->GetDiscreteFeatures().empty());
    // The same pointer shows that the second call used the loaded cell instead of reading the file
    // again.
    EXPECT_EQ(access->GetCell(*state, CCellAccess::eCurrent), cell);
    access->Release(*state, CCellAccess::eCurrent);
    EXPECT_EQ(state->GetReleasedCount(), 1u);
    // Releasing makes the cell a candidate for unloading but does not delete it.
    EXPECT_TRUE(access->IsLoaded(CCellAccess::eCurrent));

    // Held again: no longer a candidate, and unloading leaves it.
    access->AddRef(*state, CCellAccess::eCurrent);
    EXPECT_EQ(state->GetReleasedCount(), 0u);
    // The use count is 1 here, so Unload returns without touching the cell.
    access->Unload(*state, CCellAccess::eCurrent);
    EXPECT_TRUE(access->IsLoaded(CCellAccess::eCurrent));

    access->Release(*state, CCellAccess::eCurrent);
    // With the count back at 0 the cell is deleted, and its released record goes with it, hence
    // the 0 below.
    access->Unload(*state, CCellAccess::eCurrent);
    EXPECT_FALSE(access->IsLoaded(CCellAccess::eCurrent));
    EXPECT_EQ(state->GetReleasedCount(), 0u);
    // Unloading is not final: the next request reads the file again.
    EXPECT_NE(access->GetCell(*state, CCellAccess::eCurrent), nullptr);

    // Kinds outside the three give nothing and change nothing.
    access->AddRef(*state, 3);
    EXPECT_EQ(access->GetCell(*state, -1), nullptr);
    EXPECT_EQ(access->GetUseCount(3), 0);
}

TEST_F(CellAccess, ABrokenFileCostsOneAttemptAndOneLogLineUntilItChanges)
{
    // No previous edition was written: missing.
    EXPECT_EQ(access->GetCell(*state, CCellAccess::ePrevious), nullptr);
    const QString path =
        s57::CSencFolderName(file::CFolderName(folder)).Path_CellCurrent({u"CELL1"_s, s57::SUsage(4, 1)}).AsString();
    // The first 200 bytes of a good cell make a file that opens but fails while being read, unlike
    // the missing file above.
    ASSERT_TRUE(zvtest::senc::WriteFile(path, GdalCell().left(200)));
    // The new state brings its own accesses, so the old pointer must not be used after this.
    state = Build();
    access = state->GetAccesses().begin()->second.get();
    // Three requests, but only the first reads the file; the others find the failure recorded with
    // an unchanged write time.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(access->GetCell(*state, CCellAccess::eCurrent), nullptr);
    // The missing one was logged once as well, and nothing of the broken cell stays on the thread.
    ASSERT_EQ(lines.Lines().size(), 2u);
    EXPECT_TRUE(lines.Lines()[1].contains(path)) << lines.Lines()[1].toStdString();
    EXPECT_TRUE(env::GetThreadContexts().empty());

    // Mended (a later write time): read again.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_TRUE(zvtest::senc::WriteFile(path, GdalCell()));
    // Sets the write time 5 seconds ahead, so it differs from the recorded one even where file
    // times are coarse. Any difference is enough, because the times are compared for equality.
    QFile(path).setFileTime(QDateTime::currentDateTime().addSecs(5), QFileDevice::FileModificationTime);
    EXPECT_NE(access->GetCell(*state, CCellAccess::eCurrent), nullptr);
    // A successful load logs nothing, so the count stays at the two earlier failures.
    EXPECT_EQ(lines.Lines().size(), 2u);
}
} // namespace
