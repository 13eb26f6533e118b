/*
 * Drives real property sheets and wizards with clicks, keys, closes and direct calls, then checks
 * pages, buttons, colours and stored data. Most pages edit one text of a small model: a change in
 * the edit marks the page modified, an exchange carries the text into the page, and a store
 * carries it from there to the model. Flags in the model make it refuse a store or a close, and
 * its counters show how often each was asked. Closing is partly posted, so several cases run the
 * event loop before they look at visibility. Tests that set process-wide state, such as resources,
 * the main window or the layout direction, put it back before they end.
 */
#include "mfcx/widgets/XPropSheet.h"

#include "mfcx/CommandIds.h"
#include "mfcx/widgets/DlgPositioner.h"
#include "mfcx/widgets/Resources.h"
#include "mfcx/widgets/SystemMetrics.h"
#include "mfcx/widgets/WindowFacts.h"
#include "mfcx/widgets/XListCtrl.h"

#include "testing/TestData.h"
#include "win/Layout.h"
#include "testing/widgets/GoldenImage.h"
#include "testing/widgets/WidgetTest.h"

#include <QCheckBox>
#include <QApplication>
#include <QComboBox>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <QWindow>

using namespace mfcx;

namespace
{
// The page gives its edit this id and the exchange looks the edit up by it, so both places must
// use the same number.
constexpr int kEdit = 10;

// Stands in for the data behind a page. It lives outside the page, so a test can change it behind
// the page's back and still read it after the sheet has closed.
struct SModel
{
    QString text = QStringLiteral("start");
    // While set, StoreToModel fails before it touches the text or the count.
    bool refuse = false;
    // Counts successful stores only, so 0 proves that nothing reached the model.
    int stores = 0;
    // Counts the questions asked before a close, including those answered with no.
    int queries = 0;
    bool agreeToClose = true;
};

// A page with one validated edit over the model: "bad" fails the exchange.
class CTextPage : public CXPropPage
{
public:
    // The page keeps a reference to the model, so the model must outlive it; the tests declare the
    // model before the sheet or keep it in the fixture.
    explicit CTextPage(SModel& model) : CXPropPage({}, QStringLiteral("Text")), m_model(model)
    {
        m_edit = new QLineEdit(this);
        SetDlgCtrlID(m_edit, kEdit);
        // textChanged also fires for setText, not just for typing, so tests can modify the page
        // from code. It stays silent when the new text equals the old one.
        connect(m_edit, &QLineEdit::textChanged, this, [this] { OnChangeCommand(); });
    }
    // Fills the page's copy only; the edit shows it once DoDataExchange runs in the loading
    // direction.
    void RefreshFromModel() override { m_text = m_model.text; }
    // Stores the page's copy, not the edit's current text, so a saving exchange has to run first.
    // A refusal leaves the model as it was.
    bool StoreToModel() override
    {
        if (m_model.refuse)
            return false;
        m_model.text = m_text;
        ++m_model.stores;
        return true;
    }
    bool OnQueryCancel() override
    {
        ++m_model.queries;
        return m_model.agreeToClose;
    }
    // Works in both directions: loading writes m_text to the edit, saving reads the edit back. A
    // failed save leaves m_text at its last accepted value, so "bad" never gets into it.
    void DoDataExchange(CDataExchange& dx) override
    {
        auto* edit = static_cast<QLineEdit*>(dx.PrepareEditCtrl(kEdit));
        if (!dx.m_bSaveAndValidate)
            edit->setText(m_text);
        else if (edit->text() == QLatin1String("bad"))
            dx.Fail();
        else
            m_text = edit->text();
    }
    QLineEdit* m_edit;
    QString m_text;
    SModel& m_model;
};

class XPropSheet : public zvtest::WidgetTest
{
protected:
    // The cast is unchecked, so the id must belong to a push button of the sheet.
    QPushButton* Button(CXPropSheet& sheet, int id)
    {
        return static_cast<QPushButton*>(GetDlgItem(&sheet, id));
    }

    // Runs the sheet modally and lets the action drive it once the loop runs.
    template <class F> int RunModal(CXPropSheet& sheet, F action)
    {
        // DoModal blocks, so the action is queued beforehand; a zero timer fires only when an
        // event loop runs, here the modal one. The action has to end the sheet, or DoModal would
        // not return.
        QTimer::singleShot(0, &sheet, action);
        return sheet.DoModal();
    }

    SModel m_a, m_b;
};

TEST_F(XPropSheet, TheFirstChangeTurnsCloseIntoOkAndEnablesCancelAndApply)
{
    CXPropSheet sheet;
    auto page = std::make_shared<CTextPage>(m_a);
    sheet.AddSharedPage(page);
    sheet.Create();
    // Filling the edit at initialisation is not a change.
    EXPECT_EQ(page->m_edit->text(), QStringLiteral("start"));
    EXPECT_FALSE(page->IsModified());
    EXPECT_EQ(Button(sheet, IDOK)->text(), QStringLiteral("Close"));
    EXPECT_FALSE(Button(sheet, IDCANCEL)->isEnabled());
    EXPECT_FALSE(Button(sheet, ID_APPLY_NOW)->isEnabled());
    EXPECT_TRUE(Button(sheet, IDOK)->isDefault());

    // The typed letter lands after the loaded text, which is why the model later reads "startx".
    QTest::keyClicks(page->m_edit, QStringLiteral("x"));
    EXPECT_TRUE(page->IsModified());
    EXPECT_EQ(Button(sheet, IDOK)->text(), QStringLiteral("OK"));
    EXPECT_TRUE(Button(sheet, IDCANCEL)->isEnabled());
    EXPECT_TRUE(Button(sheet, ID_APPLY_NOW)->isEnabled());

    // Apply stores without closing: the page is clean again, so the buttons return to the state
    // they had before the edit.
    QTest::mouseClick(Button(sheet, ID_APPLY_NOW), Qt::LeftButton);
    EXPECT_EQ(m_a.text, QStringLiteral("startx"));
    EXPECT_FALSE(page->IsModified());
    EXPECT_EQ(Button(sheet, IDOK)->text(), QStringLiteral("Close"));
    EXPECT_FALSE(Button(sheet, ID_APPLY_NOW)->isEnabled());
}

TEST_F(XPropSheet, ModalOkAnswersWhetherAnythingWasStored)
{
    {
        CXPropSheet sheet;
        sheet.AddSharedPage(std::make_shared<CTextPage>(m_a));
        // The button still ends the sheet when nothing was changed, but the answer is IDCANCEL, so
        // a caller can tell that there is nothing new to read.
        EXPECT_EQ(RunModal(sheet, [&] { QTest::mouseClick(Button(sheet, IDOK), Qt::LeftButton); }), IDCANCEL);
        // Apply exists only on modeless sheets.
        EXPECT_FALSE(Button(sheet, ID_APPLY_NOW)->isEnabled());
    }
    {
        CXPropSheet sheet;
        auto page = std::make_shared<CTextPage>(m_a);
        sheet.AddSharedPage(page);
        EXPECT_EQ(RunModal(sheet,
                           [&]
                           {
                               // The page is modified by now, so Apply stays disabled because the
                               // sheet is modal, not because there is nothing to apply.
                               page->m_edit->setText(QStringLiteral("new"));
                               EXPECT_FALSE(Button(sheet, ID_APPLY_NOW)->isEnabled());
                               QTest::mouseClick(Button(sheet, IDOK), Qt::LeftButton);
                           }),
                  IDOK);
        EXPECT_EQ(m_a.text, QStringLiteral("new"));
    }
}

TEST_F(XPropSheet, ARefusingPageKeepsTheSheetOpenAndLaterPagesUnapplied)
{
    CXPropSheet sheet;
    auto first = std::make_shared<CTextPage>(m_a);
    auto second = std::make_shared<CTextPage>(m_b);
    sheet.AddSharedPage(first);
    sheet.AddSharedPage(second);
    sheet.Create();
    first->m_edit->setText(QStringLiteral("one"));
    // Leaving the first page is allowed because "one" passes its exchange. The page remains
    // modified, so two pages now wait to be applied.
    sheet.SetActivePage(1);
    second->m_edit->setText(QStringLiteral("two"));
    m_a.refuse = true;

    // The click comes from the second page, yet the first is applied first. Its refusal stops the
    // run, so the second model sees no store although it would have accepted one.
    QTest::mouseClick(Button(sheet, IDOK), Qt::LeftButton);
    // A close may be posted rather than immediate; without this the sheet could look open merely
    // because the event had not arrived yet.
    QCoreApplication::processEvents();
    EXPECT_TRUE(sheet.isVisible());
    EXPECT_TRUE(first->IsModified());
    EXPECT_TRUE(second->IsModified());
    EXPECT_EQ(m_b.stores, 0);

    // Both edits survived the refusal, so a second click is enough to store both and hide the
    // sheet.
    m_a.refuse = false;
    QTest::mouseClick(Button(sheet, IDOK), Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_EQ(m_a.text, QStringLiteral("one"));
    EXPECT_EQ(m_b.text, QStringLiteral("two"));
    EXPECT_FALSE(sheet.isVisible());
}

// The sheet opens with room for its largest page in each direction, as the pages were sized.
TEST_F(XPropSheet, AModelessSheetOpensWithRoomForEveryPage)
{
    // The second pass builds a wizard, which shows its pages without tabs, so both kinds of page
    // area are covered.
    for (const bool tabs : {true, false})
    {
        CXPropSheet sheet(nullptr, false, !tabs);
        auto wide = std::make_shared<CTextPage>(m_a);
        // Neither page is largest in both directions: 460 by 180 and 260 by 380 together need an
        // area of 460 by 380.
        wide->resize(460, 180);
        auto tall = std::make_shared<CTextPage>(m_b);
        tall->resize(260, 380);
        sheet.AddSharedPage(wide);
        sheet.AddSharedPage(tall);
        // Create(false) initialises and sizes the sheet but leaves showing it to the caller, so
        // the size tested is the one the sheet chose for itself.
        sheet.Create(false);
        sheet.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&sheet));
        for (CTextPage* page : {wide.get(), tall.get()})
        {
            // Pages share one area, so each is measured while active and against both maxima; the
            // tall page, for instance, must also be at least 460 wide.
            sheet.SetActivePage(page == wide.get() ? 0 : 1);
            QCoreApplication::processEvents();
            EXPECT_GE(page->width(), 460) << tabs;
            EXPECT_GE(page->height(), 380) << tabs;
        }
        sheet.hide();
    }
}

TEST_F(XPropSheet, AModelessSheetOpensWithEveryTabLabelInView)
{
    // Eight narrow pages whose labels together are far wider than any page (and than the 200 pixels a
    // scrolling tab bar asks of Qt's tab widget).
    CXPropSheet sheet;
    std::vector<std::shared_ptr<CTextPage>> pages;
    for (int i = 0; i < 8; ++i)
    {
        // The models merely alternate; what matters here is that there are eight labels over pages
        // only 120 pixels wide.
        auto& page = pages.emplace_back(std::make_shared<CTextPage>(i % 2 ? m_a : m_b));
        page->resize(120, 80);
        sheet.AddSharedPage(page);
    }
    sheet.Create(false);
    sheet.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&sheet));
    auto* tabs = sheet.findChild<QTabBar*>();
    ASSERT_NE(tabs, nullptr);
    ASSERT_EQ(tabs->count(), 8);
    // Guards the test itself: if the labels fitted into 200 pixels, the checks below would pass
    // without the sheet making any extra room.
    ASSERT_GT(tabs->sizeHint().width(), 200);
    for (int i = 0; i < tabs->count(); ++i)
    {
        // A tab that is scrolled out of view has a rectangle reaching outside the bar, so
        // containment means the whole label is visible.
        const QRect tab = tabs->tabRect(i);
        EXPECT_TRUE(tabs->rect().contains(tab)) << i << " at " << tab.x() << "+" << tab.width() << " of "
                                                << tabs->width();
    }
    // The user may still make it narrower: the tabs scroll then.
    EXPECT_LT(sheet.minimumSizeHint().width(), tabs->sizeHint().width());
}

TEST_F(XPropSheet, AModelessSheetAsksItsPagesThenDiscardsAndHides)
{
    CXPropSheet sheet;
    auto page = std::make_shared<CTextPage>(m_a);
    sheet.AddSharedPage(page);
    sheet.Create();
    page->m_edit->setText(QStringLiteral("edit"));

    // The page is asked once and says no, so the sheet stays open and the edit is kept.
    m_a.agreeToClose = false;
    sheet.close();
    QCoreApplication::processEvents();
    EXPECT_EQ(m_a.queries, 1);
    EXPECT_TRUE(sheet.isVisible());
    EXPECT_TRUE(page->IsModified());

    m_a.agreeToClose = true;
    sheet.close();
    // The first close only asks; the posted second one hides.
    EXPECT_TRUE(sheet.isVisible());
    QCoreApplication::processEvents();
    // Two in total: one for the refused close and one for the agreed one. The posted close that
    // hides the sheet does not ask again.
    EXPECT_EQ(m_a.queries, 2);
    EXPECT_FALSE(sheet.isVisible());
    // Discarding clears the modified flag without a store, which is why the count stays 0 and the
    // model keeps "start".
    EXPECT_FALSE(page->IsModified());
    EXPECT_EQ(m_a.stores, 0);
    EXPECT_EQ(m_a.text, QStringLiteral("start"));
    // Shown again by its owner, it reads the model afresh.
    sheet.show();
    // Activation brings the page up to date, so the edit holds the model's text and not the
    // discarded "edit".
    page->OnSetActive();
    EXPECT_EQ(page->m_edit->text(), QStringLiteral("start"));
}

TEST_F(XPropSheet, EscapeAndTheTitleBarCloseEndAModalSheetAsCancelled)
{
    struct SCase
    {
        bool modify;
        bool escape; // else the title-bar close
    };
    // Covers both ways out, with and without a change. Each pass has its own model and sheet, so
    // no count or flag carries over.
    for (const SCase c : {SCase{false, true}, SCase{true, true}, SCase{true, false}, SCase{false, false}})
    {
        SModel model;
        CXPropSheet sheet;
        auto page = std::make_shared<CTextPage>(model);
        sheet.AddSharedPage(page);
        const int result = RunModal(sheet,
                                    [&]
                                    {
                                        if (c.modify)
                                            page->m_edit->setText(QStringLiteral("changed"));
                                        // Escape reaches the sheet as the Cancel command through
                                        // reject(), while close() goes through the close event;
                                        // both must end the modal loop with the same answer.
                                        if (c.escape)
                                            QTest::keyClick(&sheet, Qt::Key_Escape);
                                        else
                                            sheet.close();
                                    });
        EXPECT_EQ(result, IDCANCEL) << c.modify << c.escape;
        EXPECT_EQ(model.stores, 0);
        // The close discards the edits; Escape ends the sheet with them unread.
        if (!c.escape)
        {
            EXPECT_FALSE(page->IsModified());
        }
    }
}

TEST_F(XPropSheet, EscapeClosesAModelessSheetWithoutChanges)
{
    CXPropSheet sheet;
    sheet.AddSharedPage(std::make_shared<CTextPage>(m_a));
    sheet.Create();
    // Cancel is disabled while nothing is modified, yet Escape must still close the sheet, and it
    // asks the page first just as a close does.
    QTest::keyClick(&sheet, Qt::Key_Escape);
    QCoreApplication::processEvents();
    EXPECT_EQ(m_a.queries, 1);
    EXPECT_FALSE(sheet.isVisible());
}

TEST_F(XPropSheet, AnInvalidControlKeepsItsTabButAWizardMovesOnAndAppliesOnNext)
{
    {
        CXPropSheet sheet;
        auto first = std::make_shared<CTextPage>(m_a);
        sheet.AddSharedPage(first);
        sheet.AddSharedPage(std::make_shared<CTextPage>(m_b));
        sheet.Create();
        // The exchange fails on this text, so the page cannot be left while it is there.
        first->m_edit->setText(QStringLiteral("bad"));
        auto* tabs = static_cast<QTabWidget*>(GetDlgItem(&sheet, kSheetTabId));
        // The tab widget has been told to switch, so the sheet has to set it back. Both indices
        // are checked because a tab bar on 1 over an active page 0 would be out of step.
        tabs->setCurrentIndex(1);
        EXPECT_EQ(tabs->currentIndex(), 0);
        EXPECT_EQ(sheet.GetActiveIndex(), 0);
        first->m_edit->setText(QStringLiteral("good"));
        tabs->setCurrentIndex(1);
        EXPECT_EQ(sheet.GetActiveIndex(), 1);
    }
    {
        CXPropSheet wizard(nullptr, false, true);
        auto first = std::make_shared<CTextPage>(m_a);
        auto second = std::make_shared<CTextPage>(m_b);
        wizard.AddSharedPage(first);
        wizard.AddSharedPage(second);
        wizard.Create();
        // Unmodified: Next neither validates nor stores.
        first->m_edit->blockSignals(true);
        // With signals blocked the page does not learn of the change. It holds a text that would
        // fail validation but does not count as modified.
        first->m_edit->setText(QStringLiteral("bad"));
        first->m_edit->blockSignals(false);
        QTest::mouseClick(Button(wizard, ID_WIZNEXT), Qt::LeftButton);
        EXPECT_EQ(wizard.GetActiveIndex(), 1);
        EXPECT_EQ(m_a.stores, 0);

        // This change is signalled, so page 1 is modified, and its model is then told to refuse.
        second->m_edit->setText(QStringLiteral("stored"));
        m_b.refuse = true;
        // Back moves although the page it leaves is modified and its model refuses: going back
        // does not depend on a store.
        QTest::mouseClick(Button(wizard, ID_WIZBACK), Qt::LeftButton);
        EXPECT_EQ(wizard.GetActiveIndex(), 0);
        // The first click goes from the unmodified page 0 to page 1. After the second the wizard
        // is still on page 1 with its edit pending, since the model refuses.
        QTest::mouseClick(Button(wizard, ID_WIZNEXT), Qt::LeftButton);
        QTest::mouseClick(Button(wizard, ID_WIZNEXT), Qt::LeftButton);
        EXPECT_EQ(wizard.GetActiveIndex(), 1);
        EXPECT_TRUE(second->IsModified());

        m_b.refuse = false;
        // Back and Finish are flags 1 and 4, so 5 is passed; Next (2) is not among them and gets
        // hidden. The last argument hides Cancel.
        wizard.SetWizardButtonsEx(PSWIZB_BACK | PSWIZB_FINISH, true);
        EXPECT_FALSE(Button(wizard, IDCANCEL)->isVisible());
        EXPECT_FALSE(Button(wizard, ID_WIZNEXT)->isVisible());
        // Finish stores the edit that was refused before, then hides the wizard.
        QTest::mouseClick(Button(wizard, ID_WIZFINISH), Qt::LeftButton);
        EXPECT_EQ(m_b.text, QStringLiteral("stored"));
        EXPECT_FALSE(wizard.isVisible());
    }
}

TEST_F(XPropSheet, RefreshWaitsWhileThePageHoldsEdits)
{
    CXPropSheet sheet;
    auto first = std::make_shared<CTextPage>(m_a);
    auto second = std::make_shared<CTextPage>(m_b);
    sheet.AddSharedPage(first);
    sheet.AddSharedPage(second);
    sheet.Create();
    first->m_edit->setText(QStringLiteral("mine"));
    m_a.text = QStringLiteral("model");
    m_b.text = QStringLiteral("model b");
    sheet.RefreshPages();
    // The modified page keeps the user's value; the inactive one waits for its activation.
    EXPECT_EQ(first->m_edit->text(), QStringLiteral("mine"));
    EXPECT_FALSE(first->IsRefreshRequested());
    // A request to a page that holds edits is only recorded: the flag turns on and the text stays
    // "mine", so the user's input is not overwritten.
    first->RequestRefresh();
    EXPECT_TRUE(first->IsRefreshRequested());
    EXPECT_EQ(first->m_edit->text(), QStringLiteral("mine"));
    EXPECT_TRUE(second->IsRefreshRequested());
    // Activation carries out the waiting refresh. Filling the edit emits textChanged too, but that
    // must not mark the page as modified.
    sheet.SetActivePage(second);
    EXPECT_EQ(second->m_edit->text(), QStringLiteral("model b"));
    EXPECT_FALSE(second->IsModified());
}

// A page holding one control of each kind the read-only walk treats differently.
class CControlsPage : public CXPropPage
{
public:
    CControlsPage()
    {
        lineEdit = new QLineEdit(this);
        plainEdit = new QPlainTextEdit(this);
        richEdit = new QTextEdit(this);
        presetEdit = new QLineEdit(this);
        // Set by the page before the sheet switches anything, so going back to writable must not
        // undo it; the same goes for the disabled check box below.
        presetEdit->setReadOnly(true);
        label = new QLabel(QStringLiteral("label"), this);
        check = new QCheckBox(this);
        presetCheck = new QCheckBox(this);
        presetCheck->setEnabled(false);
        push = new QPushButton(this);
        combo = new QComboBox(this);
        list = new CXListCtrl(this);
    }
    QLineEdit* lineEdit;
    QPlainTextEdit* plainEdit;
    QTextEdit* richEdit;
    QLineEdit* presetEdit;
    QLabel* label;
    QCheckBox* check;
    QCheckBox* presetCheck;
    QPushButton* push;
    QComboBox* combo;
    CXListCtrl* list;
};

TEST_F(XPropSheet, ReadOnlyChangesAndRestoresExactlyTheControlsItMarked)
{
    CXPropSheet sheet;
    auto page = std::make_shared<CControlsPage>();
    sheet.AddSharedPage(page);
    sheet.Create();
    // Taken before the switch, because read-only replaces this colour and the end of the test
    // needs the original to compare with.
    const QColor base = page->richEdit->palette().color(QPalette::Base);

    sheet.SetReadOnly(true);
    EXPECT_TRUE(page->lineEdit->isReadOnly());
    EXPECT_TRUE(page->plainEdit->isReadOnly());
    EXPECT_TRUE(page->richEdit->isReadOnly());
    // A read-only rich edit takes the button colour as its background, so it looks as inactive as
    // the other controls.
    EXPECT_EQ(page->richEdit->palette().color(QPalette::Base),
              page->richEdit->palette().color(QPalette::Button));
    // Labels and push buttons stay enabled: a label holds no input, and the page's buttons remain
    // usable on a read-only sheet.
    EXPECT_TRUE(page->label->isEnabled());
    EXPECT_TRUE(page->push->isEnabled());
    EXPECT_FALSE(page->check->isEnabled());
    EXPECT_FALSE(page->combo->isEnabled());
    EXPECT_TRUE(page->list->IsReadOnly());
    // The mark records that the sheet, not the page, changed the control. It is what lets the way
    // back tell lineEdit from presetEdit, which are both read-only at this point.
    for (QWidget* w : std::initializer_list<QWidget*>{page->lineEdit, page->plainEdit, page->richEdit,
                                                      page->check, page->combo})
        EXPECT_TRUE(GetWindowUserData(w) & kPageMarkBit) << w->metaObject()->className();
    // These were already read-only or disabled, or are of a kind left alone, so they carry no mark
    // and will not be touched on the way back.
    for (QWidget* w :
         std::initializer_list<QWidget*>{page->presetEdit, page->presetCheck, page->label, page->push})
        EXPECT_EQ(GetWindowUserData(w), 0u) << w->metaObject()->className();

    // Going back undoes marked controls and removes their marks, so a later switch to read-only
    // starts from unmarked ones.
    sheet.SetReadOnly(false);
    EXPECT_FALSE(page->lineEdit->isReadOnly());
    EXPECT_FALSE(page->plainEdit->isReadOnly());
    EXPECT_FALSE(page->richEdit->isReadOnly());
    EXPECT_EQ(page->richEdit->palette().color(QPalette::Base), base);
    EXPECT_TRUE(page->check->isEnabled());
    EXPECT_TRUE(page->combo->isEnabled());
    EXPECT_FALSE(page->list->IsReadOnly());
    // What the page's own logic set stays.
    EXPECT_TRUE(page->presetEdit->isReadOnly());
    EXPECT_FALSE(page->presetCheck->isEnabled());
    for (QWidget* w : page->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        EXPECT_EQ(GetWindowUserData(w) & kPageMarkBit, 0u);
}

TEST_F(XPropSheet, AHeaderAndFooterTakeTheirIdsAroundTheTabs)
{
    class CHeaderSheet : public CXPropSheet
    {
    public:
        QWidget* GetHeaderWnd() override
        {
            // Created on the first call and returned on later ones, so repeated calls get the same
            // widget. The sheet is its parent and deletes it.
            return header ? header : header = new QLabel(QStringLiteral("h"), this);
        }
        QWidget* GetFooterWnd() override
        {
            return footer ? footer : footer = new QLabel(QStringLiteral("f"), this);
        }
        QWidget* header = nullptr;
        QWidget* footer = nullptr;
    };
    CHeaderSheet sheet;
    sheet.AddSharedPage(std::make_shared<CTextPage>(m_a));
    sheet.Create();
    QWidget* tabs = GetDlgItem(&sheet, kSheetTabId);
    EXPECT_EQ(GetDlgItem(&sheet, kSheetHeaderId), sheet.header);
    EXPECT_EQ(GetDlgItem(&sheet, kSheetFooterId), sheet.footer);
    // From top to bottom the order is header, tabs, footer, buttons. Equality is allowed, so
    // neighbours may touch without a gap.
    EXPECT_LE(sheet.header->geometry().bottom(), tabs->geometry().top());
    EXPECT_GE(sheet.footer->geometry().top(), tabs->geometry().bottom());
    EXPECT_LE(sheet.footer->geometry().bottom(), Button(sheet, IDOK)->geometry().top());
}
} // namespace

namespace
{
TEST_F(XPropSheet, AModifiedSheetIsDrawnInBothStyles)
{
    for (const char* style : {"fusion", "windows"})
    {
        SCOPED_TRACE(style);
        // The style is in place before the sheet is built, so sizes and drawing both come from it.
        zvtest::CScopedStyle scoped{QString::fromLatin1(style)};
        SModel first, second;
        CXPropSheet sheet;
        auto page = std::make_shared<CTextPage>(first);
        sheet.AddSharedPage(page);
        auto other = std::make_shared<CTextPage>(second);
        sheet.AddSharedPage(other);
        sheet.Create();
        // A fixed size keeps the picture independent of the size the sheet would choose for its
        // contents.
        sheet.resize(320, 180);
        // Modifies the page, so the picture shows OK with Cancel and Apply enabled. Each style has
        // its own reference image, for example PropSheet_fusion.png.
        page->m_edit->setText(QStringLiteral("Cowes"));
        QCoreApplication::processEvents();
        EXPECT_TRUE(zvtest::MatchesGolden(
            sheet.grab().toImage(),
            QStringLiteral("libs/mfcx/widgets/golden/PropSheet_%1.png").arg(QString::fromLatin1(style))));
    }
}
} // namespace

namespace
{
TEST_F(XPropSheet, PagesWithAnIconShowItOnTheirTab)
{
    // The two classes below return this same number; if one changes, the others must follow, or no
    // image is found under the id.
    constexpr int kIcon = 4711;
    CResourceRegistry::Instance().SetImage(
        kIcon, zvtest::SourceFile(QStringLiteral("libs/mfcx/testdata/icons/set.ico")));
    class CIconPage : public CTextPage
    {
    public:
        using CTextPage::CTextPage;
        int GetPageIconId() const override { return 4711; }
    };
    class CIconSheet : public CXPropSheet
    {
    public:
        int GetIconId() const override { return 4711; }
    };
    {
        CIconSheet sheet;
        sheet.AddSharedPage(std::make_shared<CTextPage>(m_a));
        sheet.Create();
        // Added after Create on purpose: a tab that joins a running sheet must get its icon as
        // well.
        sheet.AddSharedPage(std::make_shared<CIconPage>(m_b));
        auto* tabs = static_cast<QTabWidget*>(GetDlgItem(&sheet, kSheetTabId));
        // The sheet's own icon goes to the window only; a page that names none keeps a bare tab.
        EXPECT_TRUE(tabs->tabIcon(0).isNull());
        EXPECT_FALSE(tabs->tabIcon(1).isNull());
        EXPECT_FALSE(sheet.windowIcon().isNull());
    }
    // The registry is shared by the whole process, so the image is removed for later tests, after
    // the sheet that used it is gone.
    CResourceRegistry::Instance().Clear();
}
} // namespace

namespace
{
// A page that handles one accelerator command, and windows that take help and print.
class CCommandPage : public CTextPage
{
public:
    explicit CCommandPage(SModel& model) : CTextPage(model)
    {
        OnCommand(ID_EDIT_COPY, [this](int) { ++copies; });
    }
    int copies = 0;
};

// Serves both as the main window and as an owner that takes commands. It would accept print as
// well, so a print count of 0 shows that the command never got this far.
class CMainWindow : public QWidget, public CCmdTarget
{
public:
    CMainWindow()
    {
        OnCommand(ID_HELP, [this](int) { ++helps; });
        OnCommand(ID_FILE_PRINT, [this](int) { ++prints; });
    }
    int helps = 0;
    int prints = 0;
};

TEST_F(XPropSheet, AcceleratorsReachThePageThenTheOwnerThenTheMainWindowButPrintStopsAtThePage)
{
    constexpr int kTable = 5301;
    // Has to be registered before the sheet is first shown, since that is when the table is read.
    CResourceRegistry::Instance().SetAccelerators(kTable,
                                                  {{QKeySequence(Qt::CTRL | Qt::Key_R), ID_EDIT_COPY},
                                                   {QKeySequence(Qt::Key_F1), ID_HELP},
                                                   {QKeySequence(Qt::CTRL | Qt::Key_P), ID_FILE_PRINT}});
    CMainWindow main;
    CDlgMonitor::SetMainWindow(&main);
    enum EOwner
    {
        none,
        plain,
        target
    };
    // Three owners: none, a plain widget that cannot take commands, and one that can. The first
    // two must let help go on to the main window.
    for (const EOwner owned : {none, plain, target})
    {
        SCOPED_TRACE(int(owned));
        // Both owners are declared before the sheet, so the sheet is destroyed first; otherwise
        // its owner would try to delete a child that lives on the stack.
        QWidget plainOwner;
        CMainWindow targetOwner;
        QWidget* owner = owned == plain ? &plainOwner : owned == target ? &targetOwner : nullptr;
        CXPropSheet sheet(owner);
        auto page = std::make_shared<CCommandPage>(m_a);
        sheet.AddSharedPage(page);
        sheet.SetAcceleratorId(kTable);
        if (owner)
            owner->show();
        sheet.Create();
        sheet.activateWindow();
        // Shortcuts are matched against the active window, so the keys below would go unnoticed
        // without this wait.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&sheet));
        QTest::keyClick(page->m_edit, Qt::Key_R, Qt::ControlModifier);
        EXPECT_EQ(page->copies, 1);
        // The main window lives through all three passes and its count must start at 0 each time;
        // the target owner is new in each pass.
        main.helps = 0;
        QTest::keyClick(page->m_edit, Qt::Key_F1);
        // An owner that takes the command has it; otherwise the main window.
        EXPECT_EQ(targetOwner.helps, owned == target ? 1 : 0);
        EXPECT_EQ(main.helps, owned == target ? 0 : 1);
        // A page with nothing to print prints nothing, not the owner's window either.
        QTest::keyClick(page->m_edit, Qt::Key_P, Qt::ControlModifier);
        // The print counts are not reset, so 0 here also covers the earlier passes.
        EXPECT_EQ(main.prints + targetOwner.prints, 0);
    }
    // A sheet that is the main window does not send help on to itself.
    CXPropSheet sheet;
    // The route ends at the main window, which is now the sheet itself. It must answer false
    // instead of calling itself again and again.
    CDlgMonitor::SetMainWindow(&sheet);
    EXPECT_FALSE(sheet.OnCmdMsg(ID_HELP, ECmdCode::command, nullptr));
    // The sheet is about to be destroyed, and the registered pointer must not outlive it.
    CDlgMonitor::SetMainWindow(nullptr);
    CResourceRegistry::Instance().Clear();
}

TEST_F(XPropSheet, OnlyIconButtonsOfAPageShowTheirTextAsTooltip)
{
    class CButtonPage : public CTextPage
    {
    public:
        using CTextPage::CTextPage;
        void OnInitPage() override
        {
            auto* icon = new QPushButton(QStringLiteral("Copy the table to the clipboard"), this);
            // The icon is what decides: with it the text becomes the tooltip, while the button
            // below has text that can already be read on its face.
            icon->setIcon(QIcon(MakePlaceholderImage(1, QSize(16, 16))));
            SetDlgCtrlID(icon, 21);
            auto* plain = new QPushButton(QStringLiteral("Details"), this);
            SetDlgCtrlID(plain, 22);
        }
    };
    CXPropSheet sheet;
    auto page = std::make_shared<CButtonPage>(m_a);
    sheet.AddSharedPage(page);
    sheet.Create();
    QString text;
    EXPECT_TRUE(page->OnToolTipNeedText(21, &text));
    EXPECT_EQ(text, QStringLiteral("Copy the table to the clipboard"));
    EXPECT_FALSE(page->OnToolTipNeedText(22, &text));
    // An edit and an id of 0 give no tooltip either; the answer is false, not a failure.
    EXPECT_FALSE(page->OnToolTipNeedText(kEdit, &text));
    EXPECT_FALSE(page->OnToolTipNeedText(0, &text));
    // The page answers the control's own tooltip request.
    QWidget* icon = GetDlgItem(page.get(), 21);
    // Sent to the button and not to the page, as Qt does when the mouse rests on it; the page has
    // to pick it up from there.
    QHelpEvent help(QEvent::ToolTip, QPoint(2, 2), icon->mapToGlobal(QPoint(2, 2)));
    EXPECT_TRUE(QApplication::sendEvent(icon, &help));
    EXPECT_TRUE(help.isAccepted());
}

TEST_F(XPropSheet, ARightToLeftProcessMirrorsAModelessSheet)
{
    // Applies to the whole process, so it is reset as soon as the first sheet exists. That sheet
    // stays mirrored, and the next one must come out unmirrored.
    win::SetProcessDefaultLayout(win::LAYOUT_RTL);
    CXPropSheet mirrored;
    mirrored.AddSharedPage(std::make_shared<CTextPage>(m_a));
    mirrored.Create();
    win::SetProcessDefaultLayout(0);
    CXPropSheet plain;
    plain.AddSharedPage(std::make_shared<CTextPage>(m_b));
    plain.Create();
    EXPECT_EQ(mirrored.layoutDirection(), Qt::RightToLeft);
    EXPECT_EQ(plain.layoutDirection(), Qt::LeftToRight);
    // Checks the real placement as well as the flag: OK lies left of Apply in the plain sheet and
    // right of it in the mirrored one.
    EXPECT_LT(Button(plain, IDOK)->x(), Button(plain, ID_APPLY_NOW)->x());
    EXPECT_GT(Button(mirrored, IDOK)->x(), Button(mirrored, ID_APPLY_NOW)->x());
}

TEST_F(XPropSheet, AMinimisedSheetLeavesItsOwnerAndGoesBackWhenRestored)
{
    QWidget owner;
    owner.show();
    CXPropSheet sheet(&owner);
    sheet.AddSharedPage(std::make_shared<CTextPage>(m_a));
    sheet.Create();
    QWindow* ownerWindow = owner.windowHandle();
    ASSERT_EQ(sheet.windowHandle()->transientParent(), ownerWindow);
    sheet.showMinimized();
    // Only the link between the native windows is cut, so the sheet no longer depends on its owner
    // while minimised; the owner is remembered for the way back.
    EXPECT_EQ(sheet.windowHandle()->transientParent(), nullptr);
    EXPECT_EQ(sheet.GetSavedOwner(), &owner);
    sheet.showNormal();
    EXPECT_EQ(sheet.windowHandle()->transientParent(), ownerWindow);
    EXPECT_EQ(sheet.GetSavedOwner(), nullptr);
    // The widget's parent is the same as before, so ownership in Qt's sense is intact.
    EXPECT_EQ(sheet.parentWidget(), &owner);

    // A sheet without an owner has nothing to leave.
    CXPropSheet alone;
    alone.AddSharedPage(std::make_shared<CTextPage>(m_b));
    alone.Create();
    alone.showMinimized();
    EXPECT_EQ(alone.GetSavedOwner(), nullptr);
}
} // namespace

namespace
{
// Turns a palette entry into a Qt colour. The lowest byte is red, so 0x336699 gives red 0x99,
// green 0x66 and blue 0x33; the top byte is masked off as it is not part of the colour.
QColor DisplayColour(int index)
{
    const COLORREF c = GetDisplayPaletteColour(index) & 0xFFFFFF;
    return QColor(GetRValue(c), GetGValue(c), GetBValue(c));
}

TEST_F(XPropSheet, PagesTakeTheDisplayPalettesColoursAtDuskAndNightAndGiveThemBackAtDaylight)
{
    // Declared before the sheet that observes it, so it is still there when the sheet is
    // destroyed.
    CInterestSubject_DisplayPalette subject;
    SModel model;
    CXPropSheet sheet;
    auto page = std::make_shared<CTextPage>(model);
    auto* label = new QLabel(QStringLiteral("High Water"), page.get());
    sheet.AddSharedPage(page);
    sheet.Create();
    const QPalette daylight = QApplication::palette();
    // The order matters: 3 to 4 changes between two dark types, and going to 0 twice proves that
    // daylight colours return each time, not just after the first change.
    for (const int type : {3, 4, 0, 4, 0})
    {
        SCOPED_TRACE(type);
        subject.SetPaletteSettings(pmx::SDisplayPaletteSettings{type, 1.0, 1.0}, false);
        QCoreApplication::processEvents();
        const bool night = type >= 3;
        const QColor fill = night ? DisplayColour(18) : daylight.color(QPalette::Window);
        const QColor text = night ? DisplayColour(0) : daylight.color(QPalette::WindowText);
        EXPECT_EQ(sheet.palette().color(QPalette::Window), fill);
        EXPECT_EQ(page->palette().color(QPalette::Window), fill);
        EXPECT_EQ(label->palette().color(QPalette::WindowText), text);
        // The edit's background takes colour 18 like the window around it, so it does not stay
        // bright at night.
        EXPECT_EQ(page->m_edit->palette().color(QPalette::Base),
                  night ? DisplayColour(18) : daylight.color(QPalette::Base));
        // A system colour asked for through a child must match the sheet's palette, so code that
        // paints with such colours follows the change too.
        EXPECT_EQ(GetSysColor(label, COLOR_BTNFACE), GetSysColor(sheet.palette(), COLOR_BTNFACE));
        // If background and text were the same colour, the checks above could not tell a mix-up of
        // the two.
        EXPECT_NE(DisplayColour(18), DisplayColour(0));
    }
    // The last type was 0, so a child's colour is once more the one used by the whole application.
    EXPECT_EQ(GetSysColor(label, COLOR_BTNFACE), GetSysColor(COLOR_BTNFACE));
}
} // namespace
