// Shows one dialog of the failure road: the exception dialog as "ordinary", "ask", "fatal" or "more"
// (the technical pane open), or the support message dialog as "support". With --screenshot FILE it
// photographs the screen a second after the dialog shows and closes it.
#include "env/ContextScope.h"
#include "mfcx/ApplicationInformation.h"
#include "pmxui/ExceptionDlg.h"
#include "pmxui/SupportMessageDlg.h"

#include <QApplication>
#include <QScreen>
#include <QTimer>

#include <cstdio>

using namespace Qt::StringLiterals;

namespace
{
// Prints the report to standard output in the local 8-bit encoding instead of sending it anywhere,
// so the text can be read or redirected.
class CSupportAction : public pmxui::CExceptionDlg::CSupportAction
{
public:
    void Run(const QString& report) override { std::fputs(report.toLocal8Bit().constData(), stdout); }
};

// Has to be called before DoModal, which runs the dialog; the timer then fires while the dialog is
// up. With no file name nothing is scheduled and the dialog waits for the user.
void ScreenshotLater(QDialog* dialog, const QString& file)
{
    if (file.isEmpty())
        return;
    // The dialog is also the timer's context object, so if it is destroyed first the callback is
    // dropped and never touches a dead pointer.
    QTimer::singleShot(1000, dialog,
                       [dialog, file]
                       {
                           QGuiApplication::primaryScreen()->grabWindow(0).save(file);
                           // 2 is neither QDialog::Rejected (0) nor QDialog::Accepted (1), so this
                           // close differs from the user's answers.
                           dialog->done(2);
                       });
}
} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationDisplayName(u"Zelvane"_s);
    const QStringList args = QApplication::arguments();
    // The mode is the first argument. An unknown word gives the ordinary dialog, so "--screenshot
    // a.png" alone also works: it matches no mode, yet the option is still found below.
    const QString mode = args.size() > 1 ? args[1] : u"ordinary"_s;
    QString screenshot;
    if (const qsizetype at = args.indexOf(u"--screenshot"_s); at >= 0 && at + 1 < args.size())
        screenshot = args[at + 1];

    if (mode == u"support"_s)
    {
        mfcx::CApplicationInformation information;
        pmxui::CSupportMessageDlg dialog(u"support@example.org"_s,
                                         u"Reason: Program displayed an error\n\n"_s, &information, nullptr);
        ScreenshotLater(&dialog, screenshot);
        dialog.DoModal();
        return 0;
    }
    env::CContextList contexts;
    contexts.push_back({u"Loading the area data"_s, u"Area 3"_s, u"app/doc/Doc.cpp"_s, 210});
    contexts.push_back({u"Reading the station record"_s, QString(), u"libs/s57/Cell.cpp"_s, 77});
    // Declared before the dialog that holds its address, so it is destroyed after it.
    CSupportAction action;
    pmxui::CExceptionDlg dialog(mode == u"ask"_s, u"The station file could not be read"_s,
                                u"The station file could not be read - unexpected end of record"_s,
                                u"Problem: libs/s57/Record.cpp(120): The station file could not be read"_s,
                                contexts, 0, &action, 12, nullptr, mode == u"fatal"_s);
    // A zero delay runs the toggle once events are being processed, hence after DoModal has
    // started.
    if (mode == u"more"_s)
        QTimer::singleShot(0, &dialog, [&dialog] { dialog.OnMoreLess(); });
    ScreenshotLater(&dialog, screenshot);
    dialog.DoModal();
    return 0;
}
