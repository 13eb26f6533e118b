/*
 * Checks the template builder against compiled resource bytes, then checks that dialogs made from
 * its bytes behave as described. EmptyDialog and SupportDialog supply the shared templates, and
 * ResourceData cuts the matching reference out of a .res file. The later tests go on to run a
 * dialog modally, feed truncated bytes to CreateFromTemplate and let a caller supply its own
 * widgets.
 */
#include "mfcx/widgets/DialogTemplate.h"
#include "mfcx/widgets/DynamicDialog.h"
#include "mfcx/widgets/WindowFacts.h"

#include "testing/TestData.h"
#include "testing/widgets/WidgetTest.h"
#include "win/FrameworkException.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <cstring>

using namespace mfcx;

namespace
{
// The data of dialog resource id in a .res file (records: data size, header size, type, name ...).
QByteArray ResourceData(const QByteArray& res, int id)
{
    // Walks the records from the start, since each one's place follows only from the sizes of
    // those before it.
    qsizetype pos = 0;
    const auto dword = [&](qsizetype at) {
        std::uint32_t v = 0;
        // Copied instead of cast, so the read does not depend on alignment.
        std::memcpy(&v, res.constData() + at, 4);
        return v;
    };
    while (pos + 16 <= res.size())
    {
        const std::uint32_t dataSize = dword(pos);
        const std::uint32_t headerSize = dword(pos + 4);
        // An ordinal type or name is stored as 0xFFFF and then the number, which reads as one
        // little-endian dword: 5 is the dialog type, and id 2 gives 0x0002FFFF.
        const bool isDialog = dword(pos + 8) == 0x0005FFFF;
        const bool isId = dword(pos + 12) == (0xFFFFu | std::uint32_t(id) << 16);
        if (isDialog && isId)
            return res.mid(pos + headerSize, dataSize);
        // The data size excludes its padding, so 454 bytes of data advance the position by 456.
        pos += headerSize + ((dataSize + 3) & ~3u);
    }
    // Callers must check for this empty result, or a missing dialog would pass for an empty
    // template.
    return {};
}

// The dialogs of testdata/dialogs/templates.rc.
CDialogTemplate EmptyDialog()
{
    // Sets no caption, style or font, so the comparison also covers the class's default values.
    return CDialogTemplate(0, 0, 100, 50);
}

// Has each kind of control, a class given by name, an extended style, both button flags, a
// negative id and negative coordinates. Values and order must match the .rc file, and later tests
// rely on the positions of controls 2 and 7 and on the total size.
CDialogTemplate SupportDialog()
{
    CDialogTemplate t(10, 20, 240, 120);
    t.SetCaption(QStringLiteral("Support message"));
    t.SetFont(9, QStringLiteral("Segoe UI"), 700, true, 0);
    t.AddIcon(1001, 7, 7, 21, 20, 0, 0);
    t.AddText(QStringLiteral("Send this report?"), 1002, 34, 7, 199, 8, 1, 0);
    t.AddControl(QStringLiteral("Details"), 1003, QStringLiteral("RICHEDIT20A"), 0x00A00004, 7, 20, 226, 70, 1, 1);
    t.AddComboBox(1004, 7, 94, 100, 60, 0x00200003, 0, 2);
    t.AddStatic(QStringLiteral("Sunken"), 1005, 112, 94, 50, 12, 0x100C, 0x00020000, 0, 2);
    t.AddDefPushButton(QStringLiteral("OK"), 1, 129, 101, 50, 14, 2, 2);
    t.AddPushButton(QStringLiteral("Cancel"), 2, 183, 101, 50, 14, 2, 2, true, true);
    t.AddPushButton(QStringLiteral("No id"), -1, -5, -7, 30, 14, 0, 0);
    return t;
}

using DialogTemplate = zvtest::WidgetTest;

TEST_F(DialogTemplate, BytesMatchTheResourceCompilersTemplates)
{
    const QByteArray res = zvtest::ReadSourceFile(QStringLiteral("libs/mfcx/widgets/testdata/dialogs/templates.res"));
    ASSERT_FALSE(res.isEmpty());
    const std::pair<int, CDialogTemplate> cases[] = {{1, EmptyDialog()}, {2, SupportDialog()}};
    for (const auto& [id, dialog] : cases)
    {
        SCOPED_TRACE(id);
        const QByteArray expected = ResourceData(res, id);
        ASSERT_FALSE(expected.isEmpty());
        // For the second dialog the last item's 42 bytes are padded to 44, so 454 expected bytes
        // stand against 456 built ones.
        const QByteArray built = dialog.GetTemplate();
        // The compiler leaves off the last item's padding; the builder zero-fills it.
        ASSERT_EQ(built.size(), (expected.size() + 3) & ~3);
        EXPECT_EQ(built.left(expected.size()).toHex(' '), expected.toHex(' '));
        EXPECT_EQ(built.mid(expected.size()).count('\0'), built.size() - expected.size());
    }
}

TEST_F(DialogTemplate, SizeFollowsTheLengthsAndAnEmptyTemplateIsHeaderAndFontOnly)
{
    const CDialogTemplate empty = EmptyDialog();
    // 12 is the length of the default typeface name; the empty caption still costs its terminator.
    EXPECT_EQ(empty.GetTemplateSize(), CDialogTemplate::HeaderSize(0, 12));
    EXPECT_EQ(empty.GetTemplate()[8 + 8], '\0'); // item count
    EXPECT_TRUE(empty.GetLayoutItems().empty());
    EXPECT_EQ(CDialogTemplate::HeaderSize(15, 8), 88);
    // The header takes 88 bytes and the eight controls 32, 68, 68, 32, 44, 36, 44 and 44.
    EXPECT_EQ(SupportDialog().GetTemplateSize(), 456);
}

TEST_F(DialogTemplate, LayoutItemsCarryTheSixteenBitIdAndTheAnchors)
{
    const auto items = SupportDialog().GetLayoutItems();
    ASSERT_EQ(items.size(), 8u);
    EXPECT_EQ(items[2].id, 1003);
    EXPECT_EQ(items[2].horizontal, 1);
    EXPECT_EQ(items[2].vertical, 1);
    // The id was given as -1 and comes back as its low 16 bits, without sign, in both lists.
    EXPECT_EQ(items[7].id, 0xFFFF); // -1
    EXPECT_EQ(SupportDialog().GetItems()[7].id, 0xFFFFu);
}

TEST_F(DialogTemplate, TheNoGroupFlagChangesOnlyWsGroup)
{
    CDialogTemplate a(0, 0, 10, 10), b(0, 0, 10, 10);
    a.AddPushButton(QStringLiteral("Go"), 5, 1, 2, 3, 4, 0, 0, false);
    b.AddPushButton(QStringLiteral("Go"), 5, 1, 2, 3, 4, 0, 0, true);
    // XOR leaves just the bits that differ, so any other style change would show as well.
    EXPECT_EQ(a.GetItems()[0].style ^ b.GetItems()[0].style, WS_GROUP);
    QByteArray x = a.GetTemplate(), y = b.GetTemplate();
    EXPECT_EQ(x.size(), y.size());
    int differing = 0;
    for (qsizetype i = 0; i < x.size(); ++i)
        differing += x[i] != y[i];
    // WS_GROUP is a single bit, so it can alter only one byte of the style dword.
    EXPECT_EQ(differing, 1);
}

TEST_F(DialogTemplate, ValuesPastTheSixteenBitFieldsAreRefused)
{
    CDialogTemplate t(0, 0, 10, 10);
    // One value past each kind of limit: 40000 is over 32767, the id 70000 over 65535, and the
    // height -40000 under -32768.
    EXPECT_THROW(t.AddText(QStringLiteral("x"), 1, 40000, 0, 5, 5, 0, 0), win::CInvalidArgException);
    EXPECT_THROW(t.AddText(QStringLiteral("x"), 70000, 0, 0, 5, 5, 0, 0), win::CInvalidArgException);
    EXPECT_THROW(CDialogTemplate(0, 0, 10, -40000), win::CInvalidArgException);
    // A refused control must not be left half added.
    EXPECT_TRUE(t.GetItems().empty());
    // Fills the list to the largest count the 16-bit field can hold; the next control must be
    // refused.
    for (int i = 0; i < 65535; ++i)
        t.AddText({}, 1, 0, 0, 1, 1, 0, 0);
    EXPECT_THROW(t.AddText({}, 1, 0, 0, 1, 1, 0, 0), win::CInvalidArgException);
    EXPECT_EQ(t.GetItems().size(), 65535u);
}

TEST_F(DialogTemplate, ADynamicDialogRunsModallyAndAnswersItsButtonId)
{
    CDialogTemplate t(0, 0, 200, 100);
    t.SetCaption(QStringLiteral("Question"));
    t.AddText(QStringLiteral("Go on?"), 1000, 7, 7, 186, 8, 1, 0);
    t.AddDefPushButton(QStringLiteral("OK"), 1, 89, 79, 50, 14, 2, 2);
    t.AddPushButton(QStringLiteral("Cancel"), 2, 143, 79, 50, 14, 2, 2);
    for (const int id : {1, 2})
    {
        SCOPED_TRACE(id);
        // A fresh dialog for each button, both made from the same template.
        CDynamicDialog dialog(t);
        QPoint before, after;
        // Queued before DoModal because that call blocks until the dialog closes; the timer then
        // fires inside its event loop.
        QTimer::singleShot(0, &dialog, [&dialog, &before, &after, id] {
            // The text stretches the dialog sideways; the buttons follow the corner.
            before = GetDlgItem(&dialog, 1)->pos();
            dialog.resize(dialog.size() + QSize(30, 20));
            after = GetDlgItem(&dialog, 1)->pos();
            auto* button = qobject_cast<QPushButton*>(GetDlgItem(&dialog, id));
            ASSERT_NE(button, nullptr);
            QTest::mouseClick(button, Qt::LeftButton);
        });
        EXPECT_EQ(dialog.DoModal(), id);
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Question"));
        EXPECT_NE(dialog.GetSizingGrip(), nullptr);
        EXPECT_EQ(after, before + QPoint(30, 0)); // no control stretches vertically: the height is fixed
        // Stretching leaves the label's left edge in place, so its position still equals the
        // converted template units after the resize.
        const QPoint label = DialogUnitsToPixels(dialog.font(), QPoint(7, 7));
        EXPECT_EQ(GetDlgItem(&dialog, 1000)->pos(), label);
    }
}

TEST_F(DialogTemplate, BytesThatAreNoTemplateMakeNothing)
{
    const QByteArray good = SupportDialog().GetTemplate();
    QWidget dialog;
    // The cuts leave nothing, less than one dword, part of the 88-byte header, and all but the
    // last 8 bytes, which takes the final letter off the last title.
    for (const qsizetype cut : {qsizetype(0), qsizetype(3), qsizetype(40), good.size() - 8})
    {
        SCOPED_TRACE(cut);
        EXPECT_FALSE(CreateFromTemplate(good.left(cut), &dialog));
        // Holds for the last cut too, where seven controls are complete: creation is all or
        // nothing. The same parent is therefore still empty for the full template below.
        EXPECT_TRUE(dialog.children().isEmpty());
    }
    EXPECT_TRUE(CreateFromTemplate(good, &dialog));
    EXPECT_EQ(dialog.findChildren<QWidget*>(Qt::FindDirectChildrenOnly).size(), 8);
}

TEST_F(DialogTemplate, AMakerBindsItsOwnControlClassesByIdAndLeavesTheRestToTheBuiltInKinds)
{
    CDialogTemplate t(0, 0, 200, 60);
    t.AddText(QStringLiteral("Name"), 1000, 7, 7, 50, 8, 0, 0);
    t.AddControl(QString(), 1001, QStringLiteral("msctls_progress32"), 0, 7, 19, 186, 10, 1, 0);
    t.AddPushButton(QStringLiteral("Cancel"), 2, 75, 35, 50, 14, 3, 0);
    QStringList askedClasses;
    QWidget* made = nullptr;
    const ControlMaker maker = [&](int id, const QString& className, QWidget* dialog) -> QWidget*
    {
        askedClasses.push_back(className);
        // Returning null hands the control back to the built-in kinds. The progress bar is
        // parented to the dialog, which deletes it.
        return id == 1001 ? (made = new QProgressBar(dialog)) : nullptr;
    };
    QWidget dialog;
    ASSERT_TRUE(CreateFromTemplate(t.GetTemplate(), &dialog, maker));
    // The maker is asked about every control in template order; those with an ordinal class arrive
    // with an empty class name.
    EXPECT_EQ(askedClasses, QStringList({QString(), QStringLiteral("msctls_progress32"), QString()}));
    // The maker sets no id itself, yet its widget is found under the template's id.
    EXPECT_EQ(GetDlgItem(&dialog, 1001), made);
    EXPECT_EQ(made->geometry(), QRect(DialogUnitsToPixels(dialog.font(), QPoint(7, 19)),
                                      DialogUnitsToPixels(dialog.font(), QSize(186, 10))));
    EXPECT_NE(qobject_cast<QLabel*>(GetDlgItem(&dialog, 1000)), nullptr);
    EXPECT_NE(qobject_cast<QPushButton*>(GetDlgItem(&dialog, 2)), nullptr);
}
} // namespace
