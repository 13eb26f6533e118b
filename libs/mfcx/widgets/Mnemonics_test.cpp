#include "mfcx/widgets/Mnemonics.h"

#include "mfcx/widgets/XDialog.h"
#include "mfcx/widgets/XPropPage.h"
#include "testing/widgets/WidgetTest.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTest>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace
{
TEST(Mnemonics, MarksBeforeLettersAndDigitsCountAndDoubledOnesStandForThemselves)
{
    const struct
    {
        const char16_t* text;
        bool has;
        const char16_t* stripped;
    } cases[] = {
        {u"A&vailable Columns:", true, u"Available Columns:"},
        {u"&1 Recent", true, u"1 Recent"},
        {u"Sun & Moon", false, u"Sun  Moon"},
        {u"R&&D", false, u"R&D"},
        {u"R&&&D", true, u"R&D"},
        {u"Trailing &", false, u"Trailing &"},
        {u"", false, u""},
    };
    for (const auto& c : cases)
    {
        const QString text = QString::fromUtf16(c.text);
        SCOPED_TRACE(text.toStdString());
        EXPECT_EQ(mfcx::HasMnemonic(text), c.has);
        EXPECT_EQ(mfcx::StripMnemonic(text), QString::fromUtf16(c.stripped));
    }
}

using LabelMnemonics = zvtest::WidgetTest;

// A dialog's static texts once shown: a mnemonic leads to the next control that takes the focus, as in a
// dialog's tab order; a text with nothing after it loses its marks; others stay as they are.
TEST_F(LabelMnemonics, LeadToTheNextControlOnceTheDialogIsShown)
{
    mfcx::CXDialog dialog;
    auto* available = new QLabel(u"A&vailable:"_s, &dialog);
    auto* note = new QLabel(u"Sun & Moon"_s, &dialog); // not a mnemonic: skipped as the next control too
    auto* list = new QListWidget(&dialog);
    auto* rich = new QLabel(u"<b>&amp;Bold</b>"_s, &dialog);
    auto* edit = new QLineEdit(&dialog);
    auto* own = new QLabel(u"&Own buddy:"_s, &dialog);
    own->setBuddy(list);
    auto* last = new QLabel(u"La&st"_s, &dialog);
    EXPECT_EQ(available->buddy(), nullptr);

    dialog.show();
    EXPECT_EQ(available->buddy(), list);
    EXPECT_EQ(note->buddy(), nullptr);
    EXPECT_EQ(note->text(), u"Sun & Moon"_s);
    EXPECT_EQ(rich->buddy(), nullptr);
    EXPECT_EQ(own->buddy(), list);
    // Nothing after it but the wrap to the first control: Windows would take that one too.
    EXPECT_EQ(last->buddy(), list);
    EXPECT_EQ(last->text(), u"La&st"_s);

    // Alt and the letter move the focus.
    QApplication::setActiveWindow(&dialog);
    edit->setFocus();
    QTest::keyClick(&dialog, Qt::Key_V, Qt::AltModifier);
    EXPECT_TRUE(list->hasFocus());
}

TEST_F(LabelMnemonics, ATextWithNoControlToLeadToLosesItsMarks)
{
    mfcx::CXDialog dialog;
    auto* label = new QLabel(u"Di&splayed && shown"_s, &dialog);
    auto* box = new QCheckBox(u"&Box"_s, &dialog);
    box->setFocusPolicy(Qt::NoFocus);
    dialog.show();
    EXPECT_EQ(label->buddy(), nullptr);
    EXPECT_EQ(label->text(), u"Displayed & shown"_s);
}

// A property page binds its labels when it is first made ready.
TEST_F(LabelMnemonics, PagesBindTheirLabelsWhenFirstReady)
{
    mfcx::CXPropPage page({}, u"Page"_s);
    auto* label = new QLabel(u"&Name:"_s, &page);
    auto* edit = new QLineEdit(&page);
    page.EnsureInitialised();
    EXPECT_EQ(label->buddy(), edit);
}
} // namespace
