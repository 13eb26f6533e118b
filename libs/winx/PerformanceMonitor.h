#pragma once
// Counters of this process, read from /proc/self in place of a counter library: a counter path names a
// computer, an object, an instance and a counter, and only this program's "Process" object answers here.
// Counters: "Elapsed Time", "Private Bytes", "% Processor Time", "Handle Count", "Page File Bytes",
// "Page File Bytes Peak", "Working Set", "Working Set Peak". Without a readable /proc nothing is available.

#include "winx/Ticker.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

namespace winx
{
// The host name up to its first dot; empty on failure.
QString GetComputerNameText();
// The program file's name without folder and extension; empty on failure.
QString GetProgramTitle();

class CPerformanceMonitor
{
public:
    CPerformanceMonitor();
    virtual ~CPerformanceMonitor() = default;

    bool IsAvailable() const;
    bool AddCounter(const QString& computer, const QString& object, const QString& instance,
                    const QString& counter, const QString& format);
    bool AddProcessCounter(const QString& counter, const QString& format);

    // Sizes `values` to the counters and fills each with its formatted value, or "Unknown" when it cannot be
    // read; returns how many were read. 0 with `values` untouched when nothing is available or /proc fails.
    int GetValues(QStringList& values);

    const QStringList& GetCounterPaths() const { return m_paths; }

    // One double in a printf-style format ("%12.2f"), without regard to the locale; a format that is not
    // exactly one floating-point conversion gives an empty text.
    static QString FormatValue(const QString& format, double value);

private:
    QString m_programTitle;
    QString m_computerName;
    QStringList m_counters; // the counter names, one per path
    QStringList m_paths;
    QStringList m_formats;
    // The previous sample of processor time and wall time, in seconds since the process started.
    std::optional<std::pair<double, double>> m_lastSample;
};

class CProcessLog : public CTicker<1, CProcessLog>
{
public:
    CProcessLog();

    static QString GetHeader();
    QString GetLine();
    void OnTik(TickerNumber<1>);

    void SetPath(const QString& path) { m_path = path; }
    const QString& GetPath() const { return m_path; }
    CPerformanceMonitor& GetMonitor() { return m_monitor; }

private:
    CPerformanceMonitor m_monitor;
    QString m_path;
};
} // namespace winx
