#include "mfcx/MultiWordEditCore.h"

#include "mfcx/MultiWordEditTesting.h"
#include "pmx/LocaleProvider.h"
#include "win/FrameworkException.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace
{
using mfcx::testing::CFakeSurface;
using mfcx::testing::CLatitudeEdit;
using Posts = std::vector<std::pair<UINT, int>>;
constexpr int kUnset = mfcx::CMultiWordEditCore::Unset;

class LatitudeEdit : public ::testing::Test
{
protected:
    void SetUp() override
    {
        edit.RebuildTokens();
        edit.OnFocusIn(false);
    }
    void Type(const QString& text)
    {
        for (const QChar c : text)
            edit.OnChar(c.unicode());
    }
    std::vector<int> Values() const
    {
        return {edit.GetPart(CLatitudeEdit::Degrees), edit.GetPart(CLatitudeEdit::Minutes),
                edit.GetPart(CLatitudeEdit::Hemisphere)};
    }

    pmx::CScopedLocaleProvider locale{pmx::CFixedLocaleProvider::EnglishUS()};
    CFakeSurface surface;
    CLatitudeEdit edit{surface};
};

TEST_F(LatitudeEdit, StartsWithPromptsAndTheFirstPartSelected)
{
    EXPECT_EQ(surface.text, u"nn\u00B0 nn' ?"_s);
    EXPECT_EQ(edit.GetCurrent(), 0);
    EXPECT_EQ(surface.start, 0);
    EXPECT_EQ(surface.end, 2);
    EXPECT_FALSE(edit.IsValueValid());
    EXPECT_TRUE(surface.spinEnabled);
    EXPECT_FALSE(surface.dropDownEnabled);
}

TEST_F(LatitudeEdit, KeySequencesGiveTextAndParts)
{
    const struct
    {
        const char16_t* keys;
        const char16_t* text;
        std::vector<int> values;
        int beeps;
        std::vector<int> start = {}; // degrees, minutes, hemisphere before the focus comes
    } cases[] = {
        // The separator typed at the end of a part moves on; the hemisphere letter lands in its part.
        {u"45\u00B030N", u"45\u00B0 30' N", {45, 30, 0}, 0},
        // An alternative of the degree sign types it; a part left behind is reformatted.
        {u"45d3S", u"45\u00B0 30' S", {45, 30, 1}, 0},
        // Space moves to the next part.
        {u"7 59 s", u"07\u00B0 59' s", {7, 59, 1}, 0},
        // A letter where a digit is expected fits nowhere before the hemisphere: refused with a beep.
        {u"4x", u"4\u00B0 nn' ?", {4, kUnset, kUnset}, 1},
        // A whole latitude as people type it: a full part passes the next digit on, a letter goes to
        // the part that takes it.
        {u"5130S", u"51\u00B0 30' S", {51, 30, 1}, 0},
        {u"51 30 S", u"51\u00B0 30' S", {51, 30, 1}, 0},
        {u"51\u00B030'S", u"51\u00B0 30' S", {51, 30, 1}, 0},
        {u"123", u"12\u00B0 3' ?", {12, 30, kUnset}, 0},
        // Decimal degrees do not fit: after the refused point nothing is guessed into the minutes.
        {u"51.5S", u"51\u00B0 nn' ?", {51, kUnset, kUnset}, 3},
        // Out of range is refused: no latitude of 95, no 60 minutes (6 stands for 60).
        {u"95", u"9\u00B0 nn' ?", {9, kUnset, kUnset}, 1},
        {u"516", u"51\u00B0 nn' ?", {51, kUnset, kUnset}, 1},
        // The digit passed on replaces what the next part held, keeping only itself.
        {u"453", u"45\u00B0 3' N", {45, 30, 0}, 0, {10, 59, 0}},
        // A part that holds a value lets a character it refuses pass; a separator beyond it does not
        // count as typed after the degrees.
        {u"45S", u"45\u00B0 20' S", {45, 20, 1}, 0, {10, 20, 0}},
        {u"45'", u"45\u00B0 20' N", {45, 20, 0}, 1, {10, 20, 0}},
        // Typed over a whole part that refuses it, a letter goes on as from the part's end.
        {u"45 S", u"45\u00B0 20' S", {45, 20, 1}, 0, {10, 20, 0}},
        // Backspace removes the typed digit and the prompt returns.
        {u"4\b", u"nn\u00B0 nn' ?", {kUnset, kUnset, kUnset}, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(QString::fromUtf16(c.keys).toStdString());
        CFakeSurface fresh;
        CLatitudeEdit other(fresh);
        other.RebuildTokens();
        for (size_t i = 0; i < c.start.size(); ++i)
            other.SetPart(int(i) + 1, c.start[i]);
        other.OnFocusIn(false);
        for (const char16_t* p = c.keys; *p; ++p)
            other.OnChar(*p);
        EXPECT_EQ(fresh.text, QString::fromUtf16(c.text));
        EXPECT_EQ(other.GetText(), fresh.text);
        EXPECT_EQ((std::vector<int>{other.GetPart(CLatitudeEdit::Degrees), other.GetPart(CLatitudeEdit::Minutes),
                                    other.GetPart(CLatitudeEdit::Hemisphere)}),
                  c.values);
        EXPECT_EQ(fresh.beeps, c.beeps);
    }
}

TEST_F(LatitudeEdit, BecomingValidPostsValidityThenChangeTwice)
{
    Type(u"45\u00B030"_s);
    surface.posts.clear();
    EXPECT_FALSE(surface.underlined);
    Type(u"N"_s);
    EXPECT_TRUE(edit.IsValueValid());
    EXPECT_TRUE(surface.underlined);
    ASSERT_GE(surface.posts.size(), 3u);
    const Posts tail(surface.posts.end() - 3, surface.posts.end());
    EXPECT_EQ(tail, (Posts{{CLatitudeEdit::kValidity, 1}, {CLatitudeEdit::kChange, 1}, {CLatitudeEdit::kChange, 1}}));

    // Clearing a part makes the value invalid again: validity 0, plain font.
    surface.posts.clear();
    edit.SetPart(CLatitudeEdit::Minutes, kUnset);
    EXPECT_FALSE(surface.underlined);
    EXPECT_EQ(surface.posts, (Posts{{CLatitudeEdit::kValidity, 0}}));
}

TEST_F(LatitudeEdit, PasteFillsPartsAndStopsAtTheFirstMisfit)
{
    surface.SetSel(0, int(surface.text.size()));
    edit.OnPaste(u"12\u00B0 34' S"_s);
    EXPECT_EQ(surface.text, u"12\u00B0 34' S"_s);
    EXPECT_EQ(Values(), (std::vector<int>{12, 34, 1}));
    EXPECT_EQ(surface.beeps, 0);

    surface.SetSel(0, int(surface.text.size()));
    edit.OnPaste(u"8 x4 N"_s);
    EXPECT_EQ(surface.beeps, 1);
    EXPECT_EQ(edit.GetPart(CLatitudeEdit::Degrees), 8);
    // Leaving the degrees for the next part reformatted them.
    EXPECT_EQ(surface.text.left(3), u"08\u00B0"_s);
    EXPECT_EQ(edit.GetText(), surface.text);
}

TEST_F(LatitudeEdit, PasteRunsOnThroughEmptyPartsAndOverTheSeparatorBeforeThem)
{
    const struct
    {
        int start, end; // the selection in "45° nn' ?"
        const char16_t* pasted;
    } cases[] = {
        // A caret before empty parts takes the run of them and their separators into the range.
        {4, 4, u"30 N"},
        // The separator just before the part may come with the text.
        {4, 6, u"\u00B030' N"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(QString::fromUtf16(c.pasted).toStdString());
        CFakeSurface fresh;
        CLatitudeEdit other(fresh);
        other.RebuildTokens();
        other.SetPart(CLatitudeEdit::Degrees, 45);
        other.OnFocusIn(false);
        ASSERT_EQ(fresh.text, u"45\u00B0 nn' ?"_s);
        fresh.SetSel(c.start, c.end);
        other.OnPaste(QString::fromUtf16(c.pasted));
        EXPECT_EQ(fresh.text, u"45\u00B0 30' N"_s);
        EXPECT_EQ(fresh.beeps, 0);
        EXPECT_TRUE(other.IsValueValid());
    }
}

TEST_F(LatitudeEdit, EditsInsideAPartKeepTheRestOfIt)
{
    enum Action
    {
        Backspace,
        Delete,
        TypeFive,
    };
    const struct
    {
        int start, end; // the selection inside the degrees "123"
        Action action;
        const char16_t* degrees;
    } cases[] = {
        {2, 2, Backspace, u"13"}, {1, 1, Backspace, u"23"}, {3, 3, Backspace, u"12"}, {1, 1, Delete, u"13"},
        {0, 0, Delete, u"23"},    {2, 2, Delete, u"12"},    {1, 2, TypeFive, u"153"}, {0, 2, TypeFive, u"53"},
        {1, 3, TypeFive, u"15"},  {0, 1, TypeFive, u"523"}, {1, 2, Backspace, u"13"}, {0, 2, Delete, u"3"},
        {0, 3, Backspace, u"nn"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << c.start << ".." << c.end << " action " << int(c.action));
        CFakeSurface fresh;
        CLatitudeEdit other(fresh);
        other.RebuildTokens();
        other.OnFocusIn(false);
        // Out of the degrees' range: only a value set from outside shows such a text now.
        other.SetPart(CLatitudeEdit::Degrees, 123);
        ASSERT_EQ(fresh.text, u"123\u00B0 nn' ?"_s);
        fresh.SetSel(c.start, c.end);
        switch (c.action)
        {
        case Backspace:
            other.OnChar(8);
            break;
        case Delete:
            other.OnForwardDelete();
            break;
        case TypeFive:
            other.OnChar(u'5');
            break;
        }
        EXPECT_EQ(fresh.text, QString::fromUtf16(c.degrees) + u"\u00B0 nn' ?"_s);
        EXPECT_EQ(fresh.beeps, 0);
    }
}

TEST_F(LatitudeEdit, TypingASeparatorGoesByTheSideOfItTheCaretIsOn)
{
    const struct
    {
        int part;  // current part
        int caret; // in "45° 30' N"
        char16_t typed;
        int current, start, end; // afterwards
    } cases[] = {
        // Before the separator: on to the part after it, selected.
        {0, 2, u'\u00B0', 2, 4, 6},
        {2, 2, u'd', 2, 4, 6},
        {2, 6, u'\'', 4, 8, 9},
        // After it: the part stays, the caret at its first position.
        {2, 4, u'\u00B0', 2, 4, 4},
        {4, 8, u'\'', 4, 8, 8},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << "caret " << c.caret << " in part " << c.part);
        CFakeSurface fresh;
        CLatitudeEdit other(fresh);
        other.RebuildTokens();
        other.SetPart(CLatitudeEdit::Degrees, 45);
        other.SetPart(CLatitudeEdit::Minutes, 30);
        other.SetPart(CLatitudeEdit::Hemisphere, 0);
        other.SelectPart(c.part, false, false, false);
        fresh.SetSel(c.caret, c.caret);
        other.OnChar(c.typed);
        EXPECT_EQ(fresh.text, u"45\u00B0 30' N"_s);
        EXPECT_EQ(other.GetCurrent(), c.current);
        EXPECT_EQ(fresh.start, c.start);
        EXPECT_EQ(fresh.end, c.end);
        EXPECT_EQ(fresh.beeps, 0);
    }
}

TEST_F(LatitudeEdit, ClickInsideASeparatorPicksThePartOnItsNearerSide)
{
    surface.twoLines = true;
    edit.lineBreakPart = CLatitudeEdit::Hemisphere;
    edit.RebuildTokens();
    edit.SetPart(CLatitudeEdit::Degrees, 45);
    edit.SetPart(CLatitudeEdit::Minutes, 30);
    edit.SetPart(CLatitudeEdit::Hemisphere, 0);
    ASSERT_EQ(surface.text, u"45\u00B0 30'\r\nN"_s);
    const struct
    {
        int position, part;
    } cases[] = {
        {3, 0}, // the middle of "° " counts as its first half
        {7, 2}, // "'|\r\n": nearer the minutes
        {8, 4}, // "'\r|\n": nearer the hemisphere
        {5, 2},
    };
    for (const auto& c : cases)
    {
        edit.SelectPart(0, false, false, false);
        surface.SetSel(c.position, c.position);
        edit.OnClick();
        EXPECT_EQ(edit.GetCurrent(), c.part) << c.position;
    }
}

TEST_F(LatitudeEdit, BackspaceAfterASeparatorMovesToThePartBefore)
{
    Type(u"45\u00B030"_s);
    surface.SetSel(4, 4); // first position of the minutes
    edit.OnChar(8);
    EXPECT_EQ(surface.text, u"45\u00B0 30' ?"_s);
    EXPECT_EQ(edit.GetCurrent(), 0);
    EXPECT_EQ(surface.start, 2);
    // At position 0 there is nothing to delete.
    surface.SetSel(0, 0);
    edit.OnChar(8);
    EXPECT_EQ(surface.beeps, 1);
}

TEST_F(LatitudeEdit, SpaceFromTheLastPartWrapsToTheFirst)
{
    Type(u"1 2 N"_s);
    EXPECT_EQ(edit.GetCurrent(), 4);
    edit.OnChar(u' ');
    EXPECT_EQ(edit.GetCurrent(), 0);
    EXPECT_EQ(surface.start, 0);
    EXPECT_EQ(surface.end, 2);
    EXPECT_EQ(surface.text, u"01\u00B0 20' N"_s);
}

TEST_F(LatitudeEdit, SpinGivesAnUnsetPartItsDefaultFirstThenSteps)
{
    edit.OnSpin(-1);
    EXPECT_EQ(edit.GetPart(CLatitudeEdit::Degrees), 0);
    edit.OnSpin(-1);
    edit.OnSpin(-1);
    EXPECT_EQ(edit.GetPart(CLatitudeEdit::Degrees), 2);
    EXPECT_EQ(edit.steps, (std::vector<std::pair<int, int>>{{1, 0}, {1, 1}, {1, 1}}));
    edit.OnSpin(1);
    edit.OnSpin(1);
    edit.OnSpin(1);
    EXPECT_EQ(edit.GetPart(CLatitudeEdit::Degrees), 90); // wrapped below the minimum
    // Up arrow does nothing while the spin is disabled.
    surface.spinEnabled = false;
    edit.OnKeyAfterDefault(mfcx::CMultiWordEditCore::Key::Up);
    EXPECT_EQ(edit.GetPart(CLatitudeEdit::Degrees), 90);
}

TEST_F(LatitudeEdit, SpinOnATextThatDoesNotParseStartsFromALimit)
{
    const struct
    {
        int positionChange, degrees;
    } cases[] = {{-1, 0}, {1, 90}, {0, 90}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.positionChange);
        CFakeSurface fresh;
        CLatitudeEdit other(fresh);
        other.RebuildTokens();
        other.OnFocusIn(false);
        // Out of the degrees' range: only a value set from outside shows such a text now.
        other.SetPart(CLatitudeEdit::Degrees, 123);
        other.OnSpin(c.positionChange);
        EXPECT_EQ(other.GetPart(CLatitudeEdit::Degrees), c.degrees);
        EXPECT_EQ(other.steps, (std::vector<std::pair<int, int>>{{CLatitudeEdit::Degrees, 0}}));
    }
}

TEST_F(LatitudeEdit, ReadOnlyRefusesChangesSilently)
{
    surface.readOnly = true;
    Type(u"45"_s);
    edit.OnPaste(u"12"_s);
    edit.OnSpin(-1);
    edit.OnDropDown();
    EXPECT_EQ(surface.text, u"nn\u00B0 nn' ?"_s);
    EXPECT_EQ(surface.beeps, 0);
    EXPECT_TRUE(edit.popups.empty());
}

TEST_F(LatitudeEdit, DropDownAsksTheControlForThePopupOfTheCurrentPart)
{
    Type(u"1 2 "_s);
    edit.OnDropDown();
    EXPECT_EQ(edit.popups, std::vector<int>{CLatitudeEdit::Hemisphere});
}

TEST_F(LatitudeEdit, BatchedWritePostsNothingButTheFontFollows)
{
    surface.posts.clear();
    {
        mfcx::CMultiWordEditCore::CSetPartsIterator it(edit, true);
        for (const int value : {10, 20, 1})
        {
            ASSERT_TRUE(it.Next());
            it.SetValue(value);
        }
        EXPECT_FALSE(it.Next());
    }
    EXPECT_TRUE(surface.posts.empty());
    EXPECT_TRUE(surface.underlined);
    EXPECT_EQ(surface.text, u"10\u00B0 20' S"_s);

    mfcx::CMultiWordEditCore::CGetPartsIterator get(edit);
    std::vector<int> read;
    while (get.Next())
        read.push_back(get.GetValue());
    EXPECT_EQ(read, (std::vector<int>{10, 20, 1}));
}

TEST_F(LatitudeEdit, PartsByTypeReportMissingOnesAndCarry)
{
    EXPECT_EQ(edit.GetPart(99), kUnset);
    EXPECT_FALSE(edit.SetPart(99, 1));
    int carry = 0;
    edit.SetPart(CLatitudeEdit::Minutes, 59);
    EXPECT_TRUE(edit.StepPartWithCarry(carry, CLatitudeEdit::Minutes, 1));
    EXPECT_EQ(edit.GetPart(CLatitudeEdit::Minutes), 0);
    EXPECT_EQ(carry, 1);
    EXPECT_TRUE(edit.StepPartWithCarry(carry, CLatitudeEdit::Minutes, -1));
    EXPECT_EQ(carry, -1);
    edit.SetPart(CLatitudeEdit::Degrees, kUnset);
    EXPECT_TRUE(edit.StepPartWithCarry(carry, CLatitudeEdit::Degrees, -1));
    EXPECT_EQ(edit.GetPart(CLatitudeEdit::Degrees), 0);
    EXPECT_EQ(carry, -1);
    EXPECT_TRUE(edit.SetPartIfUnset(CLatitudeEdit::Minutes, 5));
    EXPECT_EQ(edit.GetPart(CLatitudeEdit::Minutes), 59);
    EXPECT_THROW(edit.ChangePart(99, 4, 0), win::CInvalidArgException);
}

TEST_F(LatitudeEdit, ValidateAllShowsTheFirstFaultyPartSelected)
{
    edit.SetPart(CLatitudeEdit::Degrees, 10);
    EXPECT_FALSE(edit.ValidateAll());
    EXPECT_EQ(surface.warnings, QStringList{u"Minutes 00-59"_s});
    EXPECT_EQ(edit.GetCurrent(), 2);
    EXPECT_EQ(surface.start, 4);
    EXPECT_EQ(surface.end, 6);
}

TEST_F(LatitudeEdit, TwoLineValueBreaksBeforeItsPartAndCopiesAsOneLine)
{
    surface.twoLines = true;
    edit.lineBreakPart = CLatitudeEdit::Hemisphere;
    edit.RebuildTokens();
    edit.SetPart(CLatitudeEdit::Degrees, 45);
    edit.SetPart(CLatitudeEdit::Minutes, 30);
    edit.SetPart(CLatitudeEdit::Hemisphere, 0);
    EXPECT_EQ(surface.text, u"45\u00B0 30'\r\nN"_s);
    EXPECT_EQ(edit.GetLineBreakWidth(), 1);
    surface.SetSel(0, int(surface.text.size()));
    EXPECT_EQ(edit.GetCopyText(), u"45\u00B0 30' N"_s);

    // A break between a part and a part: inserted, joined directly on copy.
    edit.lineBreakPart = CLatitudeEdit::Minutes;
    surface.twoLines = false;
    edit.RebuildTokens();
    EXPECT_EQ(edit.GetLineBreakWidth(), -1);
    EXPECT_EQ(surface.text.count(u'\n'), 0);
}

TEST_F(LatitudeEdit, TokenFromCharGivesACaretBeforeASeparatorToThePart)
{
    Type(u"45"_s);
    const struct
    {
        int position, token;
    } cases[] = {{0, 0}, {2, 0}, {3, 1}, {4, 2}, {6, 2}, {7, 3}, {8, 4}, {9, 4}, {100, 4}, {-1, 4}};
    for (const auto& c : cases)
        EXPECT_EQ(edit.TokenFromChar(c.position), c.token) << c.position;
}
} // namespace
