#include "pvcui/widgets/DistanceCtrl.h"
#include "pvcui/widgets/DistanceEntryTesting.h"

#include "mfcx/widgets/WindowFacts.h"
#include "pmx/LocaleProvider.h"
#include "testing/widgets/MessageRecorder.h"
#include "testing/widgets/ScriptedInteraction.h"
#include "testing/widgets/WidgetTest.h"
#include "winx/widgets/Clipboard.h"

#include <QAction>
#include <QCoreApplication>
#include <QMenu>
#include <QTest>
#include <QTextCursor>

#include <cmath>

namespace
{
using pvc::CDistance;
using pvcui::CDistanceCtrl;
using pvcui::CDistanceFormatterDB;
using Part = pvcui::CDistanceFormatter::PartType;

// Nautical miles, metres and feet; 3 m resolution gives 3 decimals in nautical miles, none in metres.
std::shared_ptr<CDistanceFormatterDB> MakeDatabase(bool isSigned, int selected)
{
    std::vector<CDistanceFormatterDB::FormatterPtr> formatters;
    for (const int unit : {CDistance::NauticalMiles, CDistance::Metres, CDistance::Feet})
        if (isSigned)
            formatters.push_back(std::make_shared<pvcui::CDistanceFmtSigned>(2, 6, unit, u'.', 4));
        else
            formatters.push_back(std::make_shared<pvcui::CDistanceFmtUnsigned>(2, 6, unit, u'.', 4));
    auto database = std::make_shared<CDistanceFormatterDB>(formatters);
    database->unit = selected;
    return database;
}

class DistanceCtrl : public zvtest::WidgetTest
{
protected:
    void Place(std::shared_ptr<CDistanceFormatterDB> database)
    {
        dialog.resize(300, 80);
        ASSERT_TRUE(control.Create(std::move(database), false, &dialog, QRect(10, 10, 200, 24), 1000));
        dialog.show();
        QCoreApplication::processEvents();
    }
    int UnitPosition(int unit) const
    {
        return unit == CDistance::NauticalMiles ? 0 : unit == CDistance::Metres ? 1 : 2;
    }

    pmx::CScopedLocaleProvider locale{pmx::CFixedLocaleProvider::EnglishUS()};
    zvtest::CScriptedInteraction interaction;
    zvtest::CMessageRecorder dialog;
    CDistanceCtrl control;
};

TEST_F(DistanceCtrl, NegativeValueShowsSignAndReadsBackExactly)
{
    Place(MakeDatabase(true, CDistance::NauticalMiles));
    const CDistance value(-1234.5678, CDistance::Metres);
    control.SetValue(value);
    EXPECT_EQ(control.toPlainText(), QStringLiteral("-0.667 nM"));
    EXPECT_TRUE(control.IsValueValid());
    EXPECT_EQ(control.GetValue(), value);
    // Once a word changes the value comes from the words.
    control.SetPart(Part::NegativePart, 0);
    EXPECT_NEAR(control.GetValue().GetValue(CDistance::NauticalMiles), 0.667, 1e-12);
}

// Signs that are words ("below") with the control's long names.
class CWordSignFmt : public pvcui::CDistanceFmtSigned
{
public:
    using CDistanceFmtSigned::CDistanceFmtSigned;
    QString& SignText(QString& out, bool positive, bool words) const override
    {
        if (!words)
            return CDistanceFmtSigned::SignText(out, positive, words);
        out = positive ? QStringLiteral("above") : QStringLiteral("below");
        return out;
    }
};

// A sign of one character stands against the number, as the formatted text has it; a word keeps its space.
TEST_F(DistanceCtrl, ASignCharacterStandsAgainstTheNumber)
{
    Place(MakeDatabase(true, CDistance::NauticalMiles));
    control.SetValue(CDistance(-1.5, CDistance::NauticalMiles));
    EXPECT_EQ(control.toPlainText(), QStringLiteral("-1.5 nM"));
    EXPECT_EQ(control.toPlainText(),
              pvcui::FormatDistance(CDistance(-1.5, CDistance::NauticalMiles), *control.GetFormatter()));
    control.SetValue(CDistance(2.25, CDistance::NauticalMiles));
    EXPECT_EQ(control.toPlainText(), QStringLiteral("+2.25 nM"));

    // Typed as people write it.
    control.SetValue(CDistance::Invalid());
    control.setFocus(Qt::TabFocusReason);
    QCoreApplication::processEvents();
    QTest::keyClicks(&control, QStringLiteral("-1.5"));
    EXPECT_EQ(control.toPlainText(), QStringLiteral("-1.5 nM"));
    EXPECT_TRUE(control.IsValueValid());
    EXPECT_DOUBLE_EQ(control.GetValue().GetValue(CDistance::NauticalMiles), -1.5);

    auto words = std::make_shared<CDistanceFormatterDB>(std::vector<CDistanceFormatterDB::FormatterPtr>{
        std::make_shared<CWordSignFmt>(2, 6, CDistance::NauticalMiles, u'.', 4)});
    words->unit = CDistance::NauticalMiles;
    CDistanceCtrl longNames;
    ASSERT_TRUE(longNames.Create(words, true, &dialog, QRect(10, 40, 260, 24), 1001));
    longNames.SetValue(CDistance(-1.5, CDistance::NauticalMiles));
    EXPECT_TRUE(longNames.toPlainText().startsWith(QStringLiteral("below 1.5 ")))
        << longNames.toPlainText().toStdString();
}

TEST_F(DistanceCtrl, TypingANumberFillsTheUnitInForce)
{
    Place(MakeDatabase(false, CDistance::Metres));
    control.setFocus(Qt::TabFocusReason);
    QCoreApplication::processEvents();
    QTest::keyClicks(&control, QStringLiteral("250"));
    EXPECT_EQ(control.GetPart(Part::UnitPart), UnitPosition(CDistance::Metres));
    EXPECT_TRUE(control.IsValueValid());
    EXPECT_DOUBLE_EQ(control.GetValue().GetValue(CDistance::Metres), 250.0);
}

TEST_F(DistanceCtrl, UnitWordKeepsTheDigitsConvertToConverts)
{
    Place(MakeDatabase(false, CDistance::NauticalMiles));
    control.SetValue(CDistance(1.5, CDistance::NauticalMiles));
    EXPECT_EQ(control.toPlainText(), QStringLiteral("1.5 nM"));

    // Chosen from the unit list: the digits stay, re-rounded to whole metres.
    winx::SendMessage(&control, CDistanceCtrl::kUnitListMessage, UnitPosition(CDistance::Metres));
    EXPECT_EQ(control.toPlainText(), QStringLiteral("2 m"));
    EXPECT_DOUBLE_EQ(control.GetValue().GetValue(CDistance::Metres), 2.0);

    control.SetValue(CDistance(1.5, CDistance::NauticalMiles));
    control.OnConvertUnit(mfcx::CMultiWordEdit::kFirstConversionId + UnitPosition(CDistance::Metres));
    EXPECT_EQ(control.toPlainText(), QStringLiteral("2,778 m"));
    EXPECT_DOUBLE_EQ(control.GetValue().GetValue(CDistance::Metres), 2778.0);
    // The converted unit survives a refresh while the registry stays as it was.
    control.RefreshFormat();
    EXPECT_EQ(control.toPlainText(), QStringLiteral("2,778 m"));
}

TEST_F(DistanceCtrl, ConvertToListsEveryUnitAndGreysTheOneInForce)
{
    Place(MakeDatabase(false, CDistance::Metres));
    QMenu convertTo;
    control.AppendConversionMenu(&convertTo);
    EXPECT_TRUE(convertTo.isEmpty()) << "an invalid value offers no conversion";

    control.SetValue(CDistance(100, CDistance::Metres));
    control.AppendConversionMenu(&convertTo);
    const QList<QAction*> items = convertTo.actions();
    ASSERT_EQ(items.size(), 3);
    for (int i = 0; i < 3; ++i)
    {
        const int unit = i == 0 ? CDistance::NauticalMiles : i == 1 ? CDistance::Metres : CDistance::Feet;
        EXPECT_EQ(items[i]->text(), CDistance::GetUnitName(unit) + QStringLiteral("  (") +
                                        CDistance::GetUnitAbbreviation(unit) + u')');
        EXPECT_EQ(items[i]->isEnabled(), unit != CDistance::Metres);
    }
    items[0]->trigger();
    EXPECT_EQ(control.toPlainText(), QStringLiteral("0.054 nM"));
}

TEST_F(DistanceCtrl, NaNEmptiesTheWordsAndReadsBackNaN)
{
    Place(MakeDatabase(true, CDistance::Metres));
    control.SetValue(CDistance(12, CDistance::Metres));
    control.SetValue(CDistance::Invalid());
    for (const int part : {int(Part::NegativePart), int(Part::MagnitudePart), int(Part::UnitPart)})
        EXPECT_EQ(control.GetPart(part), mfcx::CMultiWordEdit::Unset);
    EXPECT_FALSE(control.IsValueValid());
    EXPECT_FALSE(control.GetValue().IsValid());
}

TEST_F(DistanceCtrl, DataExchangeFailsOnInvalidWordsAndSkipsReadOnly)
{
    dialog.resize(300, 80);
    ASSERT_TRUE(control.CreateEditWindow(&dialog, QRect(10, 10, 200, 24), 1000));
    mfcx::CDataExchange bind(&dialog, false);
    pvcui::DDX_DistanceControl(bind, 1000, control, MakeDatabase(false, CDistance::Metres), 0x8100, 0x8101);
    ASSERT_TRUE(control.IsAttached());

    CDistance value(42, CDistance::Metres);
    mfcx::CDataExchange load(&dialog, false);
    pvcui::DDX_Distance(load, 1000, control, value);
    EXPECT_EQ(control.toPlainText(), QStringLiteral("42 m"));

    control.SetPart(Part::MagnitudePart, mfcx::CMultiWordEdit::Unset);
    mfcx::CDataExchange save(&dialog, true);
    EXPECT_THROW(pvcui::DDX_Distance(save, 1000, control, value), mfcx::CDataExchangeFailure);
    EXPECT_EQ(interaction.boxes.size(), 1u);
    EXPECT_EQ(value, CDistance(42, CDistance::Metres));

    control.SetReadOnly(true);
    EXPECT_NO_THROW(pvcui::DDX_Distance(save, 1000, control, value));
    EXPECT_EQ(value, CDistance(42, CDistance::Metres));
}

// Words without a sign take no negative value: typed or pasted, the minus is refused with the number's
// message and the number keeps its digits; a negative value set from outside leaves them empty rather
// than positive.
TEST_F(DistanceCtrl, NoSignWordRefusesANegativeValue)
{
    Place(MakeDatabase(false, CDistance::Metres));
    const struct
    {
        const char16_t* typed;
        const char16_t* pasted;
    } cases[] = {{u"-", nullptr}, {nullptr, u"-5"}, {nullptr, u"-"}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(QString::fromUtf16(c.typed ? c.typed : c.pasted).toStdString());
        control.SetValue(CDistance(3, CDistance::Metres));
        control.setFocus(Qt::TabFocusReason);
        QCoreApplication::processEvents();
        QTextCursor number = control.textCursor();
        number.setPosition(0);
        number.setPosition(1, QTextCursor::KeepAnchor);
        control.setTextCursor(number);
        const qsizetype boxes = interaction.boxes.size();
        if (c.typed)
            QTest::keyClicks(&control, QString::fromUtf16(c.typed));
        else
        {
            {
                winx::CClipboard clipboard(false);
                ASSERT_TRUE(clipboard.SetText(QString::fromUtf16(c.pasted)));
            }
            QTest::keyClick(&control, Qt::Key_V, Qt::ControlModifier);
        }
        EXPECT_EQ(control.toPlainText(), QStringLiteral("3 m"));
        ASSERT_EQ(interaction.boxes.size(), boxes + 1);
        EXPECT_EQ(interaction.boxes.back().text, QStringLiteral("Enter a value between 0 and 1,000,000,000"));
        EXPECT_DOUBLE_EQ(control.GetValue().GetValue(CDistance::Metres), 3.0);
    }

    control.SetValue(CDistance(-5, CDistance::Metres));
    EXPECT_FALSE(control.IsValueValid()) << control.toPlainText().toStdString();
    EXPECT_EQ(control.GetPart(Part::MagnitudePart), mfcx::CMultiWordEdit::Unset);
    EXPECT_FALSE(control.GetValue().IsValid());
    // A negative value that shows as 0 is 0.
    control.SetValue(CDistance(-0.001, CDistance::Metres));
    EXPECT_EQ(control.GetPart(Part::MagnitudePart), 0);
}

TEST_F(DistanceCtrl, RegistryUnitChangeRebuildsOnce)
{
    auto database = MakeDatabase(false, CDistance::Metres);
    Place(database);
    database->unit = CDistance::Feet;
    CDistance value(3.048, CDistance::Metres);
    mfcx::CDataExchange load(&dialog, false);
    pvcui::DDX_Distance(load, 1000, control, value);
    EXPECT_EQ(control.toPlainText(), QStringLiteral("10 ft"));
    // A rebuild would empty the words; a second load without a registry change must not.
    control.SetPart(Part::MagnitudePart, 20);
    control.RefreshFormat();
    EXPECT_EQ(control.toPlainText(), QStringLiteral("20 ft"));
}
} // namespace

namespace
{
// Typed or pasted, nothing leaves a word the control cannot read: a paste it cannot take whole changes
// nothing and says why, and the control takes a good value afterwards.
// A unit word typed short and then typed over whole goes whole: checking the word on the way does not
// lengthen it ("n" to "nM") under the range being replaced.
TEST_F(DistanceCtrl, TypingOverAShortUnitWordReplacesItWhole)
{
    Place(MakeDatabase(false, CDistance::Metres));
    zvtest::EnterOverAll(control, QStringLiteral("25n"), false);
    EXPECT_EQ(control.toPlainText(), QStringLiteral("25 n"));
    zvtest::EnterOverAll(control, QStringLiteral("2"), false);
    EXPECT_EQ(control.toPlainText(), QStringLiteral("2 m"));
}

TEST_F(DistanceCtrl, HostileEntriesAreRefusedWithAMessageAndNeverLockTheControl)
{
    Place(MakeDatabase(false, CDistance::Metres));
    control.SetNotifyMessages(0x8100, 0x8101, &dialog);
    zvtest::ExpectHostileEntriesRefused(control, interaction, QStringLiteral("25"), QStringLiteral("25 m"));

    // A paste it refuses tells the owner of no change.
    zvtest::EnterOverAll(control, QStringLiteral("7"), false);
    dialog.Take();
    zvtest::EnterOverAll(control, QStringLiteral("1e308"), true);
    EXPECT_TRUE(dialog.Take().empty());
    // A paste it takes, with a unit: one change.
    zvtest::EnterOverAll(control, QStringLiteral("12 ft"), true);
    EXPECT_EQ(control.toPlainText(), QStringLiteral("12 ft"));
    EXPECT_NEAR(control.GetValue().GetValue(CDistance::Feet), 12, 1e-9);
    EXPECT_EQ(dialog.Take(), (zvtest::Messages{{0x8100, 1}}));

    // A value set from outside with more digits than shown is still read exactly after a refused paste.
    const CDistance exact(2.71828, CDistance::Metres);
    control.SetValue(exact);
    zvtest::EnterOverAll(control, QStringLiteral("-5"), true);
    EXPECT_EQ(control.GetValue(), exact);
}
} // namespace
