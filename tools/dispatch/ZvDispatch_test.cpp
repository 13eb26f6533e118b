// zv-dispatch run as a separate program against the server registered into the test's own registry: its
// output against the same calls through the method tables, and its errors.

#include "api/ClientArrays.h"
#include "api/ClientFixture.h"
#include "com/ComBSTR.h"
#include "com/ComVariant.h"
#include "recordwriter/RecordWriter.h"

#include <QDateTime>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTimeZone>

using namespace Qt::StringLiterals;
using com::CComPtr;
using zvtest::kArea;
using zvtest::kDAV;

namespace
{
// Runs the command-line program as a child process and checks its exit status, standard output and
// standard error as exact text. The fixture writes one enciphered station record to a file, which
// the program loads through an "@" argument, while the test loads the same text into an object of
// its own through the interface. What that object answers is formatted by the helpers below and
// becomes the expected output. The helpers must therefore format numbers and dates just as the
// program does.
struct SRun
{
    // Stays at -1 for a run that did not end normally, which matches neither of the statuses the
    // tests expect, 0 and 1.
    int exitCode = -1;
    QString output;
    QString errors;
};

// Without a second argument the child gets this process's environment as it stands at the moment
// of the call. Both output streams are read after the wait, so the result holds the whole text of
// a finished run.
SRun RunProgram(const QStringList& args,
                const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment())
{
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(QString::fromUtf8(ZV_DISPATCH_PROGRAM), args);
    // EXPECT and not ASSERT, because a fatal assertion cannot be used in a function that returns a
    // value. The wait also reports failure when the program could not be started.
    EXPECT_TRUE(process.waitForFinished(60000)) << args.join(u' ').toStdString();
    // The exit code means something only after a normal exit, so a crash is turned into -1.
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromUtf8(process.readAllStandardOutput()),
            QString::fromUtf8(process.readAllStandardError())};
}

// Twelve significant digits, as the program prints its doubles. Changing the precision on one side
// makes the text comparison fail.
QString Number(double value)
{
    return QString::number(value, 'g', 12);
}

// A DATE counts days from 30 December 1899, with the time of day as the fraction: 46388.5 becomes
// 2027-01-01T12:00:00Z.
QString DateText(DATE date)
{
    const QDateTime epoch(QDate(1899, 12, 30), QTime(0, 0), QTimeZone::utc());
    // Rounding to whole milliseconds matters because the ISO text drops them: a product a hair
    // under a full second would otherwise print one second early.
    return epoch.addMSecs(qRound64(date * 86400000.0)).toString(Qt::ISODate);
}

class ZvDispatch : public zvtest::ClientFixture
{
protected:
    void SetUp() override
    {
        ClientFixture::SetUp();
        // The enciphered record goes to the program as a file: too long for a command line by hand.
        QFile file(m_registry.Path(u"boston.txt"_s));
        // A fatal failure here keeps the test body from running, so no test goes on without its
        // record file.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The file is flushed and closed when it goes out of scope at the end of SetUp, before any
        // program is started to read it.
        file.write(Boston().Enciphered(kDAV, kArea, u"0123").toUtf8());
    }

    // The station is parsed on first use and then shared, so the file and the direct Load are
    // enciphered from the same record.
    static const recordwriter::CRecordWriter& Boston()
    {
        static const recordwriter::CRecordWriter boston =
            recordwriter::FromJson(zvtest::StationJson("boston"));
        return boston;
    }
    QString RecordArgument() const { return u'@' + m_registry.Path(u"boston.txt"_s); }
};

// A harmonic port loaded by name answers heights, levels, properties and event arrays as the table calls do.
TEST_F(ZvDispatch, CallsMethodsByNameAndPrintsWhatTheyAnswer)
{
    CComPtr<IPortHarmonic3> port;
    ASSERT_EQ(port.CoCreateInstance(CLSID_PortHarmonic), S_OK);
    const com::CComBSTR text(Boston().Enciphered(kDAV, kArea, u"0123")), number(u"0123"_s);
    // The same five-step sequence is made here directly and below on one command line; the program
    // has its own object, so it must load the port for itself.
    ASSERT_EQ(port->Load(kDAV, kArea, text, number), S_OK);
    const DATE newYear = 46388.0; // 2027-01-01 00:00 UTC
    double height = 0, highest = 0, zone = 0;
    tagResultCode heightResult = Result_NotInitialised, highestResult = Result_NotInitialised;
    ASSERT_EQ(port->PredictedHeight(newYear, &height, &heightResult), S_OK);
    ASSERT_EQ(port->HighestHW(&highest, &highestResult), S_OK);
    ASSERT_EQ(port->get_ZoneTime(&zone), S_OK);
    com::CComVariant times, heights, flags;
    ASSERT_EQ(port->PredictedHWLW(newYear, 0.5, &times, &heights, &flags), S_OK);
    QStringList timeTexts, heightTexts, flagTexts;
    for (const DATE t : zvtest::Elements<DATE>(times, com::VT_DATE))
        timeTexts << DateText(t);
    for (const double h : zvtest::Elements<double>(heights, com::VT_R8))
        heightTexts << Number(h);
    for (const std::int16_t f : zvtest::Elements<std::int16_t>(flags, com::VT_I2))
        flagTexts << QString::number(f);
    // With empty arrays the comparison would be "[]" against "[]" and would show nothing about how
    // elements are printed.
    ASSERT_GE(timeTexts.size(), 1);

    // Each lone comma ends a call, so this is five calls on one object. The lower-case "highesthw"
    // checks that names are found whatever their case, and the two dates check the forms with and
    // without seconds.
    const SRun run = RunProgram({u"PortHarmonic"_s, u"Load"_s, QString::number(kDAV), QString::number(kArea),
                                 RecordArgument(), u"0123"_s, u","_s, u"PredictedHeight"_s,
                                 u"2027-01-01T00:00Z"_s, u","_s, u"highesthw"_s, u","_s, u"ZoneTime"_s,
                                 u","_s, u"PredictedHWLW"_s, u"2027-01-01T00:00:00Z"_s, u"0.5"_s});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.errors, QString());
    // Load has neither [out] parameters nor a result, so it adds no line. For the others the [out]
    // values come first and the result last, under the name as it was typed.
    const QStringList expected{
        u"PredictedHeight.height_metres = "_s + Number(height),
        u"PredictedHeight = "_s + QString::number(heightResult),
        u"highesthw.height_metres = "_s + Number(highest),
        u"highesthw = "_s + QString::number(highestResult),
        u"ZoneTime = "_s + Number(zone),
        u"PredictedHWLW.times_days = ["_s + timeTexts.join(u", "_s) + u']',
        u"PredictedHWLW.heights_metres = ["_s + heightTexts.join(u", "_s) + u']',
        u"PredictedHWLW.flags = ["_s + flagTexts.join(u", "_s) + u']',
    };
    EXPECT_EQ(run.output, expected.join(u'\n') + u'\n');
}

// Each refusal ends the program with status 1 and one line that says why; calls before it have printed.
TEST_F(ZvDispatch, RefusesWithAReason)
{
    // Argument numbers in the messages count from zero at the last argument. "tomorrow" is number
    // 1 because the [out] height follows it, and 100000 is number 3 as the first of Load's four.
    const struct
    {
        QStringList args;
        QString errors;
        // Empty unless an earlier call on the same command line succeeded and printed, as ZoneTime
        // does before the unknown name Nope.
        QString output;
    } cases[] = {
        {{u"PortHarmonic"_s}, u"usage: zv-dispatch <coclass> <method> [argument ...] [, <method> ...]"_s, {}},
        {{u"NoSuchClass"_s, u"Load"_s}, u"no class NoSuchClass in the type library"_s, {}},
        {{u"PortHarmonic"_s, u"NoSuchMethod"_s}, u"no method NoSuchMethod"_s, {}},
        {{u"PortHarmonic"_s, u"ZoneTime"_s, u","_s, u"Nope"_s}, u"no method Nope"_s, u"ZoneTime = 0\n"_s},
        {{u"PortHarmonic"_s, u"PredictedHeight"_s}, u"PredictedHeight needs dateUTC"_s, {}},
        {{u"PortHarmonic"_s, u"PredictedHeight"_s, u"2027-01-01T00:00Z"_s, u"1"_s},
         u"PredictedHeight: too many arguments"_s,
         {}},
        {{u"PortHarmonic"_s, u"PredictedHeight"_s, u"tomorrow"_s},
         u"PredictedHeight: 0x80020005 (argument 1 from the end)"_s,
         {}},
        {{u"PortHarmonic"_s, u"Load"_s, u"100000"_s, u"1"_s, u"x"_s, u"1"_s},
         u"Load: 0x8002000a (argument 3 from the end)"_s,
         {}},
        {{u"PortHarmonic"_s, u"Load"_s, u"3"_s, u"1"_s, u"garbage"_s, u"0999"_s},
         u"Load: Unable to load port 0999 : One or more of the parameters are invalid."_s,
         {}},
        {{u"PortHarmonic"_s, u"Load"_s, u"3"_s, u"1"_s, u"@"_s + m_registry.Path(u"missing.txt"_s), u"1"_s},
         u"cannot read "_s + m_registry.Path(u"missing.txt"_s),
         {}},
        // An object argument cannot be given as text.
        {{u"PortNonHarmonic"_s, u"Load"_s, u"3"_s, u"1"_s, u"x"_s, u"7"_s, u"PortHarmonic"_s},
         u"Load: 0x80020005 (argument 0 from the end)"_s,
         {}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.args.join(u' ').toStdString());
        const SRun run = RunProgram(c.args);
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_EQ(run.errors, u"zv-dispatch: "_s + c.errors + u'\n');
        EXPECT_EQ(run.output, c.output);
    }

    // A registry where the server was never registered.
    QProcessEnvironment elsewhere = QProcessEnvironment::systemEnvironment();
    // Replaces the variable in the child's copy of the environment, so the registry used by this
    // process is not touched.
    elsewhere.insert(u"PELLMARK_REGISTRY_DIR"_s, m_registry.Path(u"empty"_s));
    const SRun unregistered = RunProgram({u"PortHarmonic"_s, u"ZoneTime"_s}, elsewhere);
    EXPECT_EQ(unregistered.exitCode, 1);
    EXPECT_EQ(unregistered.errors, u"zv-dispatch: the server's type library is not registered\n"_s);
}
} // namespace
