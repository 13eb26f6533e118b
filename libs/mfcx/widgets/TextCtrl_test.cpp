/*
 * Drives the edit control and the hyperlink control with simulated keys and clicks. A recording
 * parent collects the messages the edit posts, so a test can compare both their content and their
 * order; warnings are caught by a scripted interaction instead of opening a box.
 */
#include "mfcx/widgets/HyperLinkCtrl.h"
#include "mfcx/widgets/Interaction.h"
#include "mfcx/widgets/Message.h"
#include "mfcx/widgets/TextCtrl.h"

#include "testing/widgets/ScriptedInteraction.h"
#include "testing/widgets/WidgetTest.h"

#include <QImage>
#include <QTest>

#include <utility>
#include <vector>

using namespace mfcx;

namespace
{
constexpr UINT kChanged = 0x8064;
constexpr UINT kValidity = 0x8065;

// A parent that records the messages its controls post.
class CRecorder : public QWidget
{
public:
    // Returning true marks the message as handled; other events keep the normal widget behaviour.
    bool event(QEvent* event) override
    {
        if (event->type() == CMessageEvent::EventType())
        {
            const auto* message = static_cast<CMessageEvent*>(event);
            messages.emplace_back(message->m_message, int(message->m_wParam));
            return true;
        }
        return QWidget::event(event);
    }
    // Posted messages arrive only through the event loop, so it runs first. The exchange leaves an
    // empty list, and each call returns just what came since the last one.
    std::vector<std::pair<UINT, int>> Take()
    {
        QCoreApplication::processEvents();
        return std::exchange(messages, {});
    }
    std::vector<std::pair<UINT, int>> messages;
};

using Messages = std::vector<std::pair<UINT, int>>;

class TextControls : public zvtest::WidgetTest
{
};

TEST_F(TextControls, TypingPostsChangeAndValidityButProgramTextOnlyValidity)
{
    CRecorder parent;
    QFont font = parent.font();
    // The italic marks the parent's font, so finding it in the control shows that Create derived
    // its fonts from there.
    font.setItalic(true);
    parent.setFont(font);
    auto* edit = new CTextCtrl;
    ASSERT_TRUE(edit->Create(&parent, QRect(0, 0, 120, 20), 1043));
    edit->SetNotifyMessages(kChanged, kValidity);
    edit->SetAllowEmpty(false);
    parent.show();
    // Nothing has been validated yet, so the control still has its initial invalid state and the
    // plain font.
    EXPECT_FALSE(edit->IsValid());
    EXPECT_FALSE(edit->font().underline());
    EXPECT_TRUE(edit->font().italic());

    QTest::keyClick(edit, Qt::Key_A);
    // The first letter flips validity, and Validate posts that message ahead of the change.
    EXPECT_EQ(parent.Take(), (Messages{{kValidity, 1}, {kChanged, 1}}));
    EXPECT_TRUE(edit->IsValid());
    EXPECT_TRUE(edit->font().underline());
    QTest::keyClick(edit, Qt::Key_B);
    EXPECT_EQ(parent.Take(), (Messages{{kChanged, 1}}));
    QTest::keyClick(edit, Qt::Key_Backspace);
    QTest::keyClick(edit, Qt::Key_Backspace);
    // From "ab" to "a" the text is still valid and reports a change; from "a" to empty only the
    // flip to invalid is posted.
    EXPECT_EQ(parent.Take(), (Messages{{kChanged, 1}, {kValidity, 0}}));
    EXPECT_FALSE(edit->font().underline());

    // A notification whose text equals the last validated one posts nothing.
    edit->Validate(false);
    EXPECT_TRUE(parent.Take().empty());

    edit->SetText(QStringLiteral("Region"));
    // Validity flips again, but the change message is held back because the program set the text.
    EXPECT_EQ(parent.Take(), (Messages{{kValidity, 1}}));
    // The selection is queued by SetText and was carried out by the event processing in Take.
    EXPECT_EQ(edit->selectedText(), QStringLiteral("Region"));
    EXPECT_EQ(edit->GetText(), QStringLiteral("Region"));
}

TEST_F(TextControls, EmptyTextIsValidUnlessForbiddenAndWarnsOnRequest)
{
    zvtest::CScriptedInteraction interaction;
    CRecorder parent;
    auto* edit = new CTextCtrl;
    ASSERT_TRUE(edit->Create(&parent, QRect(0, 0, 120, 20), 7));
    parent.show();
    parent.activateWindow();
    EXPECT_TRUE(edit->ValidateWithMessage());
    EXPECT_TRUE(interaction.boxes.empty());

    edit->SetAllowEmpty(false);
    // Spaces are not trimmed, so two of them count as text.
    edit->SetText(QStringLiteral("  "));
    EXPECT_TRUE(edit->ValidateWithMessage());
    edit->SetText(QString());
    EXPECT_FALSE(edit->ValidateWithMessage());
    // SetText validated the empty text silently; only the explicit request produced a box.
    ASSERT_EQ(interaction.boxes.size(), 1u);
    EXPECT_EQ(interaction.boxes[0].text, QStringLiteral("Enter at least one character"));
    EXPECT_EQ(interaction.boxes[0].type & MB_ICONWARNING, MB_ICONWARNING);
    EXPECT_FALSE(CTextCtrl().Create(nullptr, QRect(), 1));
}

// The callback's result decides whether the link becomes visited, so the test switches follow
// between clicks.
TEST_F(TextControls, AFollowedLinkTurnsVisitedAndARefusedOneStays)
{
    bool follow = false;
    QStringList clicked;
    QWidget parent;
    parent.resize(200, 40);
    CHyperLinkCtrl link(
        [&](const QString& text) {
            clicked << text;
            return follow;
        },
        GetDefaultLinkColour, &parent);
    link.setText(QStringLiteral("zelvane.example"));
    link.setGeometry(0, 0, 200, 20);
    parent.show();
    EXPECT_EQ(link.focusPolicy(), Qt::NoFocus);
    EXPECT_EQ(link.cursor().shape(), Qt::PointingHandCursor);

    QTest::mouseClick(&link, Qt::RightButton);
    QTest::mouseClick(&link, Qt::LeftButton);
    // One entry after two clicks: the right button does not trigger the callback.
    EXPECT_EQ(clicked, QStringList{QStringLiteral("zelvane.example")});
    EXPECT_FALSE(link.IsVisited());
    follow = true;
    QTest::mouseClick(&link, Qt::LeftButton);
    EXPECT_TRUE(link.IsVisited());
    EXPECT_EQ(link.selectedText(), QString());

    // Drawn in the visited colour, underlined in the font of the first paint only.
    QImage image = link.grab().toImage();
    // One pixel of the exact colour is enough, since smoothed glyph edges blend with the
    // background.
    bool purple = false;
    for (int y = 0; y < image.height() && !purple; ++y)
        for (int x = 0; x < image.width() && !purple; ++x)
            purple = image.pixelColor(x, y) == QColor(128, 0, 128);
    EXPECT_TRUE(purple);
    ASSERT_TRUE(link.GetLinkFont());
    EXPECT_TRUE(link.GetLinkFont()->underline());
    const int size = link.GetLinkFont()->pixelSize();
    QFont bigger = link.font();
    bigger.setPixelSize(size + 10);
    link.setFont(bigger);
    link.grab();
    // The link font was fixed at the first paint, so the later, larger widget font leaves its size
    // alone.
    EXPECT_EQ(link.GetLinkFont()->pixelSize(), size);
    EXPECT_EQ(GetDefaultLinkColour(false), RGB(0, 0, 255));
}
} // namespace
