/*
 * Tests the recent file list at three levels: the pure path and ordering rules, the round trip
 * through the profile, and the items a menu shows after a command update. The menu test needs a
 * command target, a manager and a host widget, because the list reaches its menu only through the
 * update handler of the placeholder's command.
 */
#include "mfcx/widgets/RecentFileList.h"

#include "mfcx/widgets/CommandManager.h"
#include "pmx/ProfilePrivate.h"
#include "testing/ScopedProfile.h"
#include "testing/widgets/WidgetTest.h"

#include <QAction>
#include <QDir>
#include <QMenu>
#include <QWidget>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace
{
TEST(RecentFileList, ShortenedNamesKeepTheFileName)
{
    struct Case
    {
        const char* path;
        const char* shown;
    };
    // The limit is 30 characters: the first path has 19 and stays, the second has 40 and loses its
    // middle folders, and the third keeps its name of 43 because a name is not cut.
    const Case cases[] = {
        {"/home/a/f.zlvfilter", "/home/a/f.zlvfilter"},
        {"/home/someone/filters/spring/f.zlvfilter", "/home/.../f.zlvfilter"},
        {"/h/a-very-long-file-name-of-a-filter.zlvfilter", "a-very-long-file-name-of-a-filter.zlvfilter"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(mfcx::CRecentFileList::ShortenPath(QString::fromUtf8(c.path), 30),
                  QString::fromUtf8(c.shown))
            << c.path;
}

TEST(RecentFileList, AddKeepsOneAbsoluteEntryPerFileNewestFirstUpToTheSize)
{
    mfcx::CRecentFileList list(100, u"Recent Files"_s, u"File%d"_s, 3, 30);
    list.Add(u"/t/a.rgn"_s);
    list.Add(u"/t/A.rgn"_s); // another file where names keep their case
    EXPECT_EQ(list.GetPaths(), (QStringList{u"/t/A.rgn"_s, u"/t/a.rgn"_s}));
    list.Add(u"/t/x/..//a.rgn"_s); // the same file again: moved to the top, not kept twice
    EXPECT_EQ(list.GetPaths(), (QStringList{u"/t/a.rgn"_s, u"/t/A.rgn"_s}));
    // A relative path names the file in the current folder.
    const QString current = QDir::currentPath() + u"/r.rgn"_s;
    list.Add(u"r.rgn"_s);
    EXPECT_EQ(list.GetPaths(), (QStringList{current, u"/t/a.rgn"_s, u"/t/A.rgn"_s})) << "full, not one fewer";
    // The absolute spelling of an entry added as a relative path must match it, so the count stays
    // at 3.
    list.Add(current);
    EXPECT_EQ(list.GetCount(), 3);
    EXPECT_EQ(list.GetPath(0), current);
    list.Add(u"/t/b.rgn"_s); // the oldest drops off
    EXPECT_EQ(list.GetPaths(), (QStringList{u"/t/b.rgn"_s, current, u"/t/a.rgn"_s}));
    list.Add(QString());
    EXPECT_EQ(list.GetCount(), 3);
}

class RecentFileSettings : public zvtest::WidgetTest
{
protected:
    // Opens the profile anew on each call, so it reads what was stored and not what a list holds
    // in memory. Numbers start at 1.
    static QString Entry(int number)
    {
        return pmx::CProfilePrivate(u"Recent Files"_s).GetString(u"File%1"_s.arg(number), QString(), false);
    }
    zvtest::CScopedProfile m_profile;
};

TEST_F(RecentFileSettings, WrittenInOrderReadBackAndStaleEntriesLeave)
{
    // One place more than there are files, so the fourth entry shows what an unfilled place reads
    // as.
    mfcx::CRecentFileList list(100, u"Recent Files"_s, u"File%d"_s, 4, 30);
    for (const QString& path : {u"/t/1.rgn"_s, u"/t/2.rgn"_s, u"/t/3.rgn"_s})
        list.Add(path);
    list.WriteList();
    EXPECT_EQ((QStringList{Entry(1), Entry(2), Entry(3), Entry(4)}),
              (QStringList{u"/t/3.rgn"_s, u"/t/2.rgn"_s, u"/t/1.rgn"_s, QString()}));

    mfcx::CRecentFileList read(100, u"Recent Files"_s, u"File%d"_s, 4, 30);
    read.ReadList();
    EXPECT_EQ(read.GetPaths(), list.GetPaths());

    // Fewer now: the entries the list no longer fills are emptied, so they do not come back.
    list.Remove(0);
    // The indexes closed up after the first removal, so this one takes 2.rgn and leaves 1.rgn, the
    // oldest, to move from File3 to File1.
    list.Remove(0);
    list.WriteList();
    EXPECT_EQ((QStringList{Entry(1), Entry(2), Entry(3)}),
              (QStringList{u"/t/1.rgn"_s, QString(), QString()}));
    // This list still holds three paths, so the check also shows that ReadList starts by clearing
    // it.
    read.ReadList();
    EXPECT_EQ(read.GetPaths(), QStringList{u"/t/1.rgn"_s});

    // Reading skips missing entries and stops at the list's size.
    {
        pmx::CProfilePrivate profile(u"Recent Filters"_s);
        // Number 1 is missing and 5 lies beyond the size of 4, so only 2 and 3 may be read.
        for (const int number : {2, 3, 5})
        {
            profile.SetEntry(u"Filter%1"_s.arg(number));
            profile << u"/t/%1.rgn"_s.arg(number);
        }
    }
    mfcx::CRecentFileList gaps(100, u"Recent Filters"_s, u"Filter%d"_s, 4, 30);
    gaps.ReadList();
    EXPECT_EQ(gaps.GetPaths(), (QStringList{u"/t/2.rgn"_s, u"/t/3.rgn"_s}));
}

// Sends the updates of commands 100 to 103, the four places of the list, to UpdateMenu. The
// handler holds the list by reference, so the list must outlive this object.
class Root : public mfcx::CCmdTarget
{
public:
    explicit Root(mfcx::CRecentFileList& list)
    {
        OnUpdateCommandUIRange(100, 103, [&list](mfcx::CCmdUI& ui) { list.UpdateMenu(ui); });
    }
};

class RecentMenu : public zvtest::WidgetTest
{
};

TEST_F(RecentMenu, FillsTheRunOfCommandsAndGreysTheEmptyList)
{
    mfcx::CRecentFileList list(100, u"Recent Files"_s, u"File%d"_s, 4, 30);
    Root root(list);
    QWidget host;
    mfcx::CCommandManager manager(&host, &root);
    QMenu menu;
    menu.addAction(manager.Action(100));
    // An item after the placeholder shows that further files go in right behind it and not at the
    // menu's end.
    menu.addAction(u"E&xit"_s);
    // Runs a command update first, then reads the texts in menu order, marking disabled items.
    const auto items = [&]
    {
        manager.UpdateMenu(&menu);
        QStringList texts;
        for (QAction* action : menu.actions())
            texts << action->text() + (action->isEnabled() ? u""_s : u" (off)"_s);
        return texts;
    };
    list.Add(u"/a/b.zlvfilter"_s);
    list.Add(u"/a/R&D.zlvfilter"_s);
    EXPECT_EQ(items(), (QStringList{u"&1 /a/R&&D.zlvfilter"_s, u"&2 /a/b.zlvfilter"_s, u"E&xit"_s}));
    list.Remove(0);
    list.Remove(0);
    // Command 101 has left the menu, while the item of 100 stays as the greyed placeholder.
    EXPECT_EQ(items(), (QStringList{u"Recent File (off)"_s, u"E&xit"_s}));
}
} // namespace
