/*
 * Checks the links between documents and views, the fan-out of updates and the way commands climb
 * from a view to its document. The test document and views record what reaches them: views append
 * updates to a log that the test owns and passes by reference, and commands go into each object's
 * own list. Lifetimes matter, since some tests destroy a view or a document while the other still
 * stands.
 */
#include "mfcx/widgets/Document.h"

#include "mfcx/CommandIds.h"
#include "mfcx/widgets/CommandManager.h"
#include "testing/widgets/WidgetTest.h"

#include <QAction>
#include <QLineEdit>
#include <QTest>

#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace mfcx;

namespace
{
struct SUpdate
{
    std::string view;
    CView* sender;
    LPARAM hint;
    QString text;
};

class CStationDoc : public CDocument
{
public:
    CStationDoc()
    {
        OnCommand(ID_EDIT_SELECT_ALL, [this](int) { ran.push_back("doc"); });
    }
    std::vector<std::string> ran;
    int viewListChanges = 0;

protected:
    void OnChangedViewList() override { ++viewListChanges; }
};

class CTextView : public QLineEdit, public CView
{
public:
    CTextView(std::string name, std::vector<SUpdate>& log) : m_name(std::move(name)), m_log(log)
    {
        OnCommand(ID_EDIT_COPY, [this](int) { ran.push_back(m_name); });
    }
    QWidget* GetViewWidget() override { return this; }
    void OnUpdate(CView* sender, LPARAM hint, const std::any& hintObject) override
    {
        // The pointer form of any_cast gives null for an empty or differently typed hint, so such
        // an update logs an empty text instead of throwing.
        const auto* text = std::any_cast<QString>(&hintObject);
        m_log.push_back({m_name, sender, hint, text ? *text : QString()});
        if (onUpdate)
            onUpdate();
    }
    std::vector<std::string> ran;
    std::function<void()> onUpdate;

private:
    std::string m_name;
    std::vector<SUpdate>& m_log;
};

class DocumentView : public zvtest::WidgetTest
{
};

TEST_F(DocumentView, UpdateAllViewsSkipsTheSenderAndPassesTheHint)
{
    std::vector<SUpdate> log;
    CStationDoc doc;
    CTextView a("a", log), b("b", log), c("c", log);
    for (CView* view : {static_cast<CView*>(&a), static_cast<CView*>(&b), static_cast<CView*>(&c)})
        doc.AddView(view);
    EXPECT_EQ(doc.viewListChanges, 3);

    doc.UpdateAllViews(&b, 7, QStringLiteral("Dover"));
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].view, "a");
    EXPECT_EQ(log[1].view, "c");
    EXPECT_EQ(log[1].sender, &b);
    EXPECT_EQ(log[1].hint, 7);
    EXPECT_EQ(log[1].text, QStringLiteral("Dover"));

    log.clear();
    doc.UpdateAllViews(nullptr);
    EXPECT_EQ(log.size(), 3u);
}

TEST_F(DocumentView, ViewRemovedDuringAnUpdateIsNotCalled)
{
    std::vector<SUpdate> log;
    CStationDoc doc;
    CTextView a("a", log);
    auto b = std::make_unique<CTextView>("b", log);
    doc.AddView(&a);
    doc.AddView(b.get());
    // Destroys b while the document is still walking its views; b's base destructor takes it off
    // the list, so the walk passes it over and the log holds a's entry alone.
    a.onUpdate = [&] { b.reset(); };
    doc.UpdateAllViews(nullptr);
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(doc.GetViews().size(), 1u);
}

TEST_F(DocumentView, ViewsAndDocumentForgetEachOtherWhenDestroyed)
{
    std::vector<SUpdate> log;
    // Declared outside the block so that it outlives both documents; the last check then sees the
    // pointer that the document's destructor cleared.
    CTextView a("a", log);
    {
        CStationDoc doc;
        CStationDoc other;
        doc.AddView(&a);
        other.AddView(&a);
        EXPECT_TRUE(doc.GetViews().empty()) << "a view belongs to one document";
        EXPECT_EQ(a.GetDocument(), &other);
        {
            CTextView b("b", log);
            other.AddView(&b);
        }
        EXPECT_EQ(other.GetViews().size(), 1u);
    }
    EXPECT_EQ(a.GetDocument(), nullptr);
}

TEST_F(DocumentView, CommandsReachTheViewThenItsDocument)
{
    std::vector<SUpdate> log;
    CStationDoc doc;
    CTextView view("view", log);
    doc.AddView(&view);
    CCommandManager commands(&view, &view);
    EXPECT_TRUE(commands.Execute(ID_EDIT_COPY));
    EXPECT_TRUE(commands.Execute(ID_EDIT_SELECT_ALL));
    // Neither the view nor the document has a handler for this one, so nothing takes it.
    EXPECT_FALSE(commands.Execute(ID_EDIT_PASTE));
    EXPECT_EQ(view.ran, std::vector<std::string>{"view"});
    EXPECT_EQ(doc.ran, std::vector<std::string>{"doc"});
}

TEST_F(DocumentView, InitialUpdateAndActivationDefaults)
{
    std::vector<SUpdate> log;
    CStationDoc doc;
    QWidget frame;
    // The frame owns both as their Qt parent. It is declared after the log and the document, so
    // the views go first and can still reach the document as they leave it.
    auto* a = new CTextView("a", log);
    auto* b = new CTextView("b", log);
    a->setParent(&frame);
    b->setParent(&frame);
    doc.AddView(a);
    doc.AddView(b);
    a->OnInitialUpdate();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].sender, nullptr);

    frame.show();
    frame.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&frame));
    b->OnActivateView(true, b, a);
    EXPECT_TRUE(b->hasFocus());
    a->OnActivateView(false, b, a);
    EXPECT_TRUE(b->hasFocus());
}
} // namespace
