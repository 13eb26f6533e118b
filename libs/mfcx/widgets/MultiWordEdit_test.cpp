#include "mfcx/widgets/MultiWordEdit.h"

#include "mfcx/MultiWordEditTesting.h"
#include "pmx/LocaleProvider.h"
#include "testing/widgets/WidgetTest.h"
#include "winx/MessageEvent.h"

#include <QCoreApplication>
#include <QTest>

#include <utility>
#include <vector>

namespace
{
using mfcx::testing::CLatitudeEdit;

// The latitude token set of the headless tests on the widget.
class CLatitudeWidget : public mfcx::CMultiWordEdit
{
public:
    using CMultiWordEdit::CMultiWordEdit;
    void BuildTokens() override { mfcx::testing::AddLatitudeTokens(*this); }
};

// Records the messages posted to it.
class CReceiver : public QObject
{
public:
    bool event(QEvent* event) override
    {
        if (event->type() != winx::CMessageEvent::EventType())
            return QObject::event(event);
        const auto* message = static_cast<winx::CMessageEvent*>(event);
        posts.emplace_back(message->m_message, int(message->m_wParam));
        return true;
    }
    std::vector<std::pair<UINT, int>> posts;
};

class MultiWordEdit : public zvtest::WidgetTest
{
protected:
    pmx::CScopedLocaleProvider locale{pmx::CFixedLocaleProvider::EnglishUS()};
};

TEST_F(MultiWordEdit, KeysThroughTheWidgetGiveTheModelsTextAndParts)
{
    const char16_t* sequences[] = {u"45\u00B030N", u"7 59 s", u"4x", u"123", u"45d3S"};
    for (const char16_t* keys : sequences)
    {
        SCOPED_TRACE(QString::fromUtf16(keys).toStdString());
        mfcx::testing::CFakeSurface surface;
        CLatitudeEdit model(surface);
        model.RebuildTokens();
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
            model.OnChar(*p);
            QTest::keyClicks(&edit, QString(QChar(*p)));
        }
        EXPECT_EQ(edit.toPlainText(), surface.text);
        for (const int part : {CLatitudeEdit::Degrees, CLatitudeEdit::Minutes, CLatitudeEdit::Hemisphere})
            EXPECT_EQ(edit.GetPart(part), model.GetPart(part));
    }
}

TEST_F(MultiWordEdit, ValidityIsPostedAndShownByTheUnderline)
{
    CReceiver receiver;
    QWidget window;
    CLatitudeWidget edit(&window);
    edit.SetNotifyMessages(0x8064, 0x8065, &receiver);
    edit.setGeometry(10, 10, 160, 24);
    edit.RebuildTokens();
    window.show();
    edit.setFocus(Qt::TabFocusReason);
    QCoreApplication::processEvents();
    QTest::keyClicks(&edit, QStringLiteral("45\u00B030N"));
    QCoreApplication::processEvents();
    EXPECT_TRUE(edit.font().underline());
    ASSERT_GE(receiver.posts.size(), 3u);
    EXPECT_EQ(receiver.posts[receiver.posts.size() - 3], (std::pair<UINT, int>{0x8065, 1}));
    QTest::keyClick(&edit, Qt::Key_Backspace);
    EXPECT_FALSE(edit.font().underline());
}

TEST_F(MultiWordEdit, EnterAndEscapePassToTheDialog)
{
    QWidget window;
    CLatitudeWidget edit(&window);
    edit.RebuildTokens();
    for (const int key : {int(Qt::Key_Return), int(Qt::Key_Escape)})
    {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QCoreApplication::sendEvent(&edit, &press);
        EXPECT_FALSE(press.isAccepted());
    }
}
} // namespace
