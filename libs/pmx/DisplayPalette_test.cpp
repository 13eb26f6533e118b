/*
 * Drives the palette code at two levels. The first tests call the free functions with records held
 * in memory, covering the built-in table, each stored layout and damaged input. The fixture tests
 * run a real subject against a temporary registry and follow a setting from the profile to the
 * observers and back. The colour arrays and the palette index belong to the whole process, so a
 * test has to select its palette, and read a record of its own, before it checks colours.
 */
#include "pmx/DisplayPalette.h"

#include "pmx/ProfileKeys.h"
#include "pmx/ProfileString.h"
#include "registry/Registry.h"
#include "testing/TemporaryRegistry.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <functional>
#include <tuple>
#include <vector>

using namespace Qt::StringLiterals;

namespace
{
// Added to expected colours that came from a record, and expected alone where the palette has no
// such index.
constexpr COLORREF kMark = 0x02000000;

// Written before any record was read: keep this suite first in the file.
TEST(DisplayPaletteColours, BuiltInTableBeforeAnyRecordIsRead)
{
    EXPECT_EQ(GetDisplayPaletteColour(-1, false), kMark);
    // Compared without the mark: before a record has been read the table value is returned bare.
    // The same lookup after a read would carry kMark.
    EXPECT_EQ(GetDisplayPaletteColour(5, true), RGB(0xFF, 0x00, 0xFF));
    EXPECT_EQ(GetDisplayPaletteColour(32, false), kMark);

    // Index 30 has different values in palettes 1 and 4, so the two checks below tell the current
    // palette from the standard one.
    SetCurrentPaletteIndex(4);
    EXPECT_EQ(GetDisplayPaletteColour(30, false), RGB(0x28, 0x0A, 0x05));
    EXPECT_EQ(GetDisplayPaletteColour(30, true), RGB(0x50, 0x1E, 0x17));
    // 9 is out of range and selects palette 1, hence the same colour as the standard lookup above;
    // -1 does the same below.
    SetCurrentPaletteIndex(9);
    EXPECT_EQ(GetDisplayPaletteColour(30, false), RGB(0x50, 0x1E, 0x17));
    SetCurrentPaletteIndex(-1);
    EXPECT_EQ(GetDisplayPaletteColour(0, false), RGB(0, 0, 0));
    SetCurrentPaletteIndex(0);
    EXPECT_EQ(GetDisplayPaletteColour(30, false), RGB(0x64, 0x27, 0x1C));
}

// A record in memory holding the given text.
class CRecord : public pmx::CProfileString
{
public:
    explicit CRecord(QString text = {}) : m_stored(std::move(text)) {}
    QString m_stored;

protected:
    // Runs when the record is flushed, so a test that writes has to call Flush before it looks at
    // m_stored.
    void Store(const QString& text) override { m_stored = text; }
    QString Load() override { return m_stored; }
};

// A distinct colour per palette and index: red the index, green the palette, blue a marker of the layout.
QString Triple(int palette, int index, int blue)
{
    // Palette 4, index 17 and blue 3 give "17,40,3". A reader that lost its place by a single
    // number would produce colours that match no expectation.
    return u"%1,%2,%3"_s.arg(index).arg(palette * 10).arg(blue);
}
COLORREF Expected(int palette, int index, int blue)
{
    // The counterpart of Triple: the same three parts as the colour a read should yield, with the
    // mark that reading adds.
    return RGB(static_cast<BYTE>(index), static_cast<BYTE>(palette * 10), static_cast<BYTE>(blue)) + kMark;
}

// Colour index outside, palette inside, as the reader expects. With five triples per colour the
// text has 1 + 32 * 5 * 3 = 481 numbers. The blue part is the version less 1000, so colours left
// over from another layout show up as wrong.
QString RecordOfVersion(int version, int triplesPerColour)
{
    QStringList tokens{QString::number(version)};
    for (int index = 0; index < 32; ++index)
        for (int palette = 0; palette < triplesPerColour; ++palette)
            tokens << Triple(palette, index, version - 1000);
    return tokens.join(u',');
}

TEST(DisplayPaletteColours, EveryStoredLayoutIsReadAndTheOlderOnesAskToBeRewritten)
{
    // version, triples per colour, rewrite wanted
    const std::tuple<int, int, bool> layouts[] = {{1001, 5, true}, {1002, 7, true}, {1003, 6, true},
                                                  {1004, 6, true}, {1005, 6, true}, {1006, 6, false}};
    // The index left by an earlier test is still in force here, so it is set explicitly.
    SetCurrentPaletteIndex(1);
    for (const auto& [version, triples, rewrite] : layouts)
    {
        SCOPED_TRACE(version);
        CRecord record(RecordOfVersion(version, triples));
        EXPECT_EQ(LoadDisplayPaletteColours(record, false), rewrite);
        const int blue = version - 1000;
        // The first, a middle and the last index: a wrong number of triples per colour may still
        // get index 0 right but goes astray further on.
        for (int index : {0, 17, 31})
        {
            SetCurrentPaletteIndex(0);
            EXPECT_EQ(GetDisplayPaletteColour(index, false), Expected(0, index, blue));
            SetCurrentPaletteIndex(4);
            EXPECT_EQ(GetDisplayPaletteColour(index, false), Expected(4, index, blue));
            SetCurrentPaletteIndex(5);
            // The oldest layout knew five palettes: the sixth copies the fifth.
            EXPECT_EQ(GetDisplayPaletteColour(index, false), Expected(version == 1001 ? 4 : 5, index, blue));
        }
        // 32 is one past the last colour, so the arrays filled by the read must refuse it as the
        // built-in table does.
        EXPECT_EQ(GetDisplayPaletteColour(32, false), kMark);

        // Rewritten in the current layout, the colours read back unchanged.
        CRecord rewritten;
        // Writing returns false whatever layout was read before; only a read can ask for a
        // rewrite.
        EXPECT_FALSE(LoadDisplayPaletteColours(rewritten, true));
        rewritten.Flush();
        // Counts numbers by their commas: the version and 576 colour parts, 577 together,
        // whichever layout the colours came from.
        EXPECT_EQ(rewritten.m_stored.count(u',') + 1, 1 + 32 * 6 * 3);
        EXPECT_TRUE(rewritten.m_stored.startsWith(u"1006,0,0,"_s))
            << rewritten.m_stored.left(40).toStdString();
        EXPECT_FALSE(LoadDisplayPaletteColours(rewritten, false));
        // The sixth palette is the one 1001 did not store, so this shows that its copy was written
        // out and read back too.
        SetCurrentPaletteIndex(5);
        EXPECT_EQ(GetDisplayPaletteColour(31, false), Expected(version == 1001 ? 4 : 5, 31, blue));
    }
    SetCurrentPaletteIndex(1);
}

TEST(DisplayPaletteColours, MissingUnknownShortAndBadRecords)
{
    SetCurrentPaletteIndex(3);
    // 999 and 1007 lie just outside the accepted versions 1001 to 1006, and "abc" is not a number,
    // so it reads as -1.
    for (const QString& text : {u""_s, u"999"_s, u"1007,1,2,3"_s, u"abc"_s})
    {
        SCOPED_TRACE(text.toStdString());
        CRecord record(text);
        EXPECT_TRUE(LoadDisplayPaletteColours(record, false));
        // Palette 3 is used because its black is stored as grey 0x99, which cannot be mistaken for
        // an array left at zero. When the whole record is rejected the built-in colours do carry
        // the mark.
        EXPECT_EQ(GetDisplayPaletteColour(0, false), RGB(0x99, 0x99, 0x99) + kMark);
        EXPECT_EQ(GetDisplayPaletteColour(31, false), RGB(0x36, 0x44, 0x53) + kMark);
    }

    // Components clipped at 255; a triple with a missing or unreadable part takes the built-in colour,
    // and so does everything past the end of a short record.
    SetCurrentPaletteIndex(0);
    // The triples belong to index 0 of palettes 0 to 3 in turn: one clipped, one with a negative
    // part, one with an unreadable part and one cut short after two numbers.
    CRecord record(u"1006,300,7,9, 300,7,-1, 1,x,3, 4,5"_s);
    // The version alone decides about rewriting, so damaged triples in a current record do not ask
    // for it.
    EXPECT_FALSE(LoadDisplayPaletteColours(record, false));
    // 300 is clipped to 255 and the other two parts are taken as they are. The sum spells out the
    // byte order, with red lowest.
    EXPECT_EQ(GetDisplayPaletteColour(0, false), 255u + 7u * 256u + 9u * 65536u + kMark);
    SetCurrentPaletteIndex(1);
    // No mark here: a single bad triple gives the bare built-in colour, unlike a record rejected
    // as a whole.
    EXPECT_EQ(GetDisplayPaletteColour(0, false), RGB(0, 0, 0));
    SetCurrentPaletteIndex(2);
    EXPECT_EQ(GetDisplayPaletteColour(0, false), RGB(0, 0, 0));
    SetCurrentPaletteIndex(3);
    EXPECT_EQ(GetDisplayPaletteColour(0, false), RGB(0x99, 0x99, 0x99));
    // Index 18 lies far past the end of the text, so its three parts are all missing; palette 3
    // has black there.
    EXPECT_EQ(GetDisplayPaletteColour(18, false), RGB(0, 0, 0));
    SetCurrentPaletteIndex(5);
    EXPECT_EQ(GetDisplayPaletteColour(31, false), RGB(0x18, 0x1E, 0x25));
    SetCurrentPaletteIndex(1);
}

// A registry and home folder of the test's own, and the application's maker and product.
class DisplayPaletteSubject : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_registry.IsValid());
        // The profile names are global to the process, so the old ones are kept for TearDown to
        // put back.
        m_company = pmx::GetProfileCompanyName();
        m_product = pmx::GetProfileProductName();
        pmx::SetApplicationProfile(u"Pellmark"_s, u"Zelvane"_s);
    }
    void TearDown() override
    {
        pmx::SetApplicationProfile(m_company, m_product);
        // Resets the palette index only. The override arrays keep the colours of the last record
        // read, so later tests cannot count on the built-in table.
        SetCurrentPaletteIndex(1);
    }

    // Reads past the subject, straight from the registry, to show what was really written. If the
    // key cannot be opened the text stays empty, and the comparison in the test then fails.
    static QString Value(const QString& name)
    {
        reg::HKEY key = nullptr;
        QString text;
        if (reg::RegOpenKeyEx(reg::HKEY_CURRENT_USER, kKey, reg::KEY_READ, &key) == ERROR_SUCCESS)
        {
            reg::QueryString(key, name, &text);
            reg::RegCloseKey(key);
        }
        return text;
    }
    // A failed assertion leaves only this helper; the test that called it carries on, now with a
    // fatal failure recorded.
    static void SetValue(const QString& name, const QString& text)
    {
        reg::HKEY key = nullptr;
        ASSERT_EQ(reg::RegCreateKeyEx(reg::HKEY_CURRENT_USER, kKey, reg::KEY_ALL_ACCESS, &key),
                  ERROR_SUCCESS);
        reg::SetString(key, name, text);
        reg::RegCloseKey(key);
    }

    // Built from the two names set in SetUp and the section name "Palette"; all three have to
    // agree, or the helpers look at a different key from the subject.
    static inline const QString kKey = u"Software\\Pellmark\\Zelvane\\Palette"_s;

private:
    // Made anew with the fixture for each test and before SetUp runs, so no test finds values that
    // another one wrote.
    zvtest::TemporaryRegistry m_registry{zvtest::TemporaryRegistry::Home::Own};
    QString m_company;
    QString m_product;
};

class CPaletteObserver : public pmx::CInterestObserver<pmx::CInterestSubject_DisplayPaletteInterface>
{
public:
    void OnInterestChanged(void*) override { ++calls; }
    int calls = 0;
};

TEST_F(DisplayPaletteSubject, TheFirstSubscriberReadsTheProfileAndRewritesAnOldColourRecord)
{
    // The profile is filled before anyone subscribes, since the first subscription is what reads
    // it.
    SetValue(u"Type"_s, u"3"_s);
    SetValue(u"Sat 3"_s, u"0.5"_s);
    SetValue(u"Lum 3"_s, u"0.25"_s);
    SetValue(u"Overlay Colours"_s, RecordOfVersion(1001, 5));
    std::vector<std::pair<int, bool>> dimming;
    // The first hook is left empty on purpose: the subject has to cope with a missing dark-mode
    // answer. The vector is declared earlier and so outlives the subject that refers to it.
    CInterestSubject_DisplayPalette subject(
        {{}, [&](int type, bool enable) { dimming.emplace_back(type, enable); }});
    // Constructing the subject is enough to make it the current one; no subscription is needed.
    EXPECT_EQ(&pmx::GetDisplayPaletteSubject(), &subject);

    CPaletteObserver first;
    CPaletteObserver second;
    EXPECT_TRUE(subject.Subscribe(&first));
    pmx::SDisplayPaletteSettings settings = subject.GetPaletteSettings();
    EXPECT_EQ(settings.type, 3);
    EXPECT_EQ(settings.saturation, 0.5);
    EXPECT_EQ(settings.luminance, 0.25);
    EXPECT_FALSE(subject.UseWindowsTheme());
    EXPECT_EQ(dimming, (std::vector<std::pair<int, bool>>{{3, true}}));
    // Green 30 and blue 1 show that the colour came from the old record, and that Refresh had
    // selected palette 3 without a call from the test.
    EXPECT_EQ(GetDisplayPaletteColour(7, false), Expected(3, 7, 1));
    const QString rewritten = Value(u"Overlay Colours"_s);
    EXPECT_TRUE(rewritten.startsWith(u"1006,"_s));
    // The old record had 481 numbers; 577 means that the sixth palette was added.
    EXPECT_EQ(rewritten.count(u',') + 1, 577);

    // Only the first subscription reads.
    SetValue(u"Type"_s, u"4"_s);
    EXPECT_TRUE(subject.Subscribe(&second));
    // The outside change to 4 has not been picked up, and the dimming hook has not been called a
    // second time.
    EXPECT_EQ(subject.GetPaletteSettings().type, 3);
    EXPECT_EQ(dimming.size(), 1u);
    // Every notification reads again, and the current record stays as it is.
    subject.NotifyAll();
    EXPECT_EQ(subject.GetPaletteSettings().type, 4);
    // There is no "Sat 4" entry, so the default 1.0 applies and the 0.5 stored for type 3 does not
    // carry over.
    EXPECT_EQ(subject.GetPaletteSettings().saturation, 1.0);
    // One call for each observer: subscribing by itself notifies no one.
    EXPECT_EQ(first.calls + second.calls, 2);
    EXPECT_EQ(Value(u"Overlay Colours"_s), rewritten);
    EXPECT_EQ(GetDisplayPaletteColour(7, false), Expected(4, 7, 1));
}

TEST_F(DisplayPaletteSubject, AMissingColourRecordIsWrittenWithTheBuiltInColours)
{
    // No hooks are given at all, so Refresh has to skip the dimming call.
    CInterestSubject_DisplayPalette subject;
    CPaletteObserver observer;
    subject.Subscribe(&observer);
    EXPECT_EQ(subject.GetPaletteSettings().type, 0);
    const QString record = Value(u"Overlay Colours"_s);
    // Index 0 of palettes 0, 1, 2 is black, of palette 3 grey 0x99.
    EXPECT_TRUE(record.startsWith(u"1006,0,0,0,0,0,0,0,0,0,153,153,153,"_s)) << record.left(60).toStdString();
    // The mark shows that this comes from the arrays the read filled and no longer from the bare
    // table.
    EXPECT_EQ(GetDisplayPaletteColour(31, true), RGB(0xAD, 0xDC, 0xFF) + kMark);
}

TEST_F(DisplayPaletteSubject, SetPaletteSettingsWritesChangesAndAlwaysNotifies)
{
    bool darkMode = false;
    // The lambda refers to darkMode, so the test can switch it later and the subject asks again at
    // the next change.
    CInterestSubject_DisplayPalette subject({[&] { return darkMode; }, {}});
    CPaletteObserver observer;
    subject.Subscribe(&observer);

    // Asks to follow the system theme while dark mode is off; the request is turned down, but the
    // other three values are still written.
    subject.SetPaletteSettings({3, 0.5, 0.75}, true);
    EXPECT_EQ(observer.calls, 1);
    EXPECT_EQ(Value(u"Type"_s), u"3"_s);
    EXPECT_EQ(Value(u"Sat 3"_s).toDouble(), 0.5);
    EXPECT_EQ(Value(u"Lum 3"_s).toDouble(), 0.75);
    // Following the system's theme needs the application in dark mode.
    EXPECT_EQ(Value(u"Use Windows Theme"_s), u"0"_s);
    EXPECT_FALSE(subject.UseWindowsTheme());

    // The same settings write nothing (the outside change survives) but still notify.
    SetValue(u"Sat 3"_s, u"0.7"_s);
    // A difference of 1e-7 is below the tolerance and the theme flag matches the stored false, so
    // no entry is written.
    subject.SetPaletteSettings({3, 0.5 + 1e-7, 0.75}, false);
    EXPECT_EQ(observer.calls, 2);
    // 0.7 is neither the value passed in nor the one held before: it comes from the profile, which
    // the notification read again.
    EXPECT_EQ(subject.GetPaletteSettings().saturation, 0.7);

    darkMode = true;
    // A new type counts as a change, and with dark mode on the theme request is now accepted.
    subject.SetPaletteSettings({5, 1.0, 1.0}, true);
    EXPECT_EQ(Value(u"Use Windows Theme"_s), u"1"_s);
    EXPECT_TRUE(subject.UseWindowsTheme());
    EXPECT_EQ(subject.GetPaletteSettings().type, 5);
    EXPECT_EQ(subject.GetPaletteSettingsEx(0).type, 5);
    EXPECT_EQ(subject.GetPaletteSettingsFolded().type, 4);
    EXPECT_EQ(observer.calls, 3);
}

TEST_F(DisplayPaletteSubject, FoldedTypesAndDimmedColours)
{
    CInterestSubject_DisplayPalette subject;
    const COLORREF white = RGB(255, 255, 255);
    // A colour with unequal parts, which would be likely to show rounding if daylight went through
    // HLS.
    const COLORREF teal = RGB(0x00, 0x80, 0x80);
    // type, folded type
    for (const auto& [type, folded] : {std::pair{0, 0}, {1, 0}, {2, 0}, {3, 3}, {4, 4}, {5, 4}})
    {
        SCOPED_TRACE(type);
        subject.SetPaletteSettings({type, 1.0, 1.0}, false);
        EXPECT_EQ(subject.GetPaletteSettingsFolded().type, folded);
        if (type <= 2)
        {
            EXPECT_EQ(subject.AdjustColour(white), white);
            EXPECT_EQ(subject.AdjustColour(teal), teal);
        }
    }
    subject.SetPaletteSettings({4, 1.0, 1.0}, false);
    const COLORREF nightWhite = subject.AdjustColour(white);
    // A grey has no saturation, so dimming must leave the three parts equal.
    EXPECT_EQ(GetRValue(nightWhite), GetGValue(nightWhite));
    EXPECT_EQ(GetRValue(nightWhite), GetBValue(nightWhite));
    // About 20.4 is expected. The tolerance of 2 leaves room for the rounding of whole-number
    // steps, so 19 to 22 pass.
    EXPECT_NEAR(GetRValue(nightWhite), 255 * 0.08, 2);
    subject.SetPaletteSettings({3, 1.0, 1.0}, false);
    // The factor 0.25 gives about 63.75, so 62 to 65 pass; type 5 below expects about 10.2.
    EXPECT_NEAR(GetRValue(subject.AdjustColour(white)), 255 * 0.25, 2);
    subject.SetPaletteSettings({5, 1.0, 1.0}, false);
    EXPECT_NEAR(GetRValue(subject.AdjustColour(white)), 255 * 0.04, 2);
}

TEST(DisplayPaletteDummy, StandsInWithDefaultsWhileThereIsNoSubject)
{
    // Needs that no subject is alive. Those of the tests above were local to their test and are
    // gone by now.
    pmx::CInterestSubject_DisplayPaletteInterface& dummy = pmx::GetDisplayPaletteSubject();
    EXPECT_EQ(pmx::CInterestSubject_DisplayPaletteInterface::GetCurrentSubject(), nullptr);
    CPaletteObserver observer;
    EXPECT_FALSE(dummy.Subscribe(&observer));
    EXPECT_FALSE(dummy.Unsubscribe(&observer));
    dummy.SetPaletteSettings({4, 0.5, 0.5}, true);
    const pmx::SDisplayPaletteSettings settings = dummy.GetPaletteSettings();
    EXPECT_EQ(settings.type, 0);
    EXPECT_EQ(settings.saturation, 1.0);
    EXPECT_EQ(settings.luminance, 1.0);
    EXPECT_EQ(dummy.GetPaletteSettingsFolded().type, 0);
    EXPECT_EQ(dummy.GetPaletteSettingsEx(7).type, 0);
    EXPECT_FALSE(dummy.UseWindowsTheme());
    EXPECT_EQ(dummy.AdjustColour(RGB(1, 2, 3)), RGB(1, 2, 3));
    EXPECT_EQ(observer.calls, 0);
}
} // namespace
