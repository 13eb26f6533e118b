/*
 * Compares the printed header and footer with the station they come from. Stations are found in
 * the sample cell, loaded under an area number the test chooses, and the text is split at its line
 * ends to check each line. Expected values are mostly asked of the station itself, so the tests
 * fix the layout and the choice of lines more than the sample's data.
 */
#include "doc/widgets/SimplePrintText.h"

#include "doc/PredictorPort.h"
#include "doc/widgets/SampleStationTesting.h"
#include "pmx/ProfilePrivate.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace
{
class SimplePrintText : public zvtest::SampleStations
{
};

// Picks a station for which the footer can be compared as a whole, with no notes between the other
// lines.
bool WithoutNotes(hv::CFeature_Point& station)
{
    return station.GetNotes(u"\r\n"_s).isEmpty();
}
bool Any(hv::CFeature_Point&)
{
    return true;
}

TEST_F(SimplePrintText, AHarmonicPortHasThreeHeaderLinesAndAFooterOfDatumAndMaker)
{
    hv::CCell_AreaData& cell = Load(14);
    hv::CFeature_Point* port = Find<hv::CFeature_Port_Harmonic>(cell, WithoutNotes);
    ASSERT_NE(port, nullptr);
    auto* predictor = dynamic_cast<hv::CPredictorPort*>(port->GetPredictor());
    ASSERT_NE(predictor, nullptr);
    // Rules out the line about insufficient data, which would break the exact footer comparison
    // below.
    ASSERT_TRUE(predictor->IsHeightAvailable());

    hv::SetTimeZoneMode(0, nullptr); // times in UTC
    const CSimplePrintText text(predictor, &m_time);
    const QStringList lines = text.GetHeaderText().split(u"\r\n"_s);
    // Splitting three ended lines gives a fourth, empty part.
    ASSERT_EQ(lines.size(), 4) << text.GetHeaderText().toStdString(); // three lines, each ended
    EXPECT_EQ(lines[0], port->GetDisplayName(u" "_s));
    EXPECT_TRUE(
        lines[1].startsWith(port->GetPositionText(true, true) + u"  "_s + port->GetRegionName() + u"    "_s))
        << lines[1].toStdString();
    // Only the year is checked, so the date format of the locale does not matter. The time lies in
    // mid-September, too far from the turn of the year for a zone shift to change it.
    EXPECT_TRUE(lines[1].contains(u"2025"_s)) << lines[1].toStdString();
    EXPECT_TRUE(lines[1].endsWith(u"  UTC"_s)) << lines[1].toStdString();
    EXPECT_EQ(lines[2], u"Data Area "_s + hv::CAreaNumber::GetLongName(14) + u"   Version 3"_s);
    EXPECT_EQ(lines[3], QString());

    // Equality also shows that none of the optional lines was written, the one for approximate
    // predictions included.
    EXPECT_EQ(CSimplePrintText::GetFooterText(predictor),
              predictor->GetHeightsDatumText() + u"\r\nPrinted by Zelvane"_s);
    EXPECT_TRUE(hv::CInterest_TimeZone::GetMonitor().IsListening(&text));
}

// The options store a new mode; the next print, as the mode's first listener, reads it. A stored 2 (a
// station's own zone) is not an application mode and reads as UTC.
TEST_F(SimplePrintText, TheHeadersZoneIsTheStoredModeWhenThePrintStarts)
{
    hv::CCell_AreaData& cell = Load(14);
    hv::CFeature_Point* port = Find<hv::CFeature_Port_Harmonic>(cell, Any);
    ASSERT_NE(port, nullptr);
    // Windows of earlier tests whose deletion was deferred still listen until they go.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // With another listener present the new text would not be the first, and the stored mode would
    // not be read again.
    ASSERT_EQ(hv::CInterest_TimeZone::GetMonitor().GetListenerCount(), 0u);
    const struct
    {
        int stored;
        QString zoneName;
    } cases[] = {
        {1, hv::GetSystemTimeZoneName(m_time)}, {0, hv::GetUtcTimeZoneName()}, {2, hv::GetUtcTimeZoneName()}};
    // On a system whose own zone is UTC the rows could not be told apart, so the test stops here.
    ASSERT_NE(cases[0].zoneName, cases[1].zoneName);
    for (const auto& row : cases)
    {
        SCOPED_TRACE(row.stored);
        // Stored before the text is built, since the constructor is what joins the listeners.
        pmx::CProfilePrivate(u"Options"_s).SetInt(u"TimeZone"_s, row.stored);
        // Lives for one round of the loop only. Its end empties the listener list, which makes the
        // text of the next row a first listener again.
        const CSimplePrintText text(port->GetPredictor(), &m_time);
        const QStringList lines = text.GetHeaderText().split(u"\r\n"_s);
        ASSERT_GE(lines.size(), 2);
        EXPECT_TRUE(lines[1].endsWith(u"  "_s + row.zoneName)) << lines[1].toStdString();
    }
    // Shows that the last text took itself off the list.
    EXPECT_EQ(hv::CInterest_TimeZone::GetMonitor().GetListenerCount(), 0u);
}

TEST_F(SimplePrintText, ASecondaryPortNamesItsReferenceOnAFourthLine)
{
    hv::CCell_AreaData& cell = Load(14);
    hv::CFeature_Point* port = Find<hv::CFeature_Port_NonHarmonic>(cell, Any);
    ASSERT_NE(port, nullptr);
    const hv::CFeature_Point* reference = port->GetReferenceFeature();
    ASSERT_NE(reference, nullptr);
    const CSimplePrintText text(port->GetPredictor(), &m_time);
    const QStringList lines = text.GetHeaderText().split(u"\r\n"_s);
    // Four parts as for a harmonic port, but here the last one holds the reference and has no line
    // end after it.
    ASSERT_EQ(lines.size(), 4);
    EXPECT_EQ(lines[3], u"Predictions are based on "_s + reference->GetStationName());

    // The footer: the optional lines in their order, then the datum and the maker.
    auto* predictor = dynamic_cast<hv::CPredictorPort*>(port->GetPredictor());
    ASSERT_NE(predictor, nullptr);
    const QString footer = CSimplePrintText::GetFooterText(predictor);
    EXPECT_TRUE(footer.endsWith(predictor->GetHeightsDatumText() + u"\r\nPrinted by Zelvane"_s));
    // Compares two truth values, so the line must be there when the port is approximate and
    // missing when it is not.
    EXPECT_EQ(footer.startsWith(u"* Prediction approximate\r\n"_s), predictor->IsHighLowWaterApproximate());
    const QString notes = port->GetNotes(u"\r\n"_s);
    if (!notes.isEmpty())
    {
        // The notes must come directly before the datum, with a single line end between them.
        EXPECT_TRUE(footer.contains(notes + u"\r\n"_s + predictor->GetHeightsDatumText()));
    }
}

TEST_F(SimplePrintText, AnAreaOf30OrMoreShowsItsCellsAreaName)
{
    // The same sample file as in the other tests; only the number given to the cell differs, and
    // that alone selects the other form of the third line.
    hv::CCell_AreaData& cell = Load(31);
    hv::CFeature_Point* port = Find<hv::CFeature_Port_Harmonic>(cell, Any);
    ASSERT_NE(port, nullptr);
    const CSimplePrintText text(port->GetPredictor(), &m_time);
    const QStringList lines = text.GetHeaderText().split(u"\r\n"_s);
    ASSERT_EQ(lines.size(), 4);
    EXPECT_EQ(lines[2], port->GetAreaName());
    EXPECT_FALSE(lines[2].startsWith(u"Data Area"_s));
}

TEST_F(SimplePrintText, WithoutAPredictorBothTextsAreEmpty)
{
    // The time is valid, so the empty header comes from the missing predictor alone.
    const CSimplePrintText text(nullptr, &m_time);
    EXPECT_EQ(text.GetHeaderText(), QString());
    EXPECT_EQ(CSimplePrintText::GetFooterText(nullptr), QString());
}
} // namespace
