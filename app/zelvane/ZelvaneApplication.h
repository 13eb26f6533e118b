#pragma once
// The Qt application of the program: an exception that reaches the event loop never unwinds through Qt;
// it is reported as fatal, which ends the process.

#include <QApplication>

class CZelvaneApplication : public QApplication
{
public:
    CZelvaneApplication(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;
};
