/*
 * Checks the splash windows shown at start-up: their text, size, picture, closing and deletion.
 * The fixture saves a drawn picture to a temporary folder and registers it under kPicture in the
 * shared resource registry, where CSplashWindows looks it up; other tests hand a picture straight
 * to CSplash::Create. A splash outlives its hiding: it is deleted only after its holder releases
 * it, by the end of the CSplashWindows object or by AllowClose, so most tests keep a QPointer or a
 * scope to tell the two apart. The two-screen test stands outside the fixture and does the same
 * set-up by hand.
 */
#include "mfcx/widgets/Splash.h"

#include "mfcx/ApplicationInformation.h"
#include "mfcx/widgets/Resources.h"
#include "pmx/ProfilePrivate.h"
#include "testing/ScopedProfile.h"
#include "testing/TestData.h"
#include "testing/widgets/GoldenImage.h"
#include "testing/widgets/WidgetTest.h"

#include <QCloseEvent>
#include <QFile>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using mfcx::CSplash;
using mfcx::CSplashWindows;

namespace
{
constexpr int kPicture = 177;
// Times are given to CSplash::Create as fractions of a day of 86400 seconds, so 0.1 * kOneSecond
// is a tenth of a second and 60 * kOneSecond a minute.
constexpr double kOneSecond = 1.0 / 86400.0;

// The upper half is dark and the lower half light, so text is tested on both grounds. The halving
// rounds down: of 121 rows, 60 are dark and 61 light. The painter is declared after the image and
// so is destroyed first, which ends the painting before the caller gets the picture.
std::shared_ptr<const QImage> Picture(int width, int height)
{
    auto image = std::make_shared<QImage>(width, height, QImage::Format_RGB32);
    image->fill(QColor(0x9f, 0xc8, 0xe8));
    QPainter painter(image.get());
    painter.fillRect(QRect(0, 0, width, height / 2), QColor(0x2a, 0x5d, 0x8a));
    return image;
}

// What Qt logs while it lives.
class CLogRecorder
{
public:
    // Qt takes a plain function as its handler, so the lines are kept in a static list shared by
    // all recorders. A new recorder empties it, so only one may live at a time.
    CLogRecorder() : m_previous(qInstallMessageHandler(&Record)) { s_lines.clear(); }
    // Puts the earlier handler back. A copy would do this a second time, which is why copying is
    // deleted.
    ~CLogRecorder() { qInstallMessageHandler(m_previous); }
    CLogRecorder(const CLogRecorder&) = delete;
    CLogRecorder& operator=(const CLogRecorder&) = delete;
    QStringList Lines() const { return s_lines; }

private:
    static void Record(QtMsgType, const QMessageLogContext&, const QString& text) { s_lines << text; }
    static inline QStringList s_lines;
    QtMessageHandler m_previous;
};

class Splash : public zvtest::WidgetTest
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_folder.isValid());
        const QString path = m_folder.filePath(u"splash.png"_s);
        ASSERT_TRUE(Picture(300, 120)->save(path));
        mfcx::CResourceRegistry::Instance().SetImage(kPicture, path);
    }
    void TearDown() override
    {
        // The registry outlives the test while m_folder does not, so the entry is dropped here,
        // before the folder and its picture are removed.
        mfcx::CResourceRegistry::Instance().Clear();
        zvtest::WidgetTest::TearDown();
    }

    zvtest::CScopedProfile m_profile;
    QTemporaryDir m_folder;
};

TEST_F(Splash, VersionTextIsFittedFromEightDownToFourPoints)
{
    QImage device(10, 10, QImage::Format_RGB32);
    const QString text = u"Zelvane tide prediction 0.1.0.0"_s;
    // The cast drops the fraction of a pixel, so the checks below add 1 to be sure the text fits:
    // an advance of 150.6 gives 150, and 151 is offered.
    auto width = [&](int points)
    { return int(QFontMetricsF(CSplash::SplashFont(points), &device).horizontalAdvance(text)); };
    // Guards the test itself: if the font did not scale on this device, the sizes below could not
    // be told apart.
    ASSERT_GT(width(8), width(5));
    EXPECT_EQ(CSplash::FitPointSize(text, width(8) + 1, &device), 8);
    EXPECT_EQ(CSplash::FitPointSize(text, width(7) + 1, &device), 7);
    EXPECT_EQ(CSplash::FitPointSize(text, width(5) + 1, &device), 5);
    // Two pixels less than the whole-pixel width at 5 points is too narrow for that size, so the
    // answer drops to 4. That is also the floor, given even for a width of 0.
    EXPECT_EQ(CSplash::FitPointSize(text, width(5) - 2, &device), 4);
    EXPECT_EQ(CSplash::FitPointSize(text, 0, &device), 4);
}

TEST_F(Splash, TheTextComesFromTheProgramsVersionRecord)
{
    const mfcx::CApplicationInformation information;
    EXPECT_EQ(information.GetFileDescription(), u"Tests of the toolkit's widgets"_s);
    EXPECT_EQ(information.GetVersionText(), u"0.1.0.0"_s); // dotted where a user reads it
    // A program whose version record says 6,10,0,2.
    const mfcx::CApplicationInformation other(zvtest::SourceFile(u"libs/winx/testdata/pe/prog64.exe"_s));
    EXPECT_EQ(other.GetVersionText(), u"6.10.0.2"_s);
    const CSplashWindows windows(kPicture, -1, -1, 2, {u"zv"_s}, false, true);
    // Fatal, because the next lines index the first window.
    ASSERT_FALSE(windows.GetWindows().empty());
    EXPECT_EQ(windows.GetWindows()[0]->GetText(), u"Tests of the toolkit's widgets 0.1.0.0"_s);
    EXPECT_EQ(windows.GetWindows()[0]->size(), QSize(300, 120));
}

// The start-up goes on without the picture, and nothing is written to the log about it.
TEST_F(Splash, AMissingOrDamagedPictureLeavesAnEmptySplashQuietly)
{
    const QString damaged = m_folder.filePath(u"damaged.png"_s);
    {
        // The inner scope closes the file, so its bytes are on disk before a splash tries to load
        // it.
        QFile file(damaged);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("not a picture");
    }
    // In turn: no picture registered at all, a registered path with no file behind it, and a file
    // that exists but cannot be decoded.
    const QString cases[] = {{}, m_folder.filePath(u"absent.png"_s), damaged};
    for (const QString& path : cases)
    {
        // SetUp has registered a good picture, which the first case would otherwise still find.
        mfcx::CResourceRegistry::Instance().Clear();
        if (!path.isEmpty())
            mfcx::CResourceRegistry::Instance().SetImage(kPicture, path);
        // Made before the windows and destroyed after them, so that messages from their creation,
        // painting and destruction are all caught.
        const CLogRecorder log;
        {
            const CSplashWindows windows(kPicture, -1, -1, 2, {u"zv"_s}, false, true);
            ASSERT_EQ(windows.GetWindows().size(), QGuiApplication::screens().size()) << path.toStdString();
            CSplash* splash = windows.GetWindows()[0];
            EXPECT_TRUE(splash->isVisible()) << path.toStdString();
            EXPECT_LE(splash->width(), 1) << path.toStdString();
            // Paints at once instead of waiting for the event loop, so a warning from painting
            // would be in the log before it is compared.
            splash->repaint();
        }
        EXPECT_EQ(log.Lines(), QStringList()) << path.toStdString();
    }
}

TEST_F(Splash, NoLogoOrTheProfileSuppressesIt)
{
    for (const QString& flag : {u"/nologo"_s, u"-NOLOGO"_s, u"/Embedding"_s, u"-Automation"_s})
    {
        // The flag comes after another argument, so the whole list has to be searched, not just
        // its first entry.
        const CSplashWindows windows(kPicture, -1, -1, 2, {u"zv"_s, u"x.tcd"_s, flag}, false, true);
        EXPECT_TRUE(windows.GetWindows().empty()) << flag.toStdString();
    }
    // Without a leading slash or hyphen the word is an ordinary argument.
    EXPECT_FALSE(CSplash::IsSuppressed({u"zv"_s, u"nologo"_s}));
    // Only a stored "0" suppresses the splash. An unusable value counts as "1", and the check
    // itself writes that "1" back: "junk" is stored, IsSuppressed answers false, and the entry
    // then reads "1".
    for (const auto& [stored, suppressed, written] :
         {std::tuple{u"0"_s, true, u"0"_s}, std::tuple{u"1"_s, false, u"1"_s},
          std::tuple{u"junk"_s, false, u"1"_s}})
    {
        {
            // The writer is gone before IsSuppressed reads the entry, and a fresh object below
            // reads what IsSuppressed left there.
            pmx::CProfilePrivate startup(u"Startup"_s);
            startup.SetEntry(u"Splash Screen"_s);
            startup << stored;
        }
        EXPECT_EQ(CSplash::IsSuppressed({u"zv"_s}), suppressed) << stored.toStdString();
        pmx::CProfilePrivate startup(u"Startup"_s);
        EXPECT_EQ(startup.GetString(u"Splash Screen"_s, {}, false), written);
    }
}

TEST_F(Splash, AClickHidesItAndOnlyTheReleaseDeletesIt)
{
    // Turns null when the splash is destroyed, which lets the test tell a hidden splash from a
    // deleted one.
    QPointer<CSplash> splash;
    {
        const CSplashWindows windows(kPicture, -1, -1, 2, {u"zv"_s}, false, true);
        splash = windows.GetWindows()[0];
        ASSERT_TRUE(QTest::qWaitForWindowExposed(splash));
        QTest::mouseClick(splash, Qt::LeftButton);
        QCoreApplication::processEvents();
        EXPECT_FALSE(splash->isVisible());
        // Gives a wrongly scheduled deletion time to happen while the windows object still holds
        // the splash.
        QTest::qWait(50);
        EXPECT_NE(splash, nullptr);
    }
    EXPECT_NE(splash, nullptr); // until its next tick
    // What its timer posts, without waiting five seconds.
    QCoreApplication::postEvent(splash, new QCloseEvent);
    // The wait runs the event loop, which delivers the posted close event. The splash has been
    // released by now, so this close deletes it instead of just hiding it.
    EXPECT_TRUE(QTest::qWaitFor([&] { return splash == nullptr; }, 2000));
}

// The program's quitting closes every window in turn and gives up at the first that refuses; a splash on
// screen, held by the program, agrees and only hides, and closing it alone never ends the program.
TEST_F(Splash, AShownSplashLetsTheProgramQuit)
{
    const CSplashWindows windows(kPicture, -1, -1, 2, {u"zv"_s}, false, true);
    QPointer<CSplash> splash = windows.GetWindows()[0];
    ASSERT_TRUE(QTest::qWaitForWindowExposed(splash));
    int lastClosed = 0;
    const auto connection =
        QObject::connect(qApp, &QGuiApplication::lastWindowClosed, [&lastClosed] { ++lastClosed; });
    // A splash window does not count as the program's last window (Qt ends the program on that only
    // within its event loop), so closing it before the main window shows ends nothing.
    EXPECT_FALSE(splash->testAttribute(Qt::WA_QuitOnClose));
    // True means that the splash accepted the close event; a refusal would return false and stop
    // the program from quitting.
    EXPECT_TRUE(splash->close());
    // The lambda refers to a local counter, so it must not stay connected to the application after
    // the test returns.
    QObject::disconnect(connection);
    EXPECT_FALSE(splash->isVisible());
    EXPECT_EQ(lastClosed, 0);
    QCoreApplication::processEvents();
    EXPECT_NE(splash, nullptr) << "destroyed only once the program releases it";
}

TEST_F(Splash, ClosesByItselfAfterItsTime)
{
    CSplash* splash = CSplash::Create(Picture(100, 40), 0, 0.1 * kOneSecond, u"x"_s, -1, -1, 2, 0);
    EXPECT_TRUE(splash->isVisible());
    // Nobody clicks or closes the splash here; its own timer hides it. It still exists afterwards,
    // since it has not been released.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !splash->isVisible(); }, 2000));
    // The pointer is still used on the next line, so the test relies on AllowClose leaving the
    // deletion to the event loop.
    splash->AllowClose();
    QPointer<CSplash> watched(splash);
    EXPECT_TRUE(QTest::qWaitFor([&] { return watched == nullptr; }, 2000));
}

TEST_F(Splash, GoldenVersionTextInEachCorner)
{
    // Two columns and three rows of 240 by 70 cells. Modes 0 to 4 fill the first five, left to
    // right and then down: mode 3 lands at (240, 70) and mode 4 at (0, 140). The sixth cell is for
    // the long text.
    QImage sheet(2 * 240, 3 * 70, QImage::Format_RGB32);
    sheet.fill(Qt::white);
    QPainter painter(&sheet);
    for (int mode = 0; mode <= 4; ++mode)
    {
        // A minute is long enough that the timer does not hide a splash before it is grabbed.
        CSplash* splash = CSplash::Create(Picture(240, 70), 0, 60 * kOneSecond, u"Zelvane 6.10.0.2"_s, -1, -1,
                                          mode, mode == 4 ? 3 : 0);
        painter.drawImage((mode % 2) * 240, (mode / 2) * 70, splash->grab().toImage());
        // Release comes before the close, because a splash that is still held only hides when
        // closed.
        splash->AllowClose();
        splash->close();
    }
    CSplash* tight =
        CSplash::Create(Picture(240, 70), 0, 60 * kOneSecond,
                        u"Zelvane tide prediction for the coasts of Europe 6.10.0.2 beta"_s, -1, -1, 3, 1);
    // Makes sure that the last cell really shows text shrunk to fit, or the golden image would not
    // cover that case.
    EXPECT_LT(tight->GetPointSize(), 8);
    painter.drawImage(240, 140, tight->grab().toImage());
    tight->AllowClose();
    tight->close();
    // The painting on the sheet has to be finished before the sheet is compared.
    painter.end();
    EXPECT_TRUE(zvtest::MatchesGolden(sheet, u"libs/mfcx/widgets/golden/SplashText.png"_s, {24, 0.01}));
    QCoreApplication::processEvents();
}
} // namespace

namespace
{
// Runs as its own CTest entry, with the application on the kit's two-screen configuration.
TEST(TwoScreens, OneSplashCentredInEachScreensWorkArea)
{
    // Comes before the application is created, so an ordinary run skips without needing two
    // screens.
    if (qEnvironmentVariable("ZV_TWO_SCREENS") != QLatin1String("1"))
        GTEST_SKIP() << "runs as mfcx_widgets_two_screens";
    zvtest::EnsureApplication();
    zvtest::CScopedProfile profile;
    QTemporaryDir folder;
    const QString path = folder.filePath(u"splash.png"_s);
    // Odd sizes pin down the rounding. The halves are taken separately: in a work area 800 wide
    // starting at 0, the left edge is 400 - 150 = 250, where (800 - 301) / 2 would give 249.
    ASSERT_TRUE(Picture(301, 121)->save(path));
    mfcx::CResourceRegistry::Instance().SetImage(kPicture, path);
    {
        const CSplashWindows windows(kPicture, -1, -1, 2, {u"zv"_s}, false, true);
        const QList<QScreen*> screens = QGuiApplication::screens();
        ASSERT_EQ(screens.size(), 2);
        ASSERT_EQ(windows.GetWindows().size(), 2u);
        for (int i = 0; i < 2; ++i)
        {
            const QRect work = screens[i]->availableGeometry();
            const QRect frame = windows.GetWindows()[std::size_t(i)]->geometry();
            EXPECT_EQ(frame.topLeft(), QPoint(work.left() + work.width() / 2 - 301 / 2,
                                              work.top() + work.height() / 2 - 121 / 2));
            EXPECT_EQ(frame.size(), QSize(301, 121));
        }
    }
    mfcx::CResourceRegistry::Instance().Clear();
}
} // namespace
