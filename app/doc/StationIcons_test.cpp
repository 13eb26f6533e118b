/*
 * Checks which icon a station of each class hands out, with and without a port notice, and that
 * the pictures behind the icon ids differ. Stations are built from a name and a station data text
 * alone. Icons are compared by the address of their icon set, which works because StationIcons.cpp
 * builds one set per id and keeps it for the rest of the process. The notice query is process-wide
 * state too, so the test installs its own and clears it again.
 */
#include "doc/StationIcons.h"

#include "doc/Feature_Point.h"

#include <gtest/gtest.h>

#include <memory>

using namespace Qt::StringLiterals;

namespace
{
template <class T> std::unique_ptr<T> IconStation(const QString& data)
{
    auto station = std::make_unique<T>();
    station->GetAttributes().Pack(
        {{hv::AttributeObjectName, u"7,NORTH PIER"_s}, {hv::AttributeStationData, data}});
    return station;
}

// The bare pointer stays valid after a temporary icon is gone, because the static map behind
// GetStationIcon shares ownership of the set.
const mfcx::CIcon2* Set(const mfcx::CSizedIcon& icon)
{
    return icon.GetIconSet().get();
}

const mfcx::CIcon2* SetOf(int id)
{
    return Set(hv::GetStationIcon(id, QSize(16, 16)));
}

// The port icon follows the kind and the notices; the stream has its own; plain classes none.
TEST(StationIcons, ByKindAndNotice)
{
    struct Case
    {
        std::unique_ptr<hv::CFeature_Point> station;
        int plain;
        int withNotice;
    };
    // "0H" gives method code 17, so the first row gets the Zv icons, while "02" and an empty text
    // fall back to the plain port. In the last three rows 0 stands for no icon, whatever the data
    // says.
    Case cases[] = {
        {IconStation<hv::CFeature_Port_Harmonic>(u"0H"_s), hv::IconPortZvMethod, hv::IconPortZvMethodNotice},
        {IconStation<hv::CFeature_Port_Harmonic>(u"02"_s), hv::IconPort, hv::IconPortNotice},
        {IconStation<hv::CFeature_Port_Harmonic>(QString()), hv::IconPort, hv::IconPortNotice},
        {IconStation<hv::CFeature_Port_NonHarmonic>(u"0F"_s), hv::IconPort, hv::IconPortNotice},
        {IconStation<hv::CFeature_Stream_NonHarmonic>(u"0"_s), hv::IconStream, hv::IconStream},
        {IconStation<hv::CFeature_Port>(u"0H"_s), 0, 0},
        {IconStation<hv::CFeature_Stream>(u"0"_s), 0, 0},
        {IconStation<hv::CFeature_Point>(u"0"_s), 0, 0},
    };
    for (const bool notice : {false, true})
    {
        // The notices know the port by its title-cased name.
        hv::SetPortNoticeQuery([notice](const QString& name) { return notice && name == u"North Pier"_s; });
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.station->GetKind());
            const int id = notice ? c.withNotice : c.plain;
            // Asked for at 32 while SetOf asks at 16: the set depends on the id alone, so the
            // addresses still match.
            const mfcx::CSizedIcon icon = c.station->GetIcon(QSize(32, 32));
            EXPECT_EQ(icon.IsEmpty(), id == 0);
            EXPECT_EQ(Set(icon), id ? SetOf(id) : nullptr);
        }
    }
    // A null function makes the stored query empty, and HasPortNotice then answers false without a
    // call.
    hv::SetPortNoticeQuery(nullptr);
    EXPECT_FALSE(hv::HasPortNotice(u"North Pier"_s));
    EXPECT_TRUE(hv::GetStationIcon(140, QSize(16, 16)).IsEmpty());

    // Every picture is its own, drawn at both sizes.
    const int ids[] = {hv::IconPortZvMethod, hv::IconStream, hv::IconPort, hv::IconPortZvMethodNotice,
                       hv::IconPortNotice};
    for (const int a : ids)
    {
        // Must stop here on failure, since the next lines index both images; 16 pixels comes
        // first, 32 second.
        ASSERT_EQ(SetOf(a)->Images().size(), 2u);
        EXPECT_EQ(SetOf(a)->Images()[1].bitmap.size(), QSize(32, 32));
        for (const int b : ids)
        {
            if (a != b)
            {
                EXPECT_NE(SetOf(a)->Images()[0].bitmap, SetOf(b)->Images()[0].bitmap) << a << " " << b;
            }
        }
    }
}
} // namespace
