// Opens the property sheets of a port (with a notice) and of a tidal-stream station beside a stand-in
// main window, with placeholder pages. With --screenshot FILE it photographs the whole screen and quits;
// --port-only leaves the stream's sheet closed.
#include "doc/Feature_Point.h"
#include "doc/PortPageNotice.h"
#include "doc/Predictor.h"
#include "doc/PropSheet.h"
#include "doc/StationIcons.h"
#include "geo/CylPoint.h"
#include "mfcx/widgets/DlgPositioner.h"
#include "s57/VectorPoint.h"

#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace
{
// Placeholder page: the caption names its tab and a single label stands where the real content
// would be.
class CTextPage : public mfcx::CXPropPage
{
public:
    CTextPage(const QString& caption, const QString& text) : CXPropPage({}, caption)
    {
        auto* layout = new QVBoxLayout(this);
        layout->addWidget(new QLabel(text, this));
        // The stretch takes up the spare height, so the label stays at the top of the page.
        layout->addStretch();
    }
};

// Predictor that supplies the sheet's header and pages itself, so that a sheet can be shown
// without a real graph or table.
class CPreviewPredictor : public hv::CPredictor
{
public:
    using CPredictor::CPredictor;
    // A zero time span as bias means UTC, which the fixed text in the sheet's header relies on.
    // Change both together.
    pvc::CTimeZone GetZoneTime() override { return pvc::CTimeZone::FromBias(pvc::CDateTimeSpan()); }

protected:
    std::unique_ptr<hv::CPropSheet> CreatePropertySheet(QWidget* parent) override
    {
        auto* header = new QLabel(m_Feature->GetPositionText(true, true) + u"    Times in UTC"_s);
        header->setContentsMargins(8, 6, 8, 6);
        return std::make_unique<hv::CPropSheet>(this, header, parent);
    }
    // The order of the calls is the order in which pages are added: graph, notice for a port only,
    // table.
    void AddPages(hv::CPropSheet& sheet) override
    {
        sheet.AddSharedPage(std::make_shared<CTextPage>(u"Graph"_s, u"(tide graph)"_s));
        if (m_Feature->IsPort())
            sheet.AddSharedPage(std::make_shared<hv::CPortPageNotice>(this));
        sheet.AddSharedPage(std::make_shared<CTextPage>(u"Table"_s, u"(table)"_s));
    }
};

// Makes either kind of station from literal values. The base class decides whether it is a port or
// a stream; this layer only fills in the attributes and substitutes the preview predictor.
template <class Base> class CPreviewStation : public Base
{
public:
    CPreviewStation(const QString& objnam, const QString& data, double lat, double lon)
        : Base(s57::LongForeignPointer{550, 1, 1},
               new s57::CVector_Point(geo::ToCylPoint(Position(lat, lon))))
    {
        // The base class depends on the template parameter, so "this->" is needed for the compiler
        // to look the method up in it.
        this->GetAttributes().Pack({{hv::AttributeObjectName, objnam}, {hv::AttributeStationData, data}});
    }

protected:
    std::unique_ptr<hv::CPredictor> CreatePredictor() override
    {
        return std::make_unique<CPreviewPredictor>(this);
    }

private:
    // Static because it runs while the base class's arguments are being built, before this object
    // exists. Angles are in decimal degrees: the port's -2.117 lies west of Greenwich.
    static pvc::CGeoPoint Position(double lat, double lon)
    {
        pvc::CGeoPoint position;
        position.SetLatLon(lat, lon, 0, pvc::CAngle::Degrees, false);
        return position;
    }
};
} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QMainWindow frame;
    frame.setWindowTitle(u"Zelvane"_s);
    frame.setGeometry(20, 40, 360, 260);
    frame.show();
    mfcx::CDlgMonitor::SetMainWindow(&frame);
    // The comparison is exact and case sensitive. It expects the name in mixed case without the
    // number, not the raw attribute "1423,SAINT PETER'S HARBOUR" given to the port below.
    hv::SetPortNoticeQuery([](const QString& name) { return name == u"Saint Peter's Harbour"_s; });

    // The stations are locals of main, so they last until the event loop has returned.
    CPreviewStation<hv::CFeature_Port_Harmonic> port(u"1423,SAINT PETER'S HARBOUR"_s, u"0H"_s, 49.183,
                                                     -2.117);
    CPreviewStation<hv::CFeature_Stream_NonHarmonic> stream(u"S12,Diamond A"_s, u"0"_s, 51.5041666667,
                                                            -1.25833);
    const QStringList args = app.arguments();
    port.ShowPropertySheet(&frame, true);
    if (!args.contains(u"--port-only"_s))
        stream.ShowPropertySheet(&frame, false);

    // A file name must follow the option. When "--screenshot" comes last it is ignored and the
    // windows stay open until the user closes them.
    const qsizetype at = args.indexOf(u"--screenshot"_s);
    if (at >= 0 && at + 1 < args.size())
    {
        const QString file = args[at + 1];
        // The timer can fire only once app.exec() runs. The delay of 1.5 seconds gives the windows
        // time to paint, and the file name is captured by value because this block ends before
        // then.
        QTimer::singleShot(1500,
                           [file]
                           {
                               QGuiApplication::primaryScreen()->grabWindow(0).save(file);
                               QApplication::exit(0); // quit() waits for every window to agree to close
                           });
    }
    return app.exec();
}
