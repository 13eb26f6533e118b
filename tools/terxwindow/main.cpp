// terxwindow <document.rtf> <screenshot.png>: the rich-text control as a statistics page shows it (read
// only, button-face background), the screen grabbed once it has painted.
#include "terx/widgets/TerPrint.h"

#include <QApplication>
#include <QFile>
#include <QScreen>
#include <QTimer>

#include <cstdio>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc != 3)
    {
        std::fprintf(stderr, "usage: terxwindow <document.rtf> <screenshot.png>\n");
        return 2;
    }
    QFile in(QString::fromLocal8Bit(argv[1]));
    if (!in.open(QIODevice::ReadOnly))
        return 1;
    const QByteArray rtf = in.readAll();
    terx::CTerPrint control;
    control.setWindowTitle(QStringLiteral("Extreme statistics"));
    control.resize(520, 420);
    control.SetReadOnly(true);
    control.SetBackgroundColor(0xF0F0F0);
    control.SetRTF(rtf.toStdString());
    control.show();
    const QString out = QString::fromLocal8Bit(argv[2]);
    int result = 1;
    QTimer::singleShot(500,
                       [&]
                       {
                           result = control.grab().save(out) ? 0 : 1;
                           app.quit();
                       });
    app.exec();
    return result;
}
