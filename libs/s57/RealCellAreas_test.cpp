// The areas NOAA's cell US4MD81M assembles into, face by face, against digests made once from a load
// known good: the assembly's speed work must leave every face as it was. The cell lies outside the
// tree (../shared/data/enc); without it the test skips.
#include "s57/Cell.h"
#include "s57/Feature.h"
#include "s57/LoadCell.h"
#include "s57/VectorAreas.h"
#include "testing/TestData.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QFile>

#include <algorithm>
#include <tuple>
#include <vector>

using namespace Qt::StringLiterals;

namespace
{
// Every area feature by its long name, each face's vertices in the order the face gives them.
QString AreaText(const s57::CCell& cell)
{
    std::vector<std::pair<std::tuple<int, long long, int>, const s57::CFeature_Area*>> areas;
    for (const auto* list : {&cell.GetDiscreteFeatures(), &cell.GetDependentFeatures()})
        for (const s57::CFeature* feature : *list)
            if (const auto* area = dynamic_cast<const s57::CFeature_Area*>(feature))
            {
                const s57::LongForeignPointer& name = feature->GetLongName();
                areas.push_back({{name.AGEN, name.FIDN, name.FIDS}, area});
            }
    std::sort(areas.begin(), areas.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    QString text;
    for (const auto& [name, area] : areas)
    {
        text += u"feature %1 %2 %3\n"_s.arg(std::get<0>(name)).arg(std::get<1>(name)).arg(std::get<2>(name));
        for (const s57::CVector_Area* face : area->GetAreas().GetAreas())
        {
            text += u"face"_s;
            for (vc::CFaceVertexIterator it(*face, true, geo::SCylRect::World()); it.Next();)
                text += u" %1,%2"_s.arg(it.GetPoint().lat).arg(it.GetPoint().lon);
            text += u'\n';
        }
    }
    return text;
}

TEST(RealCellAreas, FacesAsBefore)
{
    const QString path = zvtest::SharedDataFile(u"enc/US4MD81M/US4MD81M.000"_s);
    if (path.isEmpty())
        GTEST_SKIP() << "shared/data/enc/US4MD81M/US4MD81M.000 is not beside the source tree";
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    ASSERT_EQ(QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256).toHex(),
              "1650190af5bae500c85fd5392b4e866d8dbc1c058ac97a02b90b39feed27f62a")
        << "the digests were made from another file than " << path.toStdString();
    // The default tolerance thins the edges before the areas are cut; none keeps every vertex.
    const struct
    {
        double tolerance;
        const char* digest;
    } cases[] = {{0.00003, "7e06dfe9d88178db519a316a290e257fd321ba9622e9232f5ff500298cb208f3"},
                 {0, "32a61b03d40a71784a3d41774a66da527d343fa554a192acc4a4d4b51a0c2385"}};
    for (const auto& c : cases)
    {
        s57::CCell cell;
        s57::SLoadCellRequest request;
        request.path = path;
        request.tolerance = c.tolerance;
        s57::LoadCell(cell, request);
        const QString text = AreaText(cell);
        EXPECT_EQ(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256).toHex(), c.digest)
            << "tolerance " << c.tolerance << ", " << text.count(u'\n') << " lines";
    }
}
} // namespace
