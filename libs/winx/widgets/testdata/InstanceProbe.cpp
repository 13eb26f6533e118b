// zv-instance-probe <name> [file ...]: starts as the program does (test for a running instance, handing it
// the files, show the main window minimised, claim) and reports on standard output:
//   "running <id>"  another instance holds the name (exit 3)
//   "lost"          the claim went to another instance (exit 4)
//   "claimed <id>"  this one holds it; then "activated" once a later start brought its window forward
//                   (exit 0), or nothing more until it is ended.
#include "winx/widgets/ApplicationMutex.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>

#include <cstdio>

namespace
{
void Say(const char* text, long long id = -1)
{
    if (id >= 0)
        std::printf("%s %lld\n", text, id);
    else
        std::printf("%s\n", text);
    std::fflush(stdout);
}

class CMainWindow : public QWidget
{
protected:
    void changeEvent(QEvent* event) override
    {
        if (event->type() == QEvent::WindowStateChange && isVisible() &&
            !(windowState() & Qt::WindowMinimized))
        {
            Say("activated");
            QCoreApplication::exit(0);
        }
        QWidget::changeEvent(event);
    }
};
} // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
        return 2;
    QApplication app(argc, argv);
    winx::CApplicationMutex guard(QString::fromLocal8Bit(argv[1]));
    QStringList files;
    for (int i = 2; i < argc; ++i)
        files.append(QString::fromLocal8Bit(argv[i]));
    guard.SetHandOverFiles(files);
    // Read before activating: the activated instance of the tests ends at once.
    const auto running = guard.FindRunningInstance();
    if (guard.IsRunning(true))
    {
        Say("running", running.processId);
        return 3;
    }
    CMainWindow window;
    window.showMinimized();
    if (!guard.Lock(&window, true))
    {
        Say("lost");
        return 4;
    }
    Say("claimed", QCoreApplication::applicationPid());
    return app.exec();
}
