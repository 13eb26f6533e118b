/*
 * Drives the multi-part edit as a real widget holding a latitude of degrees, minutes and
 * hemisphere. Typing is first compared with the headless model fed the same characters; after that
 * come notification, layout of border and elements, spin and drop-down, context menu, edit
 * commands and finally pictures. CLatitudeWidget supplies the tokens and records what the edit
 * logic asks of it. The elements post their messages, so a click takes effect only once
 * processEvents has run.
 */
#include "mfcx/widgets/MultiWordEdit.h"

#include "mfcx/MultiWordEditTesting.h"
#include "pmx/LocaleProvider.h"
#include "mfcx/CommandIds.h"
#include "mfcx/widgets/CommandManager.h"
#include "mfcx/widgets/LogFont.h"
#include "mfcx/widgets/WindowFacts.h"
#include "testing/widgets/GoldenImage.h"
#include "testing/widgets/MessageRecorder.h"
#include "testing/widgets/ScriptedInteraction.h"
#include "testing/widgets/WidgetTest.h"
#include "winx/MessageEvent.h"
#include "winx/widgets/Clipboard.h"

#include <QCoreApplication>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <QToolButton>

#include <utility>
#include <vector>

namespace
{
using mfcx::testing::CLatitudeEdit;

using namespace Qt::StringLiterals;

// The latitude token set of the headless tests on the widget, recording what it is asked to do.
class CLatitudeWidget : public mfcx::CMultiWordEdit
{
public:
    using CMultiWordEdit::CMultiWordEdit;
    void BuildTokens() override { mfcx::testing::AddLatitudeTokens(*this); }
    int GetLineBreakPart() override { return lineBreakPart; }
    void StepPartBySpin(int partType, int delta) override
    {
        // Recorded first and then carried out, so a test can check both the request and the value
        // it leads to.
        steps.emplace_back(partType, delta);
        StepPart(partType, delta);
    }
    // Only recorded: no list opens, and the test can look at the control right after the click.
    void PreparePartPopup(int partType) override { popups.push_back(partType); }

    void SetLatitude(int degrees, int minutes, int hemisphere)
    {
        // Next() steps to the following part and is false when there is none, so the three values
        // land in the order of the tokens. Hemisphere 0 shows as N and 1 as S.
        CSetPartsIterator parts(*this, true);
        for (const int value : {degrees, minutes, hemisphere})
            if (parts.Next())
                parts.SetValue(value);
    }

    // Handed to the logic by GetLineBreakPart; a test that wants a second line sets it to the part
    // that should start it.
    int lineBreakPart = -1;
    std::vector<std::pair<int, int>> steps;
    std::vector<int> popups;
};

class MultiWordEdit : public zvtest::WidgetTest
{
protected:
    // Fixes the locale, so the expected texts do not depend on the machine.
    pmx::CScopedLocaleProvider locale{pmx::CFixedLocaleProvider::EnglishUS()};
};

TEST_F(MultiWordEdit, KeysThroughTheWidgetGiveTheModelsTextAndParts)
{
    // A complete value, spaces as separators with a lower-case letter, a letter that fits no part,
    // digits without a separator, and a mixture of digits and letters.
    const char16_t* sequences[] = {u"45\u00B030N", u"7 59 s", u"4x", u"123", u"45d3S"};
    for (const char16_t* keys : sequences)
    {
        SCOPED_TRACE(QString::fromUtf16(keys).toStdString());
        mfcx::testing::CFakeSurface surface;
        CLatitudeEdit model(surface);
        model.RebuildTokens();
        // The model is given by hand the focus change that the widget gets from setFocus, so both
        // begin typing from the same state.
        model.OnFocusIn(false);

        QWidget window;
        CLatitudeWidget edit(&window);
        edit.setGeometry(10, 10, 160, 24);
        edit.RebuildTokens();
        window.show();
        edit.setFocus(Qt::TabFocusReason);
        QCoreApplication::processEvents();
        for (const char16_t* p = keys; *p; ++p)
        {
            // Each character goes to both sides; afterwards the text and each part have to agree.
            model.OnChar(*p);
            QTest::keyClicks(&edit, QString(QChar(*p)));
        }
        EXPECT_EQ(edit.toPlainText(), surface.text);
        for (const int part : {CLatitudeEdit::Degrees, CLatitudeEdit::Minutes, CLatitudeEdit::Hemisphere})
            EXPECT_EQ(edit.GetPart(part), model.GetPart(part));
    }
}

TEST_F(MultiWordEdit, WholeLatitudesTypedAsPeopleTypeThemFillThePartsOrAreRefused)
{
    // The beeps equal the refused keys. In 95 the 5 would make 95 degrees, so 9 stays. After 90
    // both 6 and 1 are refused and the minutes remain unset. In 51.5S the point, the 5 and the S
    // are refused. Unset parts show as nn and ?.
    const struct
    {
        const char16_t* keys;
        const char16_t* text;
        int degrees, minutes, hemisphere, beeps;
    } cases[] = {
        {u"51 30 S", u"51\u00B0 30' S", 51, 30, 1, 0},
        {u"5130S", u"51\u00B0 30' S", 51, 30, 1, 0},
        {u"51\u00B030'S", u"51\u00B0 30' S", 51, 30, 1, 0},
        // Decimal degrees have no part here: refused from the point on.
        {u"51.5S", u"51\u00B0 nn' ?", 51, CLatitudeEdit::Unset, CLatitudeEdit::Unset, 3},
        {u"95", u"9\u00B0 nn' ?", 9, CLatitudeEdit::Unset, CLatitudeEdit::Unset, 1},
        {u"9061", u"90\u00B0 nn' ?", 90, CLatitudeEdit::Unset, CLatitudeEdit::Unset, 2},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(QString::fromUtf16(c.keys).toStdString());
        // One per case, so beeps of an earlier case are not counted.
        zvtest::CScriptedInteraction interaction;
        QWidget window;
        CLatitudeWidget edit(&window);
        edit.setGeometry(10, 10, 160, 24);
        edit.RebuildTokens();
        window.show();
        edit.setFocus(Qt::TabFocusReason);
        QCoreApplication::processEvents();
        QTest::keyClicks(&edit, QString::fromUtf16(c.keys));
        EXPECT_EQ(edit.toPlainText(), QString::fromUtf16(c.text));
        EXPECT_EQ(edit.GetPart(CLatitudeEdit::Degrees), c.degrees);
        EXPECT_EQ(edit.GetPart(CLatitudeEdit::Minutes), c.minutes);
        EXPECT_EQ(edit.GetPart(CLatitudeEdit::Hemisphere), c.hemisphere);
        EXPECT_EQ(interaction.beeps, c.beeps);
    }
}

TEST_F(MultiWordEdit, ValidityIsPostedAndShownByTheUnderline)
{
    zvtest::CMessageRecorder receiver;
    QWidget window;
    CLatitudeWidget edit(&window);
    // With a target given, the messages go there and not to the parent window.
    edit.SetNotifyMessages(0x8064, 0x8065, &receiver);
    edit.setGeometry(10, 10, 160, 24);
    edit.RebuildTokens();
    window.show();
    edit.setFocus(Qt::TabFocusReason);
    QCoreApplication::processEvents();
    QTest::keyClicks(&edit, QStringLiteral("45\u00B030N"));
    QCoreApplication::processEvents();
    EXPECT_TRUE(edit.font().underline());
    ASSERT_GE(receiver.messages.size(), 3u);
    // The validity message carries 1 for a complete value. Two more messages follow it, so a
    // change in what the last key posts moves this index.
    EXPECT_EQ(receiver.messages[receiver.messages.size() - 3], (std::pair<UINT, int>{0x8065, 1}));
    QTest::keyClick(&edit, Qt::Key_Backspace);
    // The font changes within the key event itself: no posted message has to be delivered first.
    EXPECT_FALSE(edit.font().underline());
}

TEST_F(MultiWordEdit, EnterAndEscapePassToTheDialog)
{
    QWidget window;
    CLatitudeWidget edit(&window);
    edit.RebuildTokens();
    for (const int key : {int(Qt::Key_Return), int(Qt::Key_Escape)})
    {
        // Built by hand instead of with keyClick, so the accepted flag can be read afterwards. Qt
        // passes a key event on to the parent widget only when it is left unaccepted.
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QCoreApplication::sendEvent(&edit, &press);
        EXPECT_FALSE(press.isAccepted());
    }
}
// A dialog holding one framed control at (10, 10) of the given height.
class AttachedEdit : public MultiWordEdit
{
protected:
    void Place(int height, bool withSpin, bool withDropDown)
    {
        dialog.resize(240, 100);
        // A failing ASSERT leaves only this helper, not the test that called it. The edit gets its
        // parent here, which Attach needs.
        ASSERT_TRUE(edit.CreateEditWindow(&dialog, QRect(10, 10, 160, height), 1000));
        edit.RebuildTokens();
        ASSERT_TRUE(edit.Attach(withSpin, withDropDown));
        dialog.show();
        QCoreApplication::processEvents();
    }
    // Where the edit and its elements go: inside the border that took the edit's place.
    QRect Inner(int height) const
    {
        const int edge = edit.GetBorder()->EdgeWidth();
        return QRect(10, 10, 160, height).adjusted(edge, edge, -edge, -edge);
    }

    // Declared before the edit and so destroyed after it. CreateEditWindow makes the edit a child
    // of the dialog, which would otherwise try to delete a member.
    zvtest::CMessageRecorder dialog;
    CLatitudeWidget edit;
};

TEST_F(AttachedEdit, ElementsSitSideBySideOrStackedInOneColumn)
{
    constexpr int s = mfcx::CMultiWordEdit::kElementSize;
    struct SCase
    {
        int height;
        bool spin, dropDown;
    };
    for (const SCase c :
         {SCase{24, true, true}, SCase{44, true, true}, SCase{44, true, false}, SCase{24, false, true}})
    {
        SCOPED_TRACE(c.height * 4 + c.spin * 2 + c.dropDown);
        // These hide the fixture's members, so that each case attaches a new control.
        zvtest::CMessageRecorder dialog;
        CLatitudeWidget edit;
        ASSERT_TRUE(edit.CreateEditWindow(&dialog, QRect(10, 10, 160, c.height), 1000));
        ASSERT_TRUE(edit.Attach(c.spin, c.dropDown));
        ASSERT_NE(edit.GetBorder(), nullptr);
        EXPECT_EQ(edit.GetBorder()->geometry(), QRect(10, 10, 160, c.height));
        EXPECT_EQ(edit.frameShape(), QFrame::NoFrame); // the border draws the edge now
        const int edge = edit.GetBorder()->EdgeWidth();
        const QRect r = QRect(10, 10, 160, c.height).adjusted(edge, edge, -edge, -edge);
        const int h = r.height();
        // One above the other needs both elements and an inner height of at least 32. A control 24
        // high therefore puts them side by side and gives up 32 pixels of width, a stacked pair
        // only 16.
        const bool stacked = h >= 2 * s && c.spin && c.dropDown;
        const int buttons = stacked ? s : s * (int(c.spin) + int(c.dropDown));
        EXPECT_EQ(edit.GetButtonsWidth(), buttons);
        EXPECT_EQ(edit.geometry(), QRect(r.x(), r.y(), r.width() - buttons, h));
        // The left edge of the rightmost column, which holds the drop-down button or, when
        // stacked, both elements.
        const int column = r.x() + r.width() - s;
        if (stacked)
        {
            // The spin takes h / 2 + 1 and the drop-down button the rest, so odd heights leave no
            // gap: 41 splits into 21 and 20.
            EXPECT_EQ(edit.GetSpin()->geometry(), QRect(column, r.y(), s, h / 2 + 1));
            EXPECT_EQ(edit.GetDropDown()->geometry(), QRect(column, r.y() + h / 2 + 1, s, h - h / 2 - 1));
        }
        else
        {
            if (c.dropDown)
            {
                EXPECT_EQ(edit.GetDropDown()->geometry(), QRect(column, r.y(), s, h));
            }
            if (c.spin)
            {
                // The spin moves one element to the left when the drop-down button has the last
                // column.
                EXPECT_EQ(edit.GetSpin()->geometry(), QRect(column - (c.dropDown ? s : 0), r.y(), s, h));
            }
        }
        EXPECT_EQ(edit.GetSpin() != nullptr, c.spin);
        EXPECT_EQ(edit.GetDropDown() != nullptr, c.dropDown);
        for (QWidget* element :
             {static_cast<QWidget*>(edit.GetSpin()), static_cast<QWidget*>(edit.GetDropDown())})
            if (element)
            {
                EXPECT_FALSE(element->isEnabled()); // until a part that allows it is current
            }
        // An element that was not asked for is null, and its id reads as 0.
        EXPECT_EQ(mfcx::GetDlgCtrlID(edit.GetSpin()), c.spin ? 101 : 0);
        EXPECT_EQ(mfcx::GetDlgCtrlID(edit.GetDropDown()), c.dropDown ? 102 : 0);
    }
}

TEST_F(AttachedEdit, WithoutAFrameThereIsNoBorderAndTheOuterRectangleTakesInTheButtons)
{
    dialog.resize(240, 100);
    // Created one after the other, these two are neighbours in the focus chain, so finding the
    // edit next to the first proves that it was put between them.
    QLineEdit before(&dialog), after(&dialog);
    dialog.show();
    // Has to happen before Attach, which makes a border only for a framed edit.
    edit.setFrameShape(QFrame::NoFrame);
    ASSERT_TRUE(edit.CreateEditWindow(&dialog, QRect(10, 10, 160, 24), 1000, &before));
    EXPECT_TRUE(edit.isVisible()); // added to a shown dialog
    EXPECT_EQ(before.nextInFocusChain(), &edit);
    EXPECT_EQ(mfcx::GetDlgCtrlID(&edit), 1000);
    ASSERT_TRUE(edit.Attach(true, true));
    EXPECT_TRUE(edit.GetSpin()->isVisible());
    EXPECT_EQ(edit.GetBorder(), nullptr);
    QRect outer;
    edit.GetOuterWindowRect(outer);
    EXPECT_EQ(outer, QRect(dialog.mapToGlobal(QPoint(10, 10)), QSize(160, 24)));
    // The two buttons come out of the given width: 128 remain for the edit, while the outer
    // rectangle keeps the full 160.
    EXPECT_EQ(edit.width(), 160 - 32);
}

TEST_F(AttachedEdit, MovingOrHidingTheEditTakesTheElementsAlong)
{
    Place(24, true, true);
    // The elements are siblings of the edit, so Qt does not move them along. Constant offsets show
    // that the control does it.
    const QPoint spinOffset = edit.GetSpin()->pos() - edit.pos();
    const QPoint borderOffset = edit.GetBorder()->pos() - edit.pos();
    edit.move(edit.pos() + QPoint(30, 40));
    EXPECT_EQ(edit.GetSpin()->pos() - edit.pos(), spinOffset);
    EXPECT_EQ(edit.GetBorder()->pos() - edit.pos(), borderOffset);
    const int width = edit.width();
    edit.resize(width + 20, edit.height());
    // Resizing the edit sets the edit's own width; the elements shift to the right instead of
    // taking their space out of it.
    EXPECT_EQ(edit.width(), width + 20);
    // The spin, 16 wide, stands between the edit and the drop-down button.
    EXPECT_EQ(edit.GetDropDown()->x(), edit.x() + edit.width() + 16);
    QRect outer;
    edit.GetOuterWindowRect(outer);
    EXPECT_EQ(outer, QRect(edit.GetBorder()->mapToGlobal(QPoint()), edit.GetBorder()->size()));

    edit.hide();
    EXPECT_TRUE(edit.GetBorder()->isHidden());
    EXPECT_TRUE(edit.GetSpin()->isHidden());
    EXPECT_TRUE(edit.GetDropDown()->isHidden());
    edit.show();
    EXPECT_TRUE(edit.GetDropDown()->isVisible());
}

TEST_F(AttachedEdit, SpinAndDropDownClicksStepAndOpenTheCurrentPart)
{
    using mfcx::testing::kDegrees;
    using mfcx::testing::kHemisphere;
    Place(24, true, true);
    edit.setFocus(Qt::TabFocusReason);
    QCoreApplication::processEvents();
    EXPECT_TRUE(edit.GetSpin()->isEnabled()); // degrees step
    EXPECT_FALSE(edit.GetDropDown()->isEnabled());

    QTest::mouseClick(edit.GetSpin()->UpButton(), Qt::LeftButton);
    // Each click only posts a message, so the step happens here. The second click then finds the
    // part already set.
    QCoreApplication::processEvents();
    QTest::mouseClick(edit.GetSpin()->UpButton(), Qt::LeftButton);
    QCoreApplication::processEvents();
    QTest::mouseClick(edit.GetSpin()->DownButton(), Qt::LeftButton);
    QCoreApplication::processEvents();
    // The first step gives the unset part its default.
    EXPECT_EQ(edit.steps, (std::vector<std::pair<int, int>>{{kDegrees, 0}, {kDegrees, 1}, {kDegrees, -1}}));
    // The default 0, then up to 1 and back down to 0.
    EXPECT_EQ(edit.GetPart(kDegrees), 0);
    // Clicking an element must leave the focus in the edit, because losing it disables both
    // elements.
    EXPECT_TRUE(edit.hasFocus());
    QTest::keyClick(&edit, Qt::Key_Up); // as the spin's up arrow
    EXPECT_EQ(edit.steps.back(), (std::pair<int, int>{kDegrees, 1}));
    EXPECT_EQ(edit.GetPart(kDegrees), 1);

    // The second space leaves the minutes, so the hemisphere becomes current, a part with choices
    // that enables the drop-down button.
    QTest::keyClicks(&edit, u"45 30 "_s);
    ASSERT_EQ(edit.GetToken(edit.GetCurrent()).m_partType, kHemisphere);
    EXPECT_TRUE(edit.GetDropDown()->isEnabled());
    QTest::mouseClick(edit.GetDropDown(), Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_EQ(edit.popups, std::vector<int>{kHemisphere});
    EXPECT_EQ(edit.textCursor().selectedText(), u"?"_s); // the part stays selected

    // Leaving the control puts the elements to sleep; read-only keeps them so.
    QLineEdit other(&dialog);
    other.show();
    other.setFocus(Qt::TabFocusReason);
    EXPECT_FALSE(edit.GetDropDown()->isEnabled());
    edit.SetReadOnly(true);
    edit.setFocus(Qt::TabFocusReason);
    EXPECT_FALSE(edit.GetDropDown()->isEnabled());
    EXPECT_FALSE(edit.GetSpin()->isEnabled());
}

TEST_F(AttachedEdit, VisibleLinesComeFromTheFontHeightAndAZeroHeightCountsOne)
{
    struct SCase
    {
        int lfHeight;
        int editHeight;
        int lines;
    };
    // With a 12-pixel font a height of 44 gives two lines, and 90 still gives two. A font height
    // of 0 gives one line even at 44, where a plain division by it would fail.
    for (const SCase c : {SCase{-12, 22, 1}, SCase{-12, 44, 2}, SCase{-12, 90, 2}, SCase{0, 44, 1}})
    {
        SCOPED_TRACE(c.lfHeight * 1000 + c.editHeight);
        zvtest::CMessageRecorder dialog;
        CLatitudeWidget edit(&dialog);
        // Set before the font, since the line count is read straight after SetLogFont and depends
        // on both heights.
        edit.setGeometry(10, 10, 160, c.editHeight);
        LOGFONTW font = mfcx::CLogFont(&dialog.font()).m_logFont;
        font.lfHeight = c.lfHeight;
        edit.SetLogFont(font);
        EXPECT_EQ(edit.GetVisibleLines(), c.lines);
    }
}

TEST_F(AttachedEdit, ATallControlBreaksTheLineAndTheUnderlinedFontMarksAValidValue)
{
    // Set before Place, so the text is laid out with the break from the start.
    edit.lineBreakPart = mfcx::testing::kMinutes;
    Place(44, true, true);
    edit.SetLatitude(45, 30, 0);
    EXPECT_EQ(edit.toPlainText(), u"45\u00B0\n30' N"_s);
    // The break counts as one character in the text, the newline in front of the minutes.
    EXPECT_EQ(edit.GetLineBreakWidth(), 1);
    EXPECT_TRUE(edit.font().underline());
    // The underlined variant keeps the size, so a value that becomes valid does not change the
    // height of its text.
    EXPECT_EQ(edit.font().pixelSize(), dialog.font().pixelSize());
    // One missing part is enough to make the value incomplete and bring the plain font back.
    edit.SetPart(mfcx::testing::kMinutes, CLatitudeEdit::Unset);
    EXPECT_FALSE(edit.font().underline());
}

// The items of a context menu as (command id, enabled), "Convert to" as id 0.
std::vector<std::pair<int, bool>> MenuItems(QMenu* menu)
{
    // Separators are left out, so a comparison covers the commands, their order and their state,
    // but not the grouping.
    std::vector<std::pair<int, bool>> items;
    for (QAction* action : menu->actions())
        if (!action->isSeparator())
            items.emplace_back(action->menu() ? 0 : mfcx::CCommandManager::GetCommandId(action),
                               action->isEnabled());
    return items;
}

TEST_F(AttachedEdit, TheContextMenuGreysWhatCannotBeDone)
{
    using namespace mfcx;
    Place(24, true, true);
    edit.SetLatitude(45, 30, 0);
    struct SCase
    {
        bool readOnly;
        bool selection;
        const char16_t* clipboard;
        bool cut, copy, paste, del, selectAll, clearAll;
    };
    // Cut and delete need a selection and a writable control, copy only a selection. Paste needs
    // text on the clipboard and a writable control, clear all only the latter. Select all is
    // enabled in each of the three cases.
    for (const SCase c : {SCase{false, false, u"12", false, false, true, false, true, true},
                          SCase{false, true, u"", true, true, false, true, true, true},
                          SCase{true, true, u"12", false, true, false, false, true, false}})
    {
        SCOPED_TRACE(c.readOnly * 2 + c.selection);
        {
            // Opening for writing empties the clipboard, so an empty text needs no SetText. The
            // block ends the object before the control looks at the clipboard itself.
            winx::CClipboard clipboard;
            if (*c.clipboard)
                clipboard.SetText(QString::fromUtf16(c.clipboard));
        }
        edit.SetReadOnly(c.readOnly);
        QTextCursor cursor = edit.textCursor();
        cursor.setPosition(0);
        // Selects the first two characters, 45, or nothing.
        cursor.setPosition(c.selection ? 2 : 0, QTextCursor::KeepAnchor);
        edit.setTextCursor(cursor);
        QMenu* menu = edit.CreateContextMenu();
        // "Convert to" is greyed because this control appends no conversions.
        EXPECT_EQ(MenuItems(menu), (std::vector<std::pair<int, bool>>{{0, false},
                                                                      {ID_EDIT_CUT, c.cut},
                                                                      {ID_EDIT_COPY, c.copy},
                                                                      {ID_EDIT_PASTE, c.paste},
                                                                      {ID_EDIT_CLEAR, c.del},
                                                                      {ID_EDIT_SELECT_ALL, c.selectAll},
                                                                      {ID_EDIT_CLEAR_ALL, c.clearAll}}));
        // The menu was not shown, so no closing deletes it.
        delete menu;
    }
}

// A control with one conversion, as the distance control offers them.
class CConvertingWidget : public CLatitudeWidget
{
public:
    void AppendConversionMenu(QMenu* convertTo) override
    {
        QAction* item = convertTo->addAction(u"to decimal degrees"_s);
        // The id is what ties the item to its conversion; the test below reads it back as 40200.
        mfcx::CCommandManager::SetCommandId(item, kFirstConversionId);
    }
};

TEST_F(MultiWordEdit, ConversionsMakeConvertToAvailable)
{
    QWidget dialog;
    CConvertingWidget edit;
    edit.CreateEditWindow(&dialog, QRect(10, 10, 160, 24), 1000);
    edit.RebuildTokens();
    QMenu* menu = edit.CreateContextMenu();
    // "Convert to" comes first in the menu, and one appended item is enough to enable it.
    const QAction* convertTo = menu->actions().front();
    ASSERT_NE(convertTo->menu(), nullptr);
    EXPECT_TRUE(convertTo->isEnabled());
    EXPECT_EQ(mfcx::CCommandManager::GetCommandId(convertTo->menu()->actions().front()), 40200);
    delete menu;
}

TEST_F(AttachedEdit, CutCopiesThenClearsAndReadOnlyRefusesIt)
{
    using namespace mfcx;
    Place(24, true, true);
    edit.SetLatitude(45, 30, 1);
    winx::CClipboard{}; // opened for writing, it empties the clipboard
    edit.SetReadOnly(true);
    EXPECT_TRUE(edit.OnEditCommand(ID_EDIT_SELECT_ALL));
    // The result says that the command id is known, not that something changed: a read-only
    // control returns true and leaves text and clipboard alone.
    EXPECT_TRUE(edit.OnEditCommand(ID_EDIT_CUT));
    EXPECT_EQ(edit.toPlainText(), u"45\u00B0 30' S"_s);
    QString copied;
    // Opened with true, the clipboard can be read without being emptied.
    winx::CClipboard(true).GetText(copied);
    EXPECT_TRUE(copied.isEmpty()) << copied.toStdString();

    edit.SetReadOnly(false);
    // The selection made while the control was read-only still covers the whole text, so the cut
    // copies all of it and then unsets the parts.
    EXPECT_TRUE(edit.OnEditCommand(ID_EDIT_CUT));
    winx::CClipboard(true).GetText(copied);
    EXPECT_EQ(copied, u"45\u00B0 30' S"_s);
    EXPECT_EQ(edit.GetPart(mfcx::testing::kDegrees), CLatitudeEdit::Unset);
    EXPECT_FALSE(edit.IsValueValid());

    edit.SetLatitude(45, 30, 1);
    EXPECT_TRUE(edit.OnEditCommand(ID_EDIT_CLEAR_ALL));
    // Clearing leaves the placeholders of the unset parts, not an empty text.
    EXPECT_EQ(edit.toPlainText(), u"nn\u00B0 nn' ?"_s);
    // The conversion ids belong to derived controls, so the base class does not claim them.
    EXPECT_FALSE(edit.OnEditCommand(40200));
}

// Two controls, valid and incomplete, attached with both elements.
QImage ControlPair()
{
    zvtest::CMessageRecorder dialog;
    dialog.setAutoFillBackground(true);
    dialog.resize(200, 72);
    // Declared after the dialog, so both edits are gone before their parent is destroyed.
    CLatitudeWidget valid, incomplete;
    for (auto [edit, top] : {std::pair{&valid, 8}, std::pair{&incomplete, 40}})
    {
        edit->CreateEditWindow(&dialog, QRect(8, top, 184, 24), 1000 + top);
        edit->RebuildTokens();
        edit->Attach(true, true);
        edit->setFocusPolicy(Qt::NoFocus); // no blinking caret in the picture
    }
    // Only this one gets a value; the other keeps its placeholders and the plain font.
    valid.SetLatitude(45, 30, 1);
    dialog.show();
    QCoreApplication::processEvents();
    return dialog.grab().toImage();
}

TEST_F(MultiWordEdit, GoldenValidAndIncompleteControlsInBothStyles)
{
    EXPECT_TRUE(zvtest::MatchesGolden(ControlPair(), u"libs/mfcx/widgets/golden/MultiWordEdit_fusion.png"_s));
    // Each call of ControlPair builds new controls, so the second pair is created entirely under
    // this style.
    zvtest::CScopedStyle classic(u"windows"_s);
    EXPECT_TRUE(
        zvtest::MatchesGolden(ControlPair(), u"libs/mfcx/widgets/golden/MultiWordEdit_windows.png"_s));
}
} // namespace
