/*
 * Tests the help from two sides. The shipped folder is checked for consistency: the contexts the
 * program asks for and the links between the pages must lead to places that exist, and the copy
 * beside the program must equal it. The map's parser and the viewer's history and refusals are
 * tested with made-up lines, links and files. Reaches() is the shared measure of a good topic; it
 * reads pages through the viewer's own ReadPage(), so the viewer's limits on names and size apply
 * here too.
 */
#include "shell/widgets/HelpViewer.h"

#include "mfcx/widgets/BrowserX.h"
#include "shell/widgets/MainFrameBase.h"
#include "testing/TestData.h"
#include "testing/widgets/WidgetTest.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextBrowser>

#include <set>

using namespace Qt::StringLiterals;
using hv::CHelpMap;
using hv::CHelpViewer;
using hv::SHelpTopic;

namespace
{
// The folder in the source tree, not the copy beside the program; the last test compares the two.
QString ShippedHelp()
{
    return zvtest::SourceFile(u"data/help"_s);
}

// The places a page offers to be shown at.
std::set<QString> Anchors(const QString& page)
{
    // Only anchors written exactly as <a name="..."> are found. A place marked by an id, or by a
    // tag with further attributes, does not count, and a topic that names it fails in Reaches().
    std::set<QString> anchors;
    static const QRegularExpression name(u"<a name=\"([^\"]+)\">"_s);
    for (const QRegularExpressionMatch& m : name.globalMatch(page))
        anchors.insert(m.captured(1));
    return anchors;
}

// Whether the shipped help shows the topic: its page reads and holds the place.
::testing::AssertionResult Reaches(const SHelpTopic& topic)
{
    // An empty text stands for each reason ReadPage() has to refuse: a bad name, no such file, one
    // that is too large or one that is empty. All of them are reported as "no page".
    const QString text = CHelpViewer::ReadPage(ShippedHelp(), topic.page);
    if (text.isEmpty())
        return ::testing::AssertionFailure() << "no page " << topic.page.toStdString();
    if (!topic.anchor.isEmpty() && !Anchors(text).contains(topic.anchor))
        return ::testing::AssertionFailure()
               << topic.page.toStdString() << " has no place " << topic.anchor.toStdString();
    return ::testing::AssertionSuccess();
}

class HelpViewer : public zvtest::WidgetTest
{
};
} // namespace

TEST_F(HelpViewer, EveryContextTheProgramAsksForReachesAPlaceThatExists)
{
    const CHelpMap map = CHelpMap::Load(ShippedHelp());
    // Kept by hand: a context the program newly asks for is covered only once it is added here,
    // and it then needs a line in the shipped map as well.
    const std::uint32_t asked[] = {
        hv::kDefaultHelpContext,       tide::kFrameHelpContext,
        tide::kHelpPromptBase + 4692,  // the world chart failed to load
        tide::kHelpPromptBase + 4695,  // an area data file or the notices could not be loaded
        tide::kHelpControlBase + 1127, // find box
        tide::kHelpControlBase + 1400, // prediction time
        tide::kHelpControlBase + 1402, // radius
        tide::kHelpControlBase + 1403, // centre
        hv::kStreamCautionsTopic,      hv::kChartHelpContext,   hv::kFilterHelpContext,
        hv::kListHelpContext,          hv::kOptionsHelpContext, hv::kPointPropertiesHelpContext,
        hv::kStationSheetHelpContext,  hv::kNoticesHelpContext, hv::kUpdateNoticesHelpContext,
        hv::kExportHelpContext,
    };
    for (const std::uint32_t context : asked)
    {
        SCOPED_TRACE(QString::number(context, 16).toStdString());
        const std::optional<SHelpTopic> topic = map.Find(context);
        // ASSERT rather than EXPECT, because the next line dereferences the topic; the first
        // context without one therefore ends the test.
        ASSERT_TRUE(topic.has_value());
        EXPECT_TRUE(Reaches(*topic));
    }
    // The contents are kept apart from the numbered topics, so the loops over contexts do not
    // cover them.
    ASSERT_TRUE(map.GetContents().has_value());
    EXPECT_TRUE(Reaches(*map.GetContents()));

    // Every subject has its page, and every page is reached from a context.
    std::set<QString> reached;
    // Goes over the whole map, so entries that are not in the list above must lead somewhere too.
    for (const auto& entry : map.GetTopics())
    {
        EXPECT_TRUE(Reaches(entry.second)) << std::hex << entry.first;
        reached.insert(entry.second.page);
    }
    // Compared as whole sets: a page that loses its last context fails here, and so does a context
    // that leads to a page not named. Since only numbered topics were collected, index.html needs
    // a number besides being the contents.
    EXPECT_EQ(reached,
              (std::set<QString>{u"index.html"_s, u"chart.html"_s, u"list.html"_s, u"tree.html"_s,
                                 u"sheets.html"_s, u"options.html"_s, u"notices.html"_s, u"export.html"_s}));
}

TEST_F(HelpViewer, EveryLinkOfTheShippedPagesLeadsToAPlaceThatExists)
{
    static const QRegularExpression link(u"href=\"([^\"]*)\""_s);
    const QStringList pages = QDir(ShippedHelp()).entryList({u"*.html"_s}, QDir::Files);
    // The same eight pages as in the set above. The count also keeps the loop from passing with
    // nothing to check when the folder is not found.
    ASSERT_EQ(pages.size(), 8);
    for (const QString& page : pages)
    {
        SCOPED_TRACE(page.toStdString());
        const QString text = CHelpViewer::ReadPage(ShippedHelp(), page);
        ASSERT_FALSE(text.isEmpty());
        EXPECT_TRUE(text.contains(u"<title>"_s));
        for (const QRegularExpressionMatch& m : link.globalMatch(text))
        {
            const QString target = m.captured(1);
            SCOPED_TRACE(target.toStdString());
            // Holds for every href, so a web address or an empty link in a shipped page fails.
            ASSERT_TRUE(target.startsWith(u"clickevent:"_s));
            // "clickevent:" is 11 characters long. The rest is split at "#" just as the viewer
            // does it on a click, so a link needs its page name even for a place on its own page.
            const QString place = target.mid(11);
            const qsizetype hash = place.indexOf(u'#');
            EXPECT_TRUE(Reaches({place.left(hash), hash < 0 ? QString() : place.mid(hash + 1)}));
        }
    }
}

TEST_F(HelpViewer, TheMapReadsItsLinesAndSkipsThoseThatDoNot)
{
    // The good lines also vary in form: several blanks, a tab, a "\r" at the end and lower-case
    // hexadecimal digits.
    const CHelpMap map = CHelpMap::Parse(u"# a comment\n"
                                         "\n"
                                         "contents index.html\n"
                                         "0x304C8   index.html\n"
                                         "1045\tchart.html  stream-cautions\r\n"
                                         "0x5046f list.html find\n"
                                         "12 list.html\n"
                                         "12 tree.html\n"           // given twice: the first holds
                                         "13\n"                     // no page
                                         "14 ../secret.html\n"      // outside the folder
                                         "15 sub/page.html\n"       // not a plain name
                                         "16 page.txt\n"            // not a page
                                         "0x1G index.html\n"        // not a number
                                         "-5 index.html\n"          // not a context
                                         "0x100000000 index.html\n" // too large
                                         "17 a.html b c\n"          // too many fields
                                         "contents tree.html\n"_s);
    // The whole map is compared, so a bad line that got through fails the test just as a good line
    // that was lost.
    const std::map<std::uint32_t, SHelpTopic> expected = {
        {0x304C8, {u"index.html"_s, {}}},
        {1045, {u"chart.html"_s, u"stream-cautions"_s}},
        {0x5046F, {u"list.html"_s, u"find"_s}},
        {12, {u"list.html"_s, {}}},
    };
    EXPECT_EQ(map.GetTopics(), expected);
    // The second "contents" line, for tree.html, has not replaced the first.
    EXPECT_EQ(map.GetContents(), (SHelpTopic{u"index.html"_s, {}}));
    EXPECT_FALSE(map.Find(13).has_value());
    EXPECT_TRUE(CHelpMap::Parse(QString()).GetTopics().empty());
    EXPECT_FALSE(CHelpMap::Load(u"/no/such/folder"_s).GetContents().has_value());
}

TEST_F(HelpViewer, ShowsTopicsFollowsLinksAndGoesBackAndForward)
{
    CHelpViewer viewer(ShippedHelp());
    EXPECT_TRUE(viewer.ShowTopic(0, tide::HH_DISPLAY_TOPIC));
    EXPECT_EQ(viewer.GetCurrentTopic(), (SHelpTopic{u"index.html"_s, {}}));
    EXPECT_TRUE(viewer.GetBrowser()->GetControl()->toPlainText().contains(u"Zelvane Help"_s));

    EXPECT_TRUE(viewer.ShowTopic(hv::kStreamCautionsTopic, tide::HH_HELP_CONTEXT));
    EXPECT_EQ(viewer.GetCurrentTopic(), (SHelpTopic{u"chart.html"_s, u"stream-cautions"_s}));
    // A topic the map lacks, and a command the help does not know, leave the page as it was.
    EXPECT_FALSE(viewer.ShowTopic(0x7777, tide::HH_HELP_CONTEXT));
    EXPECT_FALSE(viewer.ShowTopic(hv::kStreamCautionsTopic, 99));
    EXPECT_EQ(viewer.GetCurrentTopic().page, u"chart.html"_s);

    // A link of the page.
    viewer.GetBrowser()->OnBeforeNavigate(u"clickevent:sheets.html#sun-and-moon"_s);
    EXPECT_EQ(viewer.GetCurrentTopic(), (SHelpTopic{u"sheets.html"_s, u"sun-and-moon"_s}));
    EXPECT_TRUE(viewer.GetBrowser()->GetControl()->toPlainText().contains(u"Station sheets"_s));
    // Links that lead outside the folder, or nowhere, show nothing new.
    for (const QString& bad : {u"clickevent:../index.html"_s, u"clickevent:missing.html"_s, u"clickevent:"_s})
    {
        // Each is refused for its own reason: the first name fails the pattern, the second fits it
        // but has no file, and the third is empty.
        viewer.GetBrowser()->OnBeforeNavigate(bad);
        EXPECT_EQ(viewer.GetCurrentTopic().page, u"sheets.html"_s) << bad.toStdString();
    }

    // The history is now index, chart, sheets, since the refused topics and links added nothing.
    // Two steps back reach the index, and a third has nowhere to go.
    EXPECT_TRUE(viewer.GoBack());
    EXPECT_EQ(viewer.GetCurrentTopic().page, u"chart.html"_s);
    EXPECT_TRUE(viewer.GoBack());
    EXPECT_EQ(viewer.GetCurrentTopic().page, u"index.html"_s);
    EXPECT_FALSE(viewer.GoBack());
    EXPECT_TRUE(viewer.GoForward());
    EXPECT_EQ(viewer.GetCurrentTopic().page, u"chart.html"_s);
    // A new page after going back drops the pages ahead.
    EXPECT_TRUE(viewer.ShowTopic(hv::kExportHelpContext, tide::HH_HELP_CONTEXT));
    // The export page was added after the chart, at entry 2, where the sheets page had been;
    // nothing lies ahead of it, and one step back is the chart.
    EXPECT_FALSE(viewer.GoForward());
    EXPECT_TRUE(viewer.GoBack());
    EXPECT_EQ(viewer.GetCurrentTopic().page, u"chart.html"_s);
}

TEST_F(HelpViewer, APageTooLargeOrUnreadableIsNotShown)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // The file is closed when the lambda returns, so its bytes are on disk before the viewer reads
    // them. A failed ASSERT in here leaves only the lambda, not the test.
    auto write = [&](const QString& name, const QByteArray& bytes)
    {
        QFile file(folder.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    };
    // The viewer reads the map in its constructor, so this has to be written before the viewer is
    // made. No file is written for gone.html.
    write(u"contexts.txt"_s, "contents big.html\n1 empty.html\n2 small.html\n3 gone.html\n");
    // One byte over the limit; a page of exactly 1 << 20 bytes would still be read.
    write(u"big.html"_s, QByteArray((1 << 20) + 1, 'x'));
    write(u"empty.html"_s, QByteArray());
    write(u"small.html"_s, "<html><body>small</body></html>");
    CHelpViewer viewer(folder.path());
    EXPECT_FALSE(viewer.ShowTopic(0, tide::HH_DISPLAY_TOPIC));
    EXPECT_FALSE(viewer.ShowTopic(1, tide::HH_HELP_CONTEXT));
    EXPECT_FALSE(viewer.ShowTopic(3, tide::HH_HELP_CONTEXT));
    // Asked for last, to show that the three refusals have not kept the viewer from showing a good
    // page.
    EXPECT_TRUE(viewer.ShowTopic(2, tide::HH_HELP_CONTEXT));
    EXPECT_EQ(viewer.GetCurrentTopic().page, u"small.html"_s);
}

TEST_F(HelpViewer, TheHelpBesideTheProgramIsTheOneShownAndItIsTheShippedOne)
{
    // With no folder set, GetHelpFolder() has to choose, and the next check expects the one beside
    // the program to win over the shared data folder.
    hv::SetHelpFolder(QString());
    const QString folder = hv::GetHelpFolder();
    EXPECT_EQ(folder, QDir::cleanPath(QCoreApplication::applicationDirPath() + u"/help"_s));
    // Goes over the shipped files: one that is absent or outdated beside the program fails, while
    // an extra file there goes unnoticed.
    for (const QString& page : QDir(ShippedHelp()).entryList(QDir::Files))
    {
        SCOPED_TRACE(page.toStdString());
        QFile shipped(QDir(ShippedHelp()).filePath(page));
        QFile beside(QDir(folder).filePath(page));
        ASSERT_TRUE(shipped.open(QIODevice::ReadOnly));
        ASSERT_TRUE(beside.open(QIODevice::ReadOnly));
        EXPECT_EQ(beside.readAll(), shipped.readAll());
    }
    // A folder that was set is returned as it is, without a look at whether it exists.
    hv::SetHelpFolder(u"/elsewhere/help"_s);
    EXPECT_EQ(hv::GetHelpFolder(), u"/elsewhere/help"_s);
    // The setting belongs to the whole process, so it is put back for the tests that run after
    // this one.
    hv::SetHelpFolder(QString());
}
