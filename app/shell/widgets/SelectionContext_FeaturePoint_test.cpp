/*
 * These tests check what a group of selected stations yields together: its tab-separated text, the
 * clipboard copy, the gathering into one context and the data of a drag. SStations builds three
 * stations in two cells without any chart file, Line composes the text a station should give, and
 * TextOf asks a context of its own for the real one. The fixture installs the context maker before
 * each test and clears the selection and the maker afterwards, because both are global to the
 * process.
 */
#include "shell/widgets/SelectionContext_FeaturePoint.h"

#include "doc/Cell_AreaData.h"
#include "doc/Feature_Point.h"
#include "geo/CylPoint.h"
#include "pmx/ProfilePrivate.h"
#include "pvc/Angle.h"
#include "s57/VectorPoint.h"
#include "testing/ScopedProfile.h"
#include "testing/widgets/WidgetTest.h"

#include <QApplication>
#include <QClipboard>
#include <QWidget>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

using namespace Qt::StringLiterals;

namespace
{
pvc::CGeoPoint Degrees(double latitude, double longitude)
{
    pvc::CGeoPoint point;
    point.SetLatLon(latitude, longitude, pvc::CGeoPoint::Geodetic, pvc::CAngle::Degrees, false);
    return point;
}

// A station of the class with an object name, an information text (region first) and a position, in a
// cell of the area.
template <class Base> class CTestStation : public Base
{
public:
    CTestStation(hv::CCell_AreaData* cell, const QString& objectName, const QString& information,
                 const pvc::CGeoPoint& at)
        : Base(s57::LongForeignPointer{550, 1, 1}, new s57::CVector_Point(geo::ToCylPoint(at)))
    {
        // The base depends on the template parameter, so inherited members are found only through
        // "this->".
        this->m_Cell = cell;
        this->GetAttributes().Pack(
            {{hv::AttributeObjectName, objectName}, {hv::AttributeInformation, information}});
    }
};
using CPort = CTestStation<hv::CFeature_Port_Harmonic>;
using CStream = CTestStation<hv::CFeature_Stream_NonHarmonic>;

// The cells are declared before the stations that point to them. Members are destroyed in reverse
// order, so the stations go first.
struct SStations
{
    // Area 15 gives the short name "Area 15" in the expected lines, while area 11 of the next cell
    // gives "Unknown".
    hv::CCell_AreaData home{hv::CAreaNumber(15), 1};
    hv::CCell_AreaData unnamed{hv::CAreaNumber(11), 1};
    CPort haven{&home, u"0001,HAVEN"_s, u"Scotland~"_s, Degrees(56.5, -5.25)};
    // Tabs and line ends inside texts must not add fields or lines.
    CPort odd{&unnamed, u"0002,Odd\tName\r\nHere"_s, u"Far\tAway~"_s, Degrees(-33.75, 151.5)};
    // This station has no information text, so its region has to come from elsewhere: the text
    // test expects "North Sea".
    CStream stream{&home, u"ACT1,Deep Channel"_s, QString(), Degrees(53.25, 2.5)};
};

// The position is taken from the station itself, so a comparison checks where the field stands in
// the line and not how coordinates are written.
QString Line(hv::CFeature_Point& s, const QString& name, const QString& region, const QString& area,
             const QString& kind)
{
    return name + u'\t' + s.GetPositionText(true, true) + u'\t' + region + u'\t' + area + u'\t' + kind;
}

// The text must be reported as made even for an empty list, where it is an empty string.
QString TextOf(const std::vector<hv::CFeature_Point*>& stations)
{
    CSelectionContext_FeaturePoint context;
    for (hv::CFeature_Point* s : stations)
        context.AddFeature(s);
    QString text;
    EXPECT_TRUE(context.GetText(text));
    return text;
}

class StationContext : public zvtest::WidgetTest
{
protected:
    void SetUp() override { InstallFeatureContextMaker(); }
    void TearDown() override
    {
        // The selection and the maker outlast a test, so they are reset here to keep one test's
        // stations and maker out of the next.
        CSelection::GetGlobal().DeselectAllExcept(nullptr);
        hv::SetFeatureContextMaker(nullptr);
        WidgetTest::TearDown();
    }
    zvtest::CScopedProfile m_profile;
};

TEST_F(StationContext, TextHasFiveFieldsPerStationAndLineEndsOnlyForSeveral)
{
    SStations s;
    // Line copies the position text from the station, so an empty position would go unnoticed in
    // the comparisons below.
    ASSERT_FALSE(s.haven.GetPositionText(true, true).isEmpty());
    const QString haven = Line(s.haven, u"Haven"_s, u"Scotland"_s, u"Area 15"_s, u"Port"_s);
    // Tab, CR and LF each become one space: "Odd\tName\r\nHere" gives "Odd Name  Here", with two
    // spaces before the last word.
    const QString odd = Line(s.odd, u"Odd Name  Here"_s, u"Far Away"_s, u"Unknown"_s, u"Port"_s);
    const QString stream = Line(s.stream, u"Deep Channel"_s, u"North Sea"_s, u"Area 15"_s, u"Stream"_s);
    EXPECT_EQ(TextOf({&s.haven}), haven);
    EXPECT_EQ(TextOf({&s.odd}), odd);
    EXPECT_EQ(TextOf({&s.stream, &s.haven, &s.odd}),
              stream + u"\r\n"_s + haven + u"\r\n"_s + odd + u"\r\n"_s);
    EXPECT_EQ(TextOf({}), QString());
    // Four tabs make five fields. The empty piece after the last CR LF is skipped, as it is no
    // station's line.
    for (const QString& line : TextOf({&s.stream, &s.haven, &s.odd}).split(u"\r\n"_s, Qt::SkipEmptyParts))
        EXPECT_EQ(line.count(u'\t'), 4) << line.toStdString();
}

// The setting is read once per process, so the case with station numbers runs in a process of its own.
TEST_F(StationContext, StationNumberAddsASixthFieldBeforeTheName)
{
    // In this style the child process runs the test program anew, so it has not yet read the
    // setting when the lambda starts.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const auto numbered = []
    {
        zvtest::CScopedProfile profile;
        // This has to be written before the first text is made, since the value read then stays
        // for the rest of the process.
        pmx::CProfilePrivateDebug().SetBool(u"Show Station Number"_s, true);
        SStations s;
        // The number is the part of the object name before the comma: "0001,HAVEN" gives the two
        // fields "0001" and "Haven".
        const QString expected =
            Line(s.haven, u"0001\tHaven"_s, u"Scotland"_s, u"Area 15"_s, u"Port"_s) + u"\r\n"_s +
            Line(s.odd, u"0002\tOdd Name  Here"_s, u"Far Away"_s, u"Unknown"_s, u"Port"_s) + u"\r\n"_s;
        return TextOf({&s.haven, &s.odd}) == expected;
    };
    // Failed expectations inside the child do not reach the parent, so the comparison's result
    // travels back as the exit code.
    EXPECT_EXIT(std::exit(numbered() ? 0 : 1), testing::ExitedWithCode(0), "");
}

// The stations gather through the installed maker in selection order; the clipboard gets LF line ends.
TEST_F(StationContext, CopyOfTheSelectionPutsItsTextOnTheClipboard)
{
    SStations s;
    CSelection& selection = CSelection::GetGlobal();
    selection.SelectObject(&s.odd, true);
    selection.SelectObject(&s.haven, true);
    QString expected = TextOf({&s.odd, &s.haven});
    expected.remove(u'\r');
    // A known text is put there first, so a command that copies nothing cannot pass by chance.
    QGuiApplication::clipboard()->setText(u"before"_s);
    ASSERT_TRUE(selection.IsCommandSupported(CSelectionContext_FeaturePoint::CommandCopy));
    selection.RunCommand(CSelectionContext_FeaturePoint::CommandCopy);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), expected);

    // An empty context copies nothing.
    QGuiApplication::clipboard()->setText(u"before"_s);
    CSelectionContext_FeaturePoint().OnCommand(CSelectionContext_FeaturePoint::CommandCopy);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), u"before"_s);
}

TEST_F(StationContext, StationsJoinOnlyTheirOwnKindOfContext)
{
    SStations s;
    std::unique_ptr<CSelectionContext> context;
    // The first station finds no context and has one made; the second finds that one and joins it.
    EXPECT_TRUE(s.haven.ExecuteCommand(CSelectionContext_FeaturePoint::CommandExport, context));
    EXPECT_TRUE(s.odd.ExecuteCommand(CSelectionContext_FeaturePoint::CommandExport, context));
    auto* stations = dynamic_cast<CSelectionContext_FeaturePoint*>(context.get());
    ASSERT_NE(stations, nullptr);
    EXPECT_EQ(stations->GetFeatures(), (std::vector<hv::CFeature_Point*>{&s.haven, &s.odd}));

    // A plain context is not of the stations' kind, so the station must refuse to join it.
    std::unique_ptr<CSelectionContext> foreign = std::make_unique<CSelectionContext>();
    EXPECT_FALSE(s.haven.ExecuteCommand(CSelectionContext_FeaturePoint::CommandCopy, foreign));
    // Without a maker the station does not take part.
    hv::SetFeatureContextMaker(nullptr);
    std::unique_ptr<CSelectionContext> none;
    EXPECT_FALSE(s.haven.ExecuteCommand(CSelectionContext_FeaturePoint::CommandCopy, none));
    EXPECT_EQ(none, nullptr);
}

// The drag's data offers plain text alone and builds it only when asked, so it is the context's text at
// the time of the drop.
TEST_F(StationContext, DragDataRendersPlainTextOnRequest)
{
    SStations s;
    CSelectionContext_FeaturePoint context;
    context.AddFeature(&s.haven);
    const CSelectionContext_FeaturePoint_DataSource data(&context);
    // This station joins after the data object was made. Finding it in the text below shows that
    // nothing was rendered in advance.
    context.AddFeature(&s.stream);
    EXPECT_EQ(data.formats(), QStringList{u"text/plain"_s});
    EXPECT_TRUE(data.hasText());
    for (const QString& other : {u"text/html"_s, u"text/uri-list"_s, u"application/x-qt-image"_s})
    {
        EXPECT_FALSE(data.hasFormat(other)) << other.toStdString();
        EXPECT_TRUE(data.data(other).isEmpty()) << other.toStdString();
    }
    QString expected = TextOf({&s.haven, &s.stream});
    expected.remove(u'\r');
    EXPECT_EQ(data.text(), expected);
    EXPECT_EQ(data.data(u"text/plain"_s), expected.toUtf8());
}

TEST_F(StationContext, DragWithoutStationsStartsNothing)
{
    QWidget source;
    // The first call asks a context without stations, the second the global selection with nothing
    // selected.
    EXPECT_FALSE(CSelectionContext_FeaturePoint().DoDragDrop(DROPEFFECT_COPY, &source));
    EXPECT_FALSE(CSelection::GetGlobal().DoDragDrop(&source));
}
} // namespace
