#include "pvcui/widgets/LatLonCtrl.h"

#include "pmx/LocaleProvider.h"
#include "pvc/Angle.h"
#include "testing/TestData.h"
#include "testing/widgets/MessageRecorder.h"
#include "testing/widgets/ScriptedInteraction.h"
#include "testing/widgets/WidgetTest.h"
#include "winx/widgets/Clipboard.h"

#include <QAction>
#include <QCoreApplication>
#include <QLabel>
#include <QMenu>
#include <QTest>
#include <QTextCursor>

namespace
{
using pvcui::CLatLonCtrl;
using pvcui::CLatLonFormatterDB;
using LatLonPart = pvcui::CLatLonFormatter::PartType;
constexpr int Unset = mfcx::CMultiWordEdit::Unset;

pvc::CGeoPoint Point(double latitude, double longitude)
{
    pvc::CGeoPoint point;
    point.SetLatLon(latitude, longitude, pvc::CGeoPoint::Geodetic, pvc::CAngle::Degrees, false);
    return point;
}

// Whole minutes (0), hundredths of a minute (1, current) and hundredths of a second (2).
std::shared_ptr<CLatLonFormatterDB> MakeDatabase()
{
    auto database = std::make_shared<CLatLonFormatterDB>(std::vector<std::pair<int, CLatLonFormatterDB::FormatterPtr>>{
        {0, std::make_shared<pvcui::CLatLonFmtGeodeticDMM>(u'\'')},
        {1, std::make_shared<pvcui::CLatLonFmtGeodeticDMM_MM>(u'.', u'\'', false)},
        {2, std::make_shared<pvcui::CLatLonFmtGeodeticDMMSS_SS>(u'.', u'\'', u'"', false)}});
    database->SetCurrentIndex(1);
    return database;
}

TEST(GridLetterTokens, ReadAndWriteTheSquareLetters)
{
    const CLatLonCtrl::CTokGridLettersBNG one(202, 1, false);
    const CLatLonCtrl::CTokGridLettersBNG two(203, 2, false);
    const CLatLonCtrl::CTokGridLettersMGRS mgrs(204);
    const CLatLonCtrl::CTokLetter band(201, QStringLiteral("CDEFGHJKLMNPQRSTUVWX"), QStringLiteral("band?"));
    const struct
    {
        const mfcx::CMultiWordEdit::CToken* token;
        const char16_t* text;
        int value; // -1: refused
    } cases[] = {{&one, u"A", 20},  {&one, u"V", 0},   {&one, u"Z", 4},   {&one, u"E", 24},  {&one, u"I", -1},
                 {&one, u"AB", -1}, {&two, u"SV", 135}, {&two, u"TQ", 165}, {&two, u"tq", 165}, {&two, u"T", -1},
                 {&mgrs, u"AA", 0}, {&mgrs, u"ZV", 479}, {&mgrs, u"zv", 479}, {&mgrs, u"AW", -1},
                 {&mgrs, u"IA", -1}, {&mgrs, u"OA", -1}, {&mgrs, u"A", -1}, {&band, u"c", 0},  {&band, u"X", 19},
                 {&band, u"I", -1}, {&band, u"O", -1}, {&band, u"CD", -1}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(QString::fromUtf16(c.text).toStdString());
        int value = Unset;
        const QString error = c.token->Parse(QString::fromUtf16(c.text), value);
        if (c.value < 0)
            EXPECT_FALSE(error.isEmpty());
        else
        {
            EXPECT_TRUE(error.isEmpty());
            EXPECT_EQ(value, c.value);
        }
    }
    int value = 0;
    EXPECT_EQ(one.Parse(QStringLiteral("I"), value), QStringLiteral("Enter 1 grid letters A-Z excluding I."));
    EXPECT_EQ(band.Parse(QStringLiteral("I"), value), QStringLiteral("band?"));
    // Every value writes letters that read back as that value.
    for (const mfcx::CMultiWordEdit::CToken* token :
         std::initializer_list<const mfcx::CMultiWordEdit::CToken*>{&one, &two, &mgrs, &band})
        for (int v = token->GetMin(); v <= token->GetMax(); ++v)
        {
            int back = Unset;
            ASSERT_TRUE(token->Parse(token->Format(v), back).isEmpty()) << v;
            ASSERT_EQ(back, v);
        }
}

// The letters GeographicLib gives for grid points must read as the squares those points lie in: the
// national grid's from its false origin at SV, the military grid's columns by zone set and its rows
// shifted by five in even zones.
TEST(GridLetterTokens, AgreeWithGeographicLib)
{
    const CLatLonCtrl::CTokGridLettersBNG one(202, 1, false);
    const CLatLonCtrl::CTokGridLettersBNG two(203, 2, false);
    const CLatLonCtrl::CTokGridLettersMGRS mgrs(204);
    const CLatLonCtrl::CTokLetter band(201, QStringLiteral("CDEFGHJKLMNPQRSTUVWX"), QStringLiteral("band?"));
    const QStringList lines =
        QString::fromUtf8(zvtest::ReadSourceFile(QStringLiteral("libs/pvcui/widgets/testdata/grid-letters.tsv")))
            .split(u'\n', Qt::SkipEmptyParts);
    int bng = 0, military = 0;
    for (const QString& line : lines)
    {
        if (line.startsWith(u'#'))
            continue;
        SCOPED_TRACE(line.toStdString());
        const QStringList f = line.split(u'\t');
        int value = Unset;
        if (f[0] == u"BNG")
        {
            const int e = f[2].toInt() / 100000 + 10, n = f[3].toInt() / 100000 + 5;
            ASSERT_TRUE(two.Parse(f[1], value).isEmpty());
            EXPECT_EQ(value, e + n * 25);
            EXPECT_EQ(two.Format(e + n * 25), f[1]);
            ASSERT_TRUE(one.Parse(f[1].left(1), value).isEmpty());
            EXPECT_EQ(value, e / 5 + n / 5 * 5);
            ++bng;
        }
        else
        {
            const int zone = f[1].toInt();
            const long long northing = f[5].toLongLong();
            const int column = (zone - 1) % 3 * 8 + f[4].toInt() / 100000 - 1;
            const int row = int((northing / 100000 + (zone % 2 == 0 ? 5 : 0)) % 20);
            ASSERT_TRUE(mgrs.Parse(f[3], value).isEmpty());
            EXPECT_EQ(value, column * 20 + row);
            EXPECT_EQ(mgrs.Format(column * 20 + row), f[3]);
            ASSERT_TRUE(band.Parse(f[2], value).isEmpty());
            EXPECT_EQ(band.Format(value), f[2]);
            ++military;
        }
    }
    EXPECT_GE(bng, 10);
    EXPECT_GE(military, 10);
}

class LatLonCtrl : public zvtest::WidgetTest
{
protected:
    void Place(bool showsDatum = false)
    {
        control = std::make_unique<CLatLonCtrl>(false, showsDatum);
        dialog.resize(400, 80);
        ASSERT_TRUE(control->Create(&label, database, &dialog, QRect(10, 10, 360, 24), 1000));
        dialog.show();
        QCoreApplication::processEvents();
    }

    pmx::CScopedLocaleProvider locale{pmx::CFixedLocaleProvider::EnglishUS()};
    zvtest::CScriptedInteraction interaction;
    zvtest::CMessageRecorder dialog;
    QLabel label;
    std::shared_ptr<CLatLonFormatterDB> database = MakeDatabase();
    std::unique_ptr<CLatLonCtrl> control;
};

TEST_F(LatLonCtrl, SetValueShowsThePointAndReadsItBackUntilEdited)
{
    Place();
    const pvc::CGeoPoint point = Point(-33.8675, 151.2070);
    control->SetValue(point);
    EXPECT_EQ(control->toPlainText(), QStringLiteral("33\u00B0 52.05' S 151\u00B0 12.42' E"));
    EXPECT_TRUE(control->IsValueValid());
    EXPECT_TRUE(control->GetValue() == point);
    EXPECT_EQ(label.text(), QStringLiteral("World Geodetic System 1984 (WGS84)"));

    control->SetPart(LatLonPart::LatMinutes, 30);
    const pvc::CGeoPoint edited = control->GetValue();
    EXPECT_NEAR(edited.GetLatitude(pvc::CGeoPoint::Geodetic, pvc::CAngle::Degrees), -(33 + 30.05 / 60), 1e-9);

    control->SetValue(pvc::CGeoPoint());
    EXPECT_EQ(control->GetPart(LatLonPart::LatDegrees), Unset);
    EXPECT_FALSE(control->IsValueValid());
    EXPECT_FALSE(control->GetValue().IsValid());
}

TEST_F(LatLonCtrl, SpinStepsAcrossTheEquatorAndTheAntimeridian)
{
    Place();
    control->setFocus(Qt::TabFocusReason);
    QCoreApplication::processEvents();
    const struct
    {
        int part, hemispherePart;
        int degrees, hemisphere, delta;
        int expectDegrees, expectHemisphere, beeps;
    } cases[] = {
        {LatLonPart::LatDegrees, LatLonPart::LatHemisphere, 0, 0, -1, 0, 1, 0},    // 0° N → 0° S
        {LatLonPart::LatDegrees, LatLonPart::LatHemisphere, 0, 1, -1, 1, 1, 0},    // 0° S → 1° S
        {LatLonPart::LatDegrees, LatLonPart::LatHemisphere, 5, 1, 1, 4, 1, 0},     // up is north
        {LatLonPart::LatDegrees, LatLonPart::LatHemisphere, 90, 0, 1, 90, 0, 1},   // the pole beeps
        {LatLonPart::LonDegrees, LatLonPart::LonHemisphere, 180, 0, 1, 179, 1, 0}, // 180° E → 179° W
        {LatLonPart::LonDegrees, LatLonPart::LonHemisphere, 0, 0, -1, 0, 1, 0},    // 0° E → 0° W
        {LatLonPart::LonDegrees, LatLonPart::LonHemisphere, 179, 0, 1, 180, 0, 0},
        {LatLonPart::LatMinutes, LatLonPart::LatHemisphere, 59, 0, 1, 0, 0, 0},  // wraps, degrees kept
        {LatLonPart::LatMinutes, LatLonPart::LatHemisphere, 30, 1, 1, 29, 1, 0}, // south: towards the equator
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "part " << c.part << " from " << c.degrees << " by " << c.delta);
        control->SetValue(Point(10.5, 20.5));
        control->SetPart(c.hemispherePart, c.hemisphere);
        control->SetPart(c.part, c.degrees);
        const int latitudeDegrees = control->GetPart(LatLonPart::LatDegrees);
        const int beeps = interaction.beeps;
        control->SelectPart(control->FindPartToken(c.part), false, false, false);
        QTest::keyClick(control.get(), c.delta > 0 ? Qt::Key_Up : Qt::Key_Down);
        EXPECT_EQ(control->GetPart(c.part), c.expectDegrees);
        EXPECT_EQ(control->GetPart(c.hemispherePart), c.expectHemisphere);
        EXPECT_EQ(interaction.beeps - beeps, c.beeps);
        if (c.part == LatLonPart::LatMinutes)
        {
            EXPECT_EQ(control->GetPart(LatLonPart::LatDegrees), latitudeDegrees);
        }
    }
}

TEST_F(LatLonCtrl, NinetyDegreesHoldsTheSmallerPartsAtZero)
{
    Place();
    control->setFocus(Qt::TabFocusReason);
    QCoreApplication::processEvents();
    QTest::keyClicks(control.get(), QStringLiteral("90"));
    EXPECT_EQ(control->GetPart(LatLonPart::LatMinutes), 0);
    EXPECT_EQ(control->GetPart(LatLonPart::LatHundredthsOfMinute), 0);
    EXPECT_EQ(control->GetPart(LatLonPart::LatHemisphere), 0);
    control->SetPart(LatLonPart::LatMinutes, 30);
    EXPECT_EQ(control->GetPart(LatLonPart::LatMinutes), 0);
    control->SetPart(LatLonPart::LonDegrees, 180);
    control->SetPart(LatLonPart::LonHundredthsOfMinute, 25);
    EXPECT_EQ(control->GetPart(LatLonPart::LonHundredthsOfMinute), 0);
}

TEST_F(LatLonCtrl, PositionsTypedAsPeopleTypeThemFillTheWords)
{
    const struct
    {
        const char16_t* keys;
        int degrees, minutes, hundredths, hemisphere, beeps;
        const char16_t* hemisphereText = u"N";
    } cases[] = {
        {u"51 30 S", 51, 30, 0, 1, 0, u"S"},
        {u"5130S", 51, 30, 0, 1, 0, u"S"},
        // The minute mark comes after the hundredths: typed after the minutes it goes nowhere.
        {u"51\u00B030'S", 51, 30, 0, 1, 1, u"S"},
        {u"5130.5S", 51, 30, 50, 1, 0, u"S"},
        // No decimal degrees in this format: the point and the digit after it are refused.
        {u"51.5S", 51, 0, 0, 1, 2, u"S"},
        {u"91", 9, 0, 0, 0, 1},
        // A latitude's hemisphere is north or south only.
        {u"0E", 0, 0, 0, 0, 1},
        {u"12 30 W", 12, 30, 0, 0, 1},
    };
    Place();
    for (const auto& c : cases)
    {
        SCOPED_TRACE(QString::fromUtf16(c.keys).toStdString());
        control->SetValue(pvc::CGeoPoint());
        control->setFocus(Qt::TabFocusReason);
        QCoreApplication::processEvents();
        control->SelectPart(control->FindPartToken(LatLonPart::LatDegrees), false, false, false);
        const int beeps = interaction.beeps;
        QTest::keyClicks(control.get(), QString::fromUtf16(c.keys));
        EXPECT_EQ(control->GetPart(LatLonPart::LatDegrees), c.degrees)
            << control->toPlainText().toStdString();
        EXPECT_EQ(control->GetPart(LatLonPart::LatMinutes), c.minutes);
        EXPECT_EQ(control->GetPart(LatLonPart::LatHundredthsOfMinute), c.hundredths);
        EXPECT_EQ(control->GetPart(LatLonPart::LatHemisphere), c.hemisphere);
        EXPECT_EQ(control->GetToken(control->FindPartToken(LatLonPart::LatHemisphere)).m_text,
                  QString::fromUtf16(c.hemisphereText));
        EXPECT_EQ(interaction.beeps - beeps, c.beeps);
    }
    // Then the longitude, after a space.
    control->SetValue(pvc::CGeoPoint());
    control->SelectPart(control->FindPartToken(LatLonPart::LatDegrees), false, false, false);
    QTest::keyClicks(control.get(), QStringLiteral("5130S 115W"));
    const pvc::CGeoPoint point = control->GetValue();
    ASSERT_TRUE(point.IsValid()) << control->toPlainText().toStdString();
    EXPECT_NEAR(point.GetLatitude(pvc::CGeoPoint::Geodetic, pvc::CAngle::Degrees), -51.5, 1e-9);
    EXPECT_NEAR(point.GetLongitude(pvc::CAngle::Degrees), -115, 1e-9);
}

TEST_F(LatLonCtrl, PastedPositionFillsTheWordsOtherTextGoesIntoAWord)
{
    Place();
    control->setFocus(Qt::TabFocusReason);
    QCoreApplication::processEvents();
    for (const char16_t* text : {u"(50\u00B030'N 1\u00B015'W)", u"[50 30 N, 1 15 W]", u"50\u00B030.00'N 1\u00B015.00'W",
                                u"\u00AB50\u00B030\u2032N 1\u00B015\u2032W\u00BB", u"<50\u00B030\u203200\u2033N, 1\u00B015\u203200\u2033W>"})
    {
        SCOPED_TRACE(QString::fromUtf16(text).toStdString());
        control->SetValue(pvc::CGeoPoint());
        {
            winx::CClipboard clipboard(false);
            ASSERT_TRUE(clipboard.SetText(QString::fromUtf16(text)));
        }
        QTest::keyClick(control.get(), Qt::Key_V, Qt::ControlModifier);
        const pvc::CGeoPoint point = control->GetValue();
        ASSERT_TRUE(point.IsValid());
        EXPECT_NEAR(point.GetLatitude(pvc::CGeoPoint::Geodetic, pvc::CAngle::Degrees), 50.5, 1e-9);
        EXPECT_NEAR(point.GetLongitude(pvc::CAngle::Degrees), -1.25, 1e-9);
    }
    control->SetValue(pvc::CGeoPoint());
    control->SelectPart(control->FindPartToken(LatLonPart::LatDegrees), false, false, false);
    {
        winx::CClipboard clipboard(false);
        ASSERT_TRUE(clipboard.SetText(QStringLiteral("12")));
    }
    QTest::keyClick(control.get(), Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(control->GetPart(LatLonPart::LatDegrees), 12);
}

// Pasted over the latitude degrees of 45° 30.00' N 10° 15.00' E, or into an empty control.
TEST_F(LatLonCtrl, HostilePastesAreRefusedOrGoWhereTheyFit)
{
    Place();
    control->setFocus(Qt::TabFocusReason);
    QCoreApplication::processEvents();
    const struct
    {
        const char16_t* text;
        bool empty;
        int beeps;
        int degrees = Unset; // Unset: the text stays as it was
        const char16_t* hemisphereText = u"N";
    } cases[] = {
        {u"95", false, 1},
        {u"95 00.0 N 001 00.0 E", false, 1},
        {u"(90\u00B030.00'S 1\u00B000.00'E)", false, 1},
        {u"-91 10", false, 1},
        {u"12", false, 0, 12},
        // An E or W finds no place in the latitude and goes on to the longitude's hemisphere.
        {u"0 E", true, 0, 0, u"ns"},
        {u"00 00.0 E", true, 0, 0, u"ns"},
        {u"5 W", false, 1, 5},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(QString::fromUtf16(c.text).toStdString());
        control->SetValue(c.empty ? pvc::CGeoPoint() : Point(45.5, 10.25));
        const QString before = control->toPlainText();
        int first = 0, end = 0;
        control->GetTokenExtent(control->FindPartToken(LatLonPart::LatDegrees), first, end);
        QTextCursor degrees = control->textCursor();
        degrees.setPosition(first);
        degrees.setPosition(end, QTextCursor::KeepAnchor);
        control->setTextCursor(degrees);
        {
            winx::CClipboard clipboard(false);
            ASSERT_TRUE(clipboard.SetText(QString::fromUtf16(c.text)));
        }
        const int beeps = interaction.beeps;
        QTest::keyClick(control.get(), Qt::Key_V, Qt::ControlModifier);
        EXPECT_EQ(interaction.beeps - beeps, c.beeps);
        if (c.degrees == Unset)
        {
            EXPECT_EQ(control->toPlainText(), before);
            EXPECT_TRUE(control->IsValueValid());
            continue;
        }
        EXPECT_EQ(control->GetPart(LatLonPart::LatDegrees), c.degrees) << control->toPlainText().toStdString();
        EXPECT_EQ(control->GetToken(control->FindPartToken(LatLonPart::LatHemisphere)).m_text,
                  QString::fromUtf16(c.hemisphereText))
            << control->toPlainText().toStdString();
    }
}

TEST_F(LatLonCtrl, DatumWordShowsTheOneDatumAndStepsNowhere)
{
    Place(true);
    control->SetValue(Point(51.5, -0.1));
    EXPECT_TRUE(control->toPlainText().endsWith(QStringLiteral(" (WGS84)"))) << control->toPlainText().toStdString();
    CLatLonCtrl::CTokDatum* datum = control->GetDatumToken();
    ASSERT_NE(datum, nullptr);
    const auto choices = datum->GetAvailableChoices();
    ASSERT_EQ(choices.size(), 1u);
    EXPECT_EQ(choices[0].first, QStringLiteral("World Geodetic System 1984 (WGS84)"));
    EXPECT_EQ(datum->Step(datum->m_value, 1), datum->m_value);
    winx::SendMessage(control.get(), CLatLonCtrl::kDatumMessage, 0);
    EXPECT_EQ(control->GetDatumCode(), QStringLiteral("WGE"));
}

TEST_F(LatLonCtrl, ConvertToShowsThePointInTheChosenFormatAndKeepsIt)
{
    Place();
    QMenu empty;
    control->AppendConversionMenu(&empty);
    ASSERT_EQ(empty.actions().size(), 3) << "an empty control lists every format";
    EXPECT_FALSE(empty.actions()[1]->isEnabled()) << "the format in use is greyed";

    control->SetPart(LatLonPart::LatDegrees, 12); // half filled: no position, no conversions
    QMenu half;
    control->AppendConversionMenu(&half);
    EXPECT_TRUE(half.isEmpty());

    control->SetValue(Point(50.5, -1.25));
    QMenu full;
    control->AppendConversionMenu(&full);
    ASSERT_EQ(full.actions().size(), 3);
    full.actions()[0]->trigger();
    EXPECT_TRUE(control->IsFormatChosen());
    EXPECT_EQ(control->toPlainText(), QStringLiteral("50\u00B0 30' N 1\u00B0 15' W"));
    control->SetValue(Point(10.25, 20.75));
    EXPECT_EQ(control->toPlainText(), QStringLiteral("10\u00B0 15' N 20\u00B0 45' E"));
}
} // namespace
