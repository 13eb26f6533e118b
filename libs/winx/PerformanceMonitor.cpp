/*
 * Offers figures about the running process as named counters and writes them to a log. AddCounter
 * registers names, paths and formats in three parallel lists; GetValues then reads the /proc
 * figures once and turns each registered name into text in the same order. The processor
 * percentage needs the previous sample, kept in m_lastSample, so it covers the time between two
 * GetValues calls. CProcessLog registers a fixed set of counters at construction and appends one
 * joined line per tick until the file fails.
 */
#include "winx/PerformanceMonitor.h"

#include "file/FileName.h"
#include "pmx/NumberText.h"
#include "winx/ModulePath.h"
#include "winx/SystemRoot.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <unistd.h>

#include <array>
#include <map>

using namespace Qt::StringLiterals;

namespace winx
{
namespace
{
// Names accepted by AddCounter, matched exactly. A name added here also needs a branch in
// GetValues, or its value reads Unknown.
const QStringList& KnownCounters()
{
    static const QStringList names = {u"Elapsed Time"_s, u"Private Bytes"_s,   u"% Processor Time"_s,
                                      u"Handle Count"_s, u"Page File Bytes"_s, u"Page File Bytes Peak"_s,
                                      u"Working Set"_s,  u"Working Set Peak"_s};
    return names;
}

// "VmRSS:   1234 kB" lines of /proc/self/status, in bytes.
std::map<QString, double> ReadStatus()
{
    std::map<QString, double> values;
    for (const QByteArray& line : ReadSystemFile(u"/proc/self/status"_s).split('\n'))
    {
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0)
            continue;
        // simplified() folds blanks and tabs, leaving number and unit as parts 0 and 1: 1234 kB
        // becomes 1234 * 1024 = 1263616. Lines with another unit or none are passed over.
        const QList<QByteArray> parts = line.mid(colon + 1).simplified().split(' ');
        bool ok = false;
        const double number = parts.value(0).toDouble(&ok);
        if (ok && parts.value(1) == "kB")
            values[QString::fromLatin1(line.left(colon))] = number * 1024.0;
    }
    return values;
}

struct SStat
{
    double cpuSeconds = 0;
    double elapsedSeconds = 0;
};

// Processor time and age of the process from /proc/self/stat and /proc/uptime.
std::optional<SStat> ReadStat()
{
    const QByteArray stat = ReadSystemFile(u"/proc/self/stat"_s);
    const QByteArray uptime = ReadSystemFile(u"/proc/uptime"_s);
    const qsizetype close = stat.lastIndexOf(')');
    if (close < 0 || uptime.isEmpty())
        return std::nullopt;
    // Fields from the state (the third) on; the name before it may hold blanks and parentheses.
    const QList<QByteArray> fields = stat.mid(close + 1).simplified().split(' ');
    // The list starts at field 3, so field 14 sits at index 11. A missing field yields an empty
    // array, whose conversion sets ok to false.
    const auto field = [&fields](int number, bool& ok) { return fields.value(number - 3).toDouble(&ok); };
    bool ok1 = false, ok2 = false, ok3 = false, ok4 = false;
    const double ticks = double(sysconf(_SC_CLK_TCK));
    const double user = field(14, ok1);
    const double system = field(15, ok2);
    const double start = field(22, ok3);
    const double up = uptime.simplified().split(' ').value(0).toDouble(&ok4);
    if (!(ok1 && ok2 && ok3 && ok4) || ticks <= 0)
        return std::nullopt;
    // The start is counted in ticks since boot. At 100 ticks a second, uptime 5000 and start
    // 450000 give an age of 5000 - 4500 = 500 seconds.
    return SStat{(user + system) / ticks, std::max(0.0, up - start / ticks)};
}
} // namespace

QString GetComputerNameText()
{
    std::array<char, 256> name{};
    // The array is zeroed and its last byte withheld, so the text is terminated even if the name
    // is cut off.
    if (gethostname(name.data(), name.size() - 1) != 0)
        return {};
    return QString::fromLocal8Bit(name.data()).section(u'.', 0, 0);
}

QString GetProgramTitle()
{
    const QString path = GetProgramFilePath();
    return path.isEmpty() ? QString() : file::CFileName(path).GetTitle();
}

CPerformanceMonitor::CPerformanceMonitor()
    : m_programTitle(GetProgramTitle()), m_computerName(GetComputerNameText())
{
}

bool CPerformanceMonitor::IsAvailable() const
{
    return QFile::exists(SystemPath(u"/proc/self/stat"_s));
}

bool CPerformanceMonitor::AddCounter(const QString& computer, const QString& object, const QString& instance,
                                     const QString& counter, const QString& format)
{
    const QString path = u"\\\\"_s + computer + u"\\"_s + object + u"("_s + instance + u")\\"_s + counter;
    // Only this program's own process object can be read here.
    if (!IsAvailable() || computer.compare(m_computerName, Qt::CaseInsensitive) != 0 ||
        object != u"Process"_s || instance != m_programTitle || !KnownCounters().contains(counter))
        return false;
    // The lists grow together, because GetValues uses one index for counter and format. Adding the
    // same counter twice gives two columns.
    m_counters.append(counter);
    m_paths.append(path);
    m_formats.append(format);
    return true;
}

bool CPerformanceMonitor::AddProcessCounter(const QString& counter, const QString& format)
{
    return AddCounter(m_computerName, u"Process"_s, m_programTitle, counter, format);
}

// Returns how many counters had a value, while the list also holds Unknown for the rest, keeping
// positions aligned. When the process figures cannot be read it returns 0 and leaves the list as
// it was.
int CPerformanceMonitor::GetValues(QStringList& values)
{
    if (!IsAvailable())
        return 0;
    const std::optional<SStat> stat = ReadStat();
    if (!stat)
        return 0;
    const std::map<QString, double> status = ReadStatus();
    const auto fromStatus = [&status](const char16_t* key) -> std::optional<double>
    {
        const auto found = status.find(QString::fromUtf16(key));
        return found == status.end() ? std::nullopt : std::optional<double>(found->second);
    };

    // Processor time over wall time since the previous sample; since the start at the first.
    std::optional<double> processor;
    const double cpuBefore = m_lastSample ? m_lastSample->first : 0.0;
    const double wallBefore = m_lastSample ? m_lastSample->second : 0.0;
    // A first sample of 2 processor seconds after 10 gives 20; a next one of 5 after 12 gives 3 /
    // 2 * 100 = 150, since several threads can use more than one processor's time.
    if (stat->elapsedSeconds > wallBefore)
        processor = (stat->cpuSeconds - cpuBefore) / (stat->elapsedSeconds - wallBefore) * 100.0;
    else
        processor = 0.0; // no time has passed since the previous sample
    m_lastSample = std::make_pair(stat->cpuSeconds, stat->elapsedSeconds);

    std::optional<double> handles;
    const QDir fds(SystemPath(u"/proc/self/fd"_s));
    // Descriptors show up as links, and those for sockets or pipes have no target on disk;
    // QDir::System is what lists them.
    if (fds.exists())
        handles = double(fds.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot).size());

    values.clear();
    int read = 0;
    for (qsizetype i = 0; i < m_counters.size(); ++i)
    {
        const QString& counter = m_counters[i];
        std::optional<double> value;
        if (counter == u"Elapsed Time"_s)
            value = stat->elapsedSeconds;
        else if (counter == u"Private Bytes"_s)
            value = fromStatus(u"VmData");
        else if (counter == u"% Processor Time"_s)
            value = processor;
        else if (counter == u"Handle Count"_s)
            value = handles;
        else if (counter == u"Page File Bytes"_s)
            value = fromStatus(u"VmSize");
        else if (counter == u"Page File Bytes Peak"_s)
            value = fromStatus(u"VmPeak");
        else if (counter == u"Working Set"_s)
            value = fromStatus(u"VmRSS");
        else if (counter == u"Working Set Peak"_s)
            value = fromStatus(u"VmHWM");
        if (!value)
        {
            values.append(u"Unknown"_s);
            continue;
        }
        values.append(m_formats[i].isEmpty() ? pmx::FormatNumber(*value, -1, LOCALE_USER_DEFAULT)
                                             : FormatValue(m_formats[i], *value));
        ++read;
    }
    return read;
}

// asprintf takes the argument's type from the format, so the pattern admits exactly one conversion
// of a double; %s or a second conversion would misread the arguments. Other formats give an empty
// string. With %12.2f, 3.14159 becomes 3.14 behind eight blanks.
QString CPerformanceMonitor::FormatValue(const QString& format, double value)
{
    // Text, one conversion of a double (flags, width, precision, f e g), text; "%%" stands for itself.
    static const QRegularExpression one(
        u"^(?:[^%]|%%)*%[-+ #0]*[0-9]{0,3}(?:\\.[0-9]{0,3})?[fFeEgG](?:[^%]|%%)*$"_s);
    if (!one.match(format).hasMatch())
        return {};
    // QString::asprintf formats numbers in the C locale, whatever the process's locale is.
    return QString::asprintf(format.toUtf8().constData(), value);
}

CProcessLog::CProcessLog() : CTicker<1, CProcessLog>(this)
{
    if (!m_monitor.IsAvailable())
        return;
    // The order must match the columns of GetHeader. GetLine joins the values without separators,
    // so the widths here form the columns.
    const std::pair<const char16_t*, const char16_t*> counters[] = {
        {u"Elapsed Time", u"%6.f"},  {u"Private Bytes", u"%12.f"},     {u"% Processor Time", u"%12.2f"},
        {u"Handle Count", u"%6.0f"}, {u"Page File Bytes", u"%12.0f"},  {u"Page File Bytes Peak", u"%12.0f"},
        {u"Working Set", u"%12.0f"}, {u"Working Set Peak", u"%12.0f"},
    };
    for (const auto& [counter, format] : counters)
        m_monitor.AddProcessCounter(QString::fromUtf16(counter), QString::fromUtf16(format));
}

QString CProcessLog::GetHeader()
{
    return u"Elapsed     Private    Processor Handle Page File    Page File   Working    Working\n"
           u"Time        Bytes      Time %    Count    Bytes      Bytes Peak  Set        Set Peak"_s;
}

QString CProcessLog::GetLine()
{
    if (!m_monitor.IsAvailable())
        return u"Performance monitoring is not available on this operating system"_s;
    QStringList values;
    m_monitor.GetValues(values);
    return values.join(QString());
}

void CProcessLog::OnTik(TickerNumber<1>)
{
    // The log must exist already: a missing or unwritable file ends the log.
    QFile file(m_path);
    if (m_path.isEmpty() || !file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::ExistingOnly))
    {
        Stop();
        return;
    }
    const QByteArray line = (GetLine() + u'\n').toUtf8();
    // QFile buffers writes, so a full disk may show up only at the flush; either failure ends the
    // log.
    if (file.write(line) != line.size() || !file.flush())
        Stop();
}
} // namespace winx
