#pragma once
// The export of one station's predictions to an XML file of its own: a port's high and low waters of
// each day and, when a sample period is given, its heights at that period; a stream's rates and bearings
// at that period. Days are local days of the export zone, so a day with a daylight-saving change has an
// hour of samples more or less. Heights are the predictor's, without the datum offset the displays add.
//
// The file is written whole or not at all: it is made beside the old one and renamed over it, every
// write is checked, and a failure throws env::CExceptionUser naming the file.

#include "doc/PredictorPort.h"
#include "pvc/DateTime.h"
#include "pvc/Distance.h"
#include "pvc/TimeZone.h"
#include "pvc/Velocity.h"
#include "pvcui/DateTimeFormatter.h"
#include "xml/OutputDocument.h"

#include <QByteArray>
#include <QString>
#include <QStringView>

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <utility>
#include <vector>

namespace file
{
class CFolderName;
}
namespace hv
{
class CFeature_Point;
}
namespace pmx
{
class CProgressMonitor;
}

// What the export asks of a station's predictions: its predictor's answers, or a test's tables.
class CExportPredictions
{
public:
    virtual ~CExportPredictions() = default;
    virtual bool IsHeightAvailable() const = 0;
    virtual bool IsHighLowWaterAvailable() const = 0;
    // The events of whole days from start, in the predictor's order.
    virtual bool GetHighLowWaters(std::vector<hv::STimeHeight>& events, const pvc::CDateTime& start,
                                  std::int16_t days) const = 0;
    virtual bool GetHeightAt(pvc::CDistance& height, const pvc::CDateTime& time) const = 0;
    virtual bool GetVelocityAt(pvc::CVelocity& velocity, const pvc::CDateTime& time) const = 0;
};

// The answers of the station's predictor; nothing is available without a predictor of its kind.
std::unique_ptr<CExportPredictions> MakeExportPredictions(const hv::CFeature_Point& station);

// The samples of a port's heights or a stream's rates, laid out as the XML writer would lay out their
// elements below the root: a week at one minute is too many elements to build one by one.
class CSampleSection
{
public:
    CSampleSection(const QString& name, int days, int samplePeriod);
    // One sample element with its children's texts.
    void Add(const char16_t* name, std::initializer_list<std::pair<const char16_t*, QStringView>> children);
    // The section as an element, an empty-element tag when it holds no sample.
    xml::CElement Finish();

private:
    // The same for texts that need escapes.
    void AddEscaped(QStringView tag, std::initializer_list<std::pair<const char16_t*, QStringView>> children);

    QString m_name;
    QString m_lines;
    qsizetype m_emptySize = 0;
};

class CExportSettings
{
public:
    // start: the first instant, the start of a local day in the zone; days 1 to 7.
    CExportSettings(const pvc::CDateTime& start, std::int16_t days, const pvc::CTimeZone& zone,
                    const QString& zoneName);

    // Each writes the station's file into the folder, reporting progress to the monitor; a sample period
    // of 0 leaves out the sampled heights or rates. A cancel at a step throws the monitor's cancel
    // exception and writes nothing.
    void ExportPort(const hv::CFeature_Point& station, const file::CFolderName& folder,
                    pmx::CProgressMonitor& monitor, std::int16_t samplePeriod) const;
    void ExportStream(const hv::CFeature_Point& station, const file::CFolderName& folder,
                      pmx::CProgressMonitor& monitor, std::int16_t samplePeriod) const;
    // The same with the predictions given.
    void ExportPort(const hv::CFeature_Point& station, const CExportPredictions& predictions,
                    const file::CFolderName& folder, pmx::CProgressMonitor& monitor,
                    std::int16_t samplePeriod) const;
    void ExportStream(const hv::CFeature_Point& station, const CExportPredictions& predictions,
                      const file::CFolderName& folder, pmx::CProgressMonitor& monitor,
                      std::int16_t samplePeriod) const;

    // The file's path: the folder, the station number made safe for a file name, "_", the start date
    // and ".xml".
    QString GetFilePath(const hv::CFeature_Point& station, const file::CFolderName& folder) const;

private:
    void AddInfo(xml::CElement& root, const hv::CFeature_Point& station, std::int16_t samplePeriod) const;
    void AddDayEvents(xml::CElement& events, const CExportPredictions& predictions,
                      const pvc::CDateTime& day) const;
    void AddDayHeights(CSampleSection& heights, const CExportPredictions& predictions,
                       const pvc::CDateTime& day, std::int16_t samplePeriod) const;
    void AddDayRates(CSampleSection& rates, const CExportPredictions& predictions, const pvc::CDateTime& day,
                     std::int16_t samplePeriod) const;
    // Times of a day's samples: from day, every period, up to half a period before the next local day.
    std::vector<pvc::CDateTime> GetSampleTimes(const pvc::CDateTime& day, std::int16_t samplePeriod) const;

    pvc::CDateTime m_start;
    std::int16_t m_days;
    pvc::CTimeZone m_zone;
    QString m_zoneName;
    // Taken once: a sample's time would otherwise look its formatter up again.
    std::shared_ptr<pvcui::CDateTimeFormatter> m_timeFormat;
    int m_timeDstMode;
};

// "%04i%02i%02i" of the local date in the zone.
QString FormatExportFileDate(const pvc::CDateTime& date, const pvc::CTimeZone& zone);
// The date (date style 1, no time) and the date and time (date style 1, time style 6) in the zone.
QString FormatExportDate(const pvc::CDateTime& date, const pvc::CTimeZone& zone);
QString FormatExportTime(const pvc::CDateTime& time, const pvc::CTimeZone& zone);
// "invalid", "valid", "approximate" for 0, 1, 2; "error" for anything else.
QString GetValidityText(int code);
// "%.10f" without trailing zeros (nor a bare point); never "-0".
QString FormatExportNumber(double value);
// The station number with "/", "\\", ".." and control characters replaced, so the name stays in its folder.
QString MakeExportFileStem(const QString& stationNumber);
// The document's bytes: UTF-8, CR LF line ends.
QByteArray WriteExportDocument(const xml::CElement& root);
