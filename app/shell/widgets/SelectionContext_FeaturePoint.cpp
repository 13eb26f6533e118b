/*
 * Turns a selection of stations into clipboard text, drag data or exported files. The installed
 * context maker gathers stations one by one into a single context, and OnCommand then starts a
 * copy or an export on all of them. Copying and dragging share the text built by GetText, while an
 * export asks for settings once and runs ExportStation for each station under a common progress
 * dialog. The context holds plain pointers, so the stations must outlive it.
 */
#include "shell/widgets/SelectionContext_FeaturePoint.h"

#include "doc/Doc.h"
#include "doc/Feature_Point.h"
#include "doc/StationText.h"
#include "env/Boundary.h"
#include "env/ContextScope.h"
#include "file/FolderName.h"
#include "mfcx/CommandIds.h"
#include "mfcx/widgets/DlgPositioner.h"
#include "mfcx/widgets/Resources.h"
#include "pmxui/ProgressMonitorDlg.h"
#include "shell/ExportWriter.h"
#include "shell/widgets/ExportDlg.h"
#include "win/FrameworkException.h"
#include "winx/widgets/Clipboard.h"

#include <QDrag>

#include <memory>
#include <utility>

using namespace Qt::StringLiterals;

namespace
{
// Stands between number and name while the display name is cleaned: a noncharacter no station text holds.
constexpr char16_t kNameSeparator = u'\uFFFF';

// Tabs and line ends inside a field would add fields or lines: they become spaces.
QString CleanField(QString text)
{
    for (QChar& c : text)
        if (c == u'\t' || c == u'\r' || c == u'\n')
            c = u' ';
    return text;
}

const QString kPlainText = u"text/plain"_s;
} // namespace

void CSelectionContext_FeaturePoint::AddFeature(hv::CFeature_Point* feature)
{
    m_features.push_back(feature);
}

void CSelectionContext_FeaturePoint::OnCommand(int id)
{
    if (id == CommandExport)
        Export();
    else if (id == CommandCopy)
        Copy();
}

// Builds one line per station with tabs between the fields. A single station gets no line end;
// with two or more, each line ends in CR LF, the last included. An empty selection gives an empty
// text and still returns true.
bool CSelectionContext_FeaturePoint::GetText(QString& text) const
{
    text.clear();
    for (const hv::CFeature_Point* station : m_features)
    {
        // A tab given as the separator would be turned into a space by CleanField. The marker
        // passes through the cleaning and becomes a tab only afterwards.
        QString name = CleanField(station->GetDisplayName(QString(QChar(kNameSeparator))));
        name.replace(QChar(kNameSeparator), u'\t');
        text += name + u'\t' + CleanField(station->GetPositionText(true, true)) + u'\t' +
                CleanField(station->GetRegionName()) + u'\t' + CleanField(station->GetAreaShortName()) +
                u'\t' + hv::GetFeatureKindName(station->GetKind(), false);
        if (m_features.size() > 1)
            text += u"\r\n"_s;
    }
    return true;
}

void CSelectionContext_FeaturePoint::Copy()
{
    if (m_features.empty())
        return;
    try
    {
        winx::CClipboard clipboard;
        QString text;
        GetText(text);
        clipboard.SetText(text);
    }
    catch (const win::CException&)
    {
        // Whatever reached the clipboard stays; a copy is not worth a message.
    }
}

bool CSelectionContext_FeaturePoint::DoDragDrop(int effects, QObject* dropSource)
{
    if (m_features.empty() || !dropSource)
        return false;
    // Deleted here, after the drag; it owns the data source.
    const std::unique_ptr<QDrag> drag = std::make_unique<QDrag>(dropSource);
    // The data source keeps a pointer to this context and asks for the text when a target wants
    // it, so the context must stay alive until exec returns.
    drag->setMimeData(new CSelectionContext_FeaturePoint_DataSource(this));
    const Qt::DropAction done = drag->exec(Qt::DropActions(effects), Qt::CopyAction);
    // False also covers a drag that ended without being accepted by a target.
    return done != Qt::IgnoreAction;
}

CSelectionContext_FeaturePoint_DataSource::CSelectionContext_FeaturePoint_DataSource(
    const CSelectionContext_FeaturePoint* context)
    : m_context(context)
{
}

QStringList CSelectionContext_FeaturePoint_DataSource::formats() const
{
    return {kPlainText};
}

bool CSelectionContext_FeaturePoint_DataSource::hasFormat(const QString& mimeType) const
{
    return mimeType == kPlainText;
}

// Builds the text anew on each request, so it reflects the selection at that moment. A request for
// a byte array gets UTF-8, other types get the string; a foreign format gets an invalid variant.
QVariant CSelectionContext_FeaturePoint_DataSource::retrieveData(const QString& mimeType,
                                                                 QMetaType type) const
{
    if (mimeType != kPlainText || !m_context)
        return QVariant();
    QString text;
    if (!m_context->GetText(text))
        return QVariant();
    // Line ends as the clipboard gives them: the desktop's LF.
    text.remove(u'\r');
    if (type.id() == QMetaType::QByteArray)
        return text.toUtf8();
    return text;
}

void InstallFeatureContextMaker()
{
    hv::SetFeatureContextMaker(
        [](std::unique_ptr<CSelectionContext>& context, hv::CFeature_Point& station)
        {
            // The first station creates the context and later ones join it. A context of another
            // type is left as it is, and false tells the caller that the station was not added.
            if (!context)
                context = std::make_unique<CSelectionContext_FeaturePoint>();
            auto* stations = dynamic_cast<CSelectionContext_FeaturePoint*>(context.get());
            if (!stations)
                return false;
            stations->AddFeature(&station);
            return true;
        });
}

namespace
{
constexpr int kProgressTemplate = 4065;

// A local static is built on first use, so a runner can be set even during static initialization.
// While it is empty, Export shows the real dialog.
ExportDialogRunner& DialogRunner()
{
    static ExportDialogRunner runner;
    return runner;
}

// The run's progress dialog: log pane, task and overall bars, Cancel.
void RegisterProgressTemplate()
{
    pmxui::RegisterProgressMonitorTemplates();
    mfcx::CResourceRegistry& registry = mfcx::CResourceRegistry::Instance();
    // Registers a copy of the full progress template under this file's own number. An entry
    // already there is kept, so repeated exports do not replace it.
    if (!registry.FindDialog(kProgressTemplate))
        if (const mfcx::CDialogTemplate* full = registry.FindDialog(pmxui::IDD_PROGRESS_FULL))
            registry.SetDialog(kProgressTemplate, *full);
}

// One predictor use for as long as it lives, given back however the scope is left.
class CPredictorUse
{
public:
    explicit CPredictorUse(hv::CFeature_Point& station) : m_station(station)
    {
        hv::CDoc::UseFeaturePredictor(&m_station, true);
    }
    ~CPredictorUse() { hv::CDoc::UseFeaturePredictor(&m_station, false); }
    // A copy would give the same use back twice.
    CPredictorUse(const CPredictorUse&) = delete;
    CPredictorUse& operator=(const CPredictorUse&) = delete;

private:
    hv::CFeature_Point& m_station;
};
} // namespace

// Returns the previous runner so that a caller can put it back; an empty one brings back the real
// dialog.
ExportDialogRunner SetExportDialogRunner(ExportDialogRunner runner)
{
    return std::exchange(DialogRunner(), std::move(runner));
}

void CSelectionContext_FeaturePoint::ExportStation(hv::CFeature_Point& station, const CExportDlg& dialog,
                                                   pmx::CProgressMonitor& monitor)
{
    const std::int16_t days = dialog.GetDuration();
    // A sample period of zero tells the export that no heights are wanted.
    const std::int16_t samplePeriod = dialog.GetIncludeHeights() ? dialog.GetSampleRate() : std::int16_t(0);
    const file::CFolderName folder(dialog.GetFolder());
    int mode = 0;
    {
        // The access object lives only for this read and is released before the export starts.
        const CAccess_TimeZoneMode access;
        mode = access.GetTimeZoneMode();
    }
    // Taken before the predictor is read and, as locals are destroyed in reverse order, given back
    // only after the zone and settings built from it are gone.
    const CPredictorUse use(station);
    const hv::CPredictorTimeZone predictorZone(station.GetPredictor(), mode);
    const pvc::CTimeZone zone = predictorZone.GetZone();
    // Starts at midnight in the station's zone: a prediction time of 14:35 there becomes 00:00 of
    // the same day.
    const pvc::CDateTime start =
        hv::GetPredictionTime().Truncate(pvc::CDateTime::Day, zone, pvc::CDateTime::AutomaticDst);
    const CExportSettings settings(start, days, zone, predictorZone.GetName(start));
    if (station.IsPort())
        settings.ExportPort(station, folder, monitor, samplePeriod);
    else
        settings.ExportStream(station, folder, monitor, samplePeriod);
}

void CSelectionContext_FeaturePoint::Export()
{
    if (m_features.empty())
        return;
    // Dialog and loop work on a copy, so a change to the selection while either is running does
    // not disturb the iteration.
    const std::vector<hv::CFeature_Point*> stations = m_features;
    CExportDlg dialog(stations);
    const int answer = DialogRunner() ? DialogRunner()(dialog) : dialog.DoModal();
    if (answer != mfcx::IDOK)
        return;

    // Has to come before Begin, which looks for the template by its number.
    RegisterProgressTemplate();
    pmxui::CProgressMonitorDlg monitor(false, pmxui::CProgressMonitorDlg::eStatusNone);
    monitor.EnableContinuePrompt(true);
    monitor.AttachLogOutput(false);
    if (!monitor.Begin(kProgressTemplate, u"Exporting Tide Data"_s, mfcx::CDlgMonitor::GetMainWindow()))
        throw env::CExceptionUser(u"Failed to show the export progress"_s, QString(),
                                  QString::fromUtf8(__FILE__), __LINE__);
    // One task per station, so the overall bar advances by station.
    monitor.AddTasks(int(stations.size()));
    for (hv::CFeature_Point* station : stations)
    {
        try
        {
            // Recorded only when a failure leaves the station: the report then names it.
            const env::CContextScope scope(station->GetDisplayName(u"\t"_s), u"", __FILE__, __LINE__);
            // The handler below takes only env::CExceptionBase; anything that leaves here as
            // another type ends the whole run.
            env::ConvertExceptions(__FILE__, __LINE__, [&] { ExportStation(*station, dialog, monitor); });
        }
        catch (const env::CExceptionBase& e)
        {
            // A failed station is reported and the loop moves on to the next one, unless the run
            // was cancelled meanwhile.
            monitor.HandleException(e, true);
        }
        if (monitor.IsCancelled())
            break;
    }
    monitor.DestroyWindow();
}
