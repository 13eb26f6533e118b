#include "testing/widgets/WidgetTest.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFile>
#include <QFont>
#include <QLocale>
#include <QStyle>
#include <QStyleFactory>
#include <QTemporaryDir>

#include <cstdlib>

namespace zvtest
{
QApplication& EnsureApplication()
{
    if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance()))
        return *app;
    // Scaling from the environment would change every measured width.
    qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
    qputenv("QT_SCALE_FACTOR", "1");
    qunsetenv("QT_SCREEN_SCALE_FACTORS");
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Qt keeps its own settings (the file dialogs' last folder) in the user's configuration: a folder of
    // this process's own, so that no run starts where another left off.
    static QTemporaryDir configuration;
    if (configuration.isValid())
    {
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(configuration.path()));
        // Temporary folders go inside it too: a death test's child, which ends without cleaning up its own,
        // then leaves them where this process removes them at its end.
        qputenv("TMPDIR", QFile::encodeName(configuration.path()));
    }
    static int argc = 1;
    static char name[] = "zv-widget-test";
    static char* argv[] = {name, nullptr};
    auto* app = new QApplication(argc, argv); // lives to the end of the process
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("fusion")));
    QFont font{QString::fromLatin1(kTestFontFamily)};
    font.setPixelSize(kTestFontPixels);
    QApplication::setFont(font);
    QLocale::setDefault(QLocale::c());
    return *app;
}

void WidgetTest::TearDown()
{
    // Deferred deletions and posted events of this test must not reach the next one.
    QCoreApplication::sendPostedEvents(nullptr, 0);
    QCoreApplication::processEvents();
}

CScopedStyle::CScopedStyle(const QString& name) : m_previous(QApplication::style()->name())
{
    QApplication::setStyle(QStyleFactory::create(name));
}

CScopedStyle::~CScopedStyle()
{
    QApplication::setStyle(QStyleFactory::create(m_previous));
}

QString TwoScreenPlatform()
{
    return QStringLiteral("offscreen:configfile=") + QString::fromUtf8(ZV_TWO_SCREEN_CONFIG);
}
} // namespace zvtest

// Under the address sanitizer: fontconfig keeps a few caches to the end of the process on purpose,
// which the leak checker would otherwise report for every widget test. The printing system (libcups) and
// glib keep their per-thread state to the end too; it shows as leaked where the checker does not scan
// thread-local storage (see libs/mfcx/widgets/CMakeLists.txt).
extern "C" const char* __lsan_default_suppressions();
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\nleak:libcups.so\nleak:libglib-2.0.so\n";
}
