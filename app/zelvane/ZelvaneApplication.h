#pragma once
// The Qt application of the program: an exception that reaches the event loop never unwinds through Qt;
// it is reported as fatal, which ends the process.

#include <QApplication>

#include <functional>

class CZelvaneApplication : public QApplication
{
public:
    CZelvaneApplication(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;
};

// Delivers an event: a failure that leaves the delivery is reported in fatal mode, which ends the process.
bool DeliverAtBoundary(const std::function<bool()>& deliver);
