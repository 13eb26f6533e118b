#pragma once
// What the selected stations do together: "&Copy" and the drag of their text, and "Export..." of their
// predictions to XML files under one progress dialog. A station makes or joins the context through the
// maker that InstallFeatureContextMaker puts in place; the selection deletes it after the command.

#include "doc/Interests.h"
#include "doc/Selection.h"

#include <QMimeData>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace hv
{
class CFeature_Point;
}
class CExportDlg;
namespace pmx
{
class CProgressMonitor;
}

class CSelectionContext_FeaturePoint : public CSelectionContext
{
public:
    static constexpr int CommandExport = 32983;
    static constexpr int CommandCopy = 57634;

    // Appends the station; not owned (the document owns its stations).
    void AddFeature(hv::CFeature_Point* feature);
    const std::vector<hv::CFeature_Point*>& GetFeatures() const { return m_features; }

    // "Export..." exports, "&Copy" copies; other ids are ignored.
    void OnCommand(int id) override;
    // Offers the stations' text to a drag out of the source; true when it was dropped somewhere.
    bool DoDragDrop(int effects, QObject* dropSource) override;

    // One line per station of five tab-separated fields: display name, position, region, area short
    // name and kind. Several lines each end in CR LF; a single one has no line end.
    bool GetText(QString& text) const;
    // Puts the text on the clipboard; a failure leaves whatever got there.
    void Copy();
    // Asks the export dialog, then writes one file per station under the progress dialog.
    void Export();

    // The export of one station under the run's monitor, with the dialog's choices: its predictor is
    // used (and given back) for the length of it. Failures pass out.
    static void ExportStation(hv::CFeature_Point& station, const CExportDlg& dialog,
                              pmx::CProgressMonitor& monitor);

private:
    std::vector<hv::CFeature_Point*> m_features;
};

// How the export asks its dialog: modally, unless something else answers for the user (tests). Returns
// the runner installed before; an empty one brings the modal loop back.
using ExportDialogRunner = std::function<int(CExportDlg& dialog)>;
ExportDialogRunner SetExportDialogRunner(ExportDialogRunner runner);

// A drag's data: the context's text, made only when the drop target asks for it. Plain text is the one
// format offered.
class CSelectionContext_FeaturePoint_DataSource : public QMimeData
{
public:
    // Not owned: the context outlives the drag.
    explicit CSelectionContext_FeaturePoint_DataSource(const CSelectionContext_FeaturePoint* context);

    QStringList formats() const override;
    bool hasFormat(const QString& mimeType) const override;

protected:
    QVariant retrieveData(const QString& mimeType, QMetaType type) const override;

private:
    const CSelectionContext_FeaturePoint* m_context;
};

// A listener of the time-zone mode held only while the mode is read, so the mode is loaded when
// nothing else listens.
class CAccess_TimeZoneMode : public hv::CInterest_TimeZone
{
public:
    CAccess_TimeZoneMode() { GetMonitor().AddListener(this); }
    void OnChanged(void*) override {}
    int GetTimeZoneMode() const { return hv::GetTimeZoneMode(); }
};

// Has the stations make and join this context for "Export..." and "&Copy"; called once at start-up.
void InstallFeatureContextMaker();
