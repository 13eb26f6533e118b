/*
 * Checks the text pane as a live widget: following appended text, passing clicked addresses to the
 * owner, and enabling menu items. The first two tests show their pane, since scroll ranges and
 * cursor rectangles come from its layout. The first also builds its state step by step, so the
 * order of its calls matters, while the menu test starts every case with a fresh pane.
 */
#include "mfcx/widgets/XRichEditCtrl.h"

#include "testing/widgets/WidgetTest.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QClipboard>
#include <QMenu>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>

#include <array>
#include <memory>

using namespace mfcx;

namespace
{
class XRichEdit : public zvtest::WidgetTest
{
};

TEST_F(XRichEdit, AppendFollowsTheEndOnlyWhenTheCaretWasOnTheLastLine)
{
    CXRichEditCtrl log;
    log.setReadOnly(true);
    // Forty lines cannot fit in 80 pixels, so the scroll bar has a real range; with none, value
    // and maximum would both be 0 and prove nothing.
    log.resize(200, 80);
    log.show();
    QStringList lines;
    for (int i = 0; i < 40; ++i)
        lines << QStringLiteral("line %1").arg(i);
    log.SetText(lines.join(QLatin1Char('\n')));
    auto* bar = log.verticalScrollBar();
    log.AppendText(QStringLiteral("next"));
    EXPECT_EQ(bar->value(), bar->maximum());
    EXPECT_TRUE(log.toPlainText().endsWith(QStringLiteral("line 39\nnext\n")));

    // The reader scrolled up and selected a word: both stay.
    QTextCursor word(log.document()->findBlockByNumber(2));
    // The selection covers "line" in block 2, far above the last block, so the next append must
    // take the branch that restores the cursor.
    word.movePosition(QTextCursor::EndOfWord, QTextCursor::KeepAnchor);
    log.setTextCursor(word);
    bar->setValue(0);
    log.AppendText(QStringLiteral("more"));
    EXPECT_EQ(bar->value(), 0);
    EXPECT_EQ(log.textCursor().selectedText(), QStringLiteral("line"));

    // An empty text adds nothing, not even a line break.
    const QString before = log.toPlainText();
    log.AppendText(QString());
    EXPECT_EQ(log.toPlainText(), before);
    EXPECT_GT(log.GetRequestedRect().height(), log.height());
}

TEST_F(XRichEdit, OnlyACtrlClickOnAnAddressReachesTheOwner)
{
    QStringList links;
    CXRichEditCtrl pane([&](const QString& link) { links << link; });
    pane.setReadOnly(true);
    pane.resize(400, 100);
    pane.show();
    pane.SetText(QStringLiteral("see https://tides.example/port?id=3 for more"));
    QTextCursor at(pane.document());
    // The address starts at position 4, so 10 lies inside it and 1 lies in "see". cursorRect
    // answers in viewport coordinates, which the clicks need.
    at.setPosition(10);
    const QPoint onLink = pane.cursorRect(at).center();
    at.setPosition(1);
    const QPoint offLink = pane.cursorRect(at).center();

    // The first click lacks the Ctrl key and the second misses the address, so neither may reach
    // the callback.
    QTest::mouseClick(pane.viewport(), Qt::LeftButton, {}, onLink);
    QTest::mouseClick(pane.viewport(), Qt::LeftButton, Qt::ControlModifier, offLink);
    EXPECT_TRUE(links.isEmpty());
    QTest::mouseClick(pane.viewport(), Qt::LeftButton, Qt::ControlModifier, onLink);
    EXPECT_EQ(links, QStringList{QStringLiteral("https://tides.example/port?id=3")});
}

TEST_F(XRichEdit, TheEditMenuGreysWhatCannotBeDone)
{
    struct SCase
    {
        bool readOnly;
        bool select; // a word
        bool selectAll;
        QString clipboard;
        std::array<bool, 4> enabled; // Copy, Cut, Paste, Select All
    };
    // The rows separate the conditions: read-only blocks Cut and Paste, a missing selection blocks
    // Copy and Cut, an empty clipboard blocks Paste, and a full selection blocks Select All.
    const SCase cases[] = {
        {true, false, false, QStringLiteral("x"), {false, false, false, true}},
        {true, true, false, QStringLiteral("x"), {true, false, false, true}},
        {false, true, false, QStringLiteral("x"), {true, true, true, true}},
        {false, false, true, QString(), {true, true, false, false}},
    };
    for (const SCase& c : cases)
    {
        CXRichEditCtrl pane;
        pane.SetText(QStringLiteral("alpha beta"));
        pane.setReadOnly(c.readOnly);
        QApplication::clipboard()->setText(c.clipboard);
        QTextCursor cursor(pane.document());
        if (c.select)
            cursor.movePosition(QTextCursor::EndOfWord, QTextCursor::KeepAnchor);
        // SetText left the caret at the end; this cursor starts at 0, so the word it selects is
        // "alpha". selectAll has to come afterwards or this call would undo it.
        pane.setTextCursor(cursor);
        if (c.selectAll)
            pane.selectAll();
        // The menu is a child of the pane but the caller owns it; declared after the pane, it is
        // destroyed first and leaves the pane nothing to delete.
        std::unique_ptr<QMenu> menu(pane.CreateEditMenu());
        const auto actions = menu->actions();
        ASSERT_EQ(actions.size(), 4);
        EXPECT_EQ(actions[0]->text(), QStringLiteral("Copy\tctrl+C"));
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(actions[i]->isEnabled(), c.enabled[std::size_t(i)]) << i << c.readOnly << c.select;
    }
}
} // namespace
