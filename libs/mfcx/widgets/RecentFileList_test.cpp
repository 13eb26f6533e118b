#include "mfcx/widgets/RecentFileList.h"

#include "mfcx/widgets/CommandManager.h"
#include "testing/widgets/WidgetTest.h"

#include <QAction>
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
    const Case cases[] = {
        {"/home/a/f.zlvfilter", "/home/a/f.zlvfilter"},
        {"/home/someone/filters/spring/f.zlvfilter", "/home/.../f.zlvfilter"},
        {"/h/a-very-long-file-name-of-a-filter.zlvfilter", "a-very-long-file-name-of-a-filter.zlvfilter"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(mfcx::CRecentFileList::ShortenPath(QString::fromUtf8(c.path), 30), QString::fromUtf8(c.shown))
            << c.path;
}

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
    menu.addAction(u"E&xit"_s);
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
    EXPECT_EQ(items(), (QStringList{u"Recent File (off)"_s, u"E&xit"_s}));
}
} // namespace
