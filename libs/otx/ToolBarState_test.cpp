#include "otx/ToolBarState.h"

#include "mfcx/widgets/WindowFacts.h"
#include "otx/CustomizeDialog.h"
#include "pmx/ProfilePrivate.h"
#include "testing/ScopedProfile.h"
#include "testing/widgets/WidgetTest.h"

#include <QMainWindow>
#include <QTest>
#include <QToolBar>

using namespace Qt::StringLiterals;

namespace
{
const QString kSection = u"Main frame"_s;

// A record whose stored text is given.
class CTextRecord : public pmx::CProfileString
{
public:
    explicit CTextRecord(QString text = {}) : m_text(std::move(text)) {}
    QString text() const { return m_text; }

protected:
    void Store(const QString& text) override { m_text = text; }
    QString Load() override { return m_text; }

private:
    QString m_text;
};

class CNamedCustomize : public otx::CCustomizeDialog
{
public:
    using CCustomizeDialog::CCustomizeDialog;
    QString name;

protected:
    QString AskToolBarName() override { return name; }
};

// The frame's default bars: the standard toolbar and a chart toolbar, both at the top.
class CFrame : public QMainWindow
{
public:
    CFrame()
    {
        standard = addToolBar(u"Standard"_s);
        standard->setObjectName(u"Standard"_s);
        mfcx::SetDlgCtrlID(standard, otx::AFX_IDW_TOOLBAR);
        standard->addAction(u"Open"_s);
        chart = addToolBar(u"Chart"_s);
        chart->setObjectName(u"Chart"_s);
        chart->addAction(u"Zoom"_s);
        setCentralWidget(new QWidget);
        resize(500, 300);
        move(40, 40);
    }
    QStringList BarNames() const
    {
        QStringList names;
        for (const QToolBar* bar : findChildren<QToolBar*>(QString(), Qt::FindDirectChildrenOnly))
            names << bar->objectName();
        return names;
    }
    QToolBar* Bar(const QString& name) const
    {
        return findChild<QToolBar*>(name, Qt::FindDirectChildrenOnly);
    }

    QToolBar* standard;
    QToolBar* chart;
};

using ToolBarState = zvtest::WidgetTest;

TEST_F(ToolBarState, NewToolbarFloatsBelowTheStandardToolbar)
{
    CFrame frame;
    frame.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
    CNamedCustomize dialog(&frame);
    dialog.name = u"Mine"_s;
    QToolBar* mine = dialog.NewToolBar();
    ASSERT_NE(mine, nullptr);
    EXPECT_TRUE(mine->isFloating());
    EXPECT_TRUE(mine->isVisible());
    EXPECT_EQ(mine->orientation(), Qt::Horizontal);
    EXPECT_EQ(mine->pos(), frame.standard->mapToGlobal(QPoint(5, frame.standard->height() + 5)));

    // Without a standard toolbar the new one floats at 5,5 in the frame.
    mfcx::SetDlgCtrlID(frame.standard, 0);
    dialog.name = u"Other"_s;
    QToolBar* other = dialog.NewToolBar();
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(other->pos(), frame.mapToGlobal(QPoint(5, 5)));
}

TEST_F(ToolBarState, SavedLayoutBringsBackUserBarsAndPlaces)
{
    zvtest::CScopedProfile profile;
    QPoint floatedAt;
    {
        CFrame frame;
        frame.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
        frame.addToolBar(Qt::BottomToolBarArea, frame.chart);
        QToolBar* mine = otx::AddNewToolBar(frame, u"Mine, with a comma"_s);
        otx::FloatToolBar(frame, *mine, frame.mapToGlobal(QPoint(100, 120)));
        floatedAt = mine->pos();
        frame.standard->hide();
        otx::SaveBarState(frame, kSection);
    }
    CFrame frame;
    ASSERT_TRUE(otx::LoadBarState(frame, kSection));
    frame.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
    EXPECT_EQ(frame.BarNames(), (QStringList{u"Standard"_s, u"Chart"_s, u"Mine, with a comma"_s}));
    EXPECT_EQ(frame.toolBarArea(frame.chart), Qt::BottomToolBarArea);
    EXPECT_FALSE(frame.standard->isVisible());
    QToolBar* mine = frame.Bar(u"Mine, with a comma"_s);
    ASSERT_NE(mine, nullptr);
    EXPECT_TRUE(mine->isFloating());
    EXPECT_EQ(mine->pos(), floatedAt);

    // Saved again, the user's bar is listed once.
    CTextRecord record;
    otx::WriteBarState(record, otx::GetBarState(frame));
    record.Flush();
    const auto again = otx::ReadBarState(record);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->newBars, QStringList{u"Mine, with a comma"_s});
}

TEST_F(ToolBarState, BadSavedLayoutKeepsTheDefaultBars)
{
    CFrame good;
    const QString layout = QString::fromLatin1(good.saveState(1).toBase64());
    struct Case
    {
        QString text;
        bool reads;
    };
    const Case cases[] = {
        {{}, false},
        {u"2,0,"_s + layout, false},        // another format
        {u"1,-1,"_s + layout, false},       // bad count
        {u"1,101,"_s + layout, false},      // too many bars
        {u"1,1,,"_s + layout, false},       // empty name
        {u"1,2,A,A,"_s + layout, false},    // repeated name
        {u"1,0,"_s, false},                 // no layout
        {u"1,0,QUJD!"_s, false},            // not base64
        {u"1,0,\u00e9AAA"_s, false},        // not Latin-1
        {u"1,0,QUJDRA=="_s, true},          // base64, but no layout
        {u"1,1,Mine,QUJDRA=="_s, true},     // ... and a user bar that must not stay
        {u"1,1,Mine,/wAAAAEAAAAA"_s, true}, // a layout header of another version
        {u"x,1,Mine,"_s + layout, false},
    };
    for (const Case& c : cases)
    {
        CTextRecord record(c.text);
        const auto state = otx::ReadBarState(record);
        EXPECT_EQ(state.has_value(), c.reads) << c.text.toStdString();
        CFrame frame;
        frame.addToolBar(Qt::LeftToolBarArea, frame.chart);
        if (state)
        {
            EXPECT_FALSE(otx::SetBarState(frame, *state)) << c.text.toStdString();
        }
        frame.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
        EXPECT_EQ(frame.BarNames(), (QStringList{u"Standard"_s, u"Chart"_s})) << c.text.toStdString();
        EXPECT_EQ(frame.toolBarArea(frame.chart), Qt::LeftToolBarArea);
        EXPECT_TRUE(frame.standard->isVisible());
    }

    // Nothing saved yet: the defaults stay.
    zvtest::CScopedProfile profile;
    CFrame frame;
    EXPECT_FALSE(otx::LoadBarState(frame, kSection));
    EXPECT_EQ(frame.BarNames(), (QStringList{u"Standard"_s, u"Chart"_s}));
}
} // namespace
