/*
 * Checks the clipboard class against the real Qt clipboard of the test application. Writing tests
 * place content through a CClipboard and inspect the resulting mime data; reading tests offer raw
 * formats first and then open a CClipboard for reading. The clipboard is shared by the whole
 * process, so each test sets up the content it relies on. The last test needs a process without an
 * application and therefore uses no fixture.
 */
#include "winx/widgets/Clipboard.h"

#include "winx/draw/DIBSection.h"

#include "testing/widgets/WidgetTest.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include <gtest/gtest.h>

#include <cstdlib>

using namespace Qt::StringLiterals;

namespace winx
{
namespace
{
class Clipboard : public zvtest::WidgetTest
{
protected:
    // Dereferences the mime data unchecked, so call it where content has just been placed; tests
    // of an emptied clipboard fetch the pointer themselves and allow null.
    static const QMimeData& Data() { return *QGuiApplication::clipboard()->mimeData(); }

    // Puts formats on the clipboard as another program would.
    static void Offer(std::initializer_list<std::pair<QString, QByteArray>> formats)
    {
        auto* data = new QMimeData;
        for (const auto& [format, bytes] : formats)
            data->setData(format, bytes);
        QGuiApplication::clipboard()->setMimeData(data);
    }
};
} // namespace

TEST_F(Clipboard, TextLosesItsCarriageReturns)
{
    struct SCase
    {
        QString given, placed, normalized;
    };
    // In the last case "\n\r\n" loses its carriage return and is placed as "\n\n"; normalising
    // gives each of the two line feeds its own, "\r\n\r\n".
    for (const SCase& c :
         {SCase{u"a\nb"_s, u"a\nb"_s, u"a\r\nb"_s}, SCase{u"a\r\nb"_s, u"a\nb"_s, u"a\r\nb"_s},
          SCase{u"a\rb"_s, u"ab"_s, u"ab"_s}, SCase{u"\n\r\n"_s, u"\n\n"_s, u"\r\n\r\n"_s}})
    {
        SCOPED_TRACE(c.given.toStdString());
        CClipboard clipboard;
        ASSERT_TRUE(clipboard.SetText(c.given));
        EXPECT_EQ(Data().data(u"text/plain"_s), c.placed.toUtf8());
        EXPECT_EQ(NormalizeLineEnds(c.given), c.normalized);
    }
}

TEST_F(Clipboard, CsvIsItsUtf8BytesWithoutATerminator)
{
    CClipboard clipboard;
    ASSERT_TRUE(clipboard.SetCsv(u"Höhe;1,5\r\n"_s));
    // Unlike SetText, SetCsv keeps the carriage return. QByteArray compares lengths too, so a
    // trailing zero byte would fail here.
    EXPECT_EQ(Data().data(u"text/csv"_s), QByteArray("H\xC3\xB6he;1,5\r\n"));
}

TEST_F(Clipboard, EachSetterKeepsWhatWasPlacedBefore)
{
    QImage picture(3, 2, QImage::Format_RGB32);
    picture.fill(Qt::red);
    CClipboard clipboard;
    ASSERT_TRUE(clipboard.SetBitmap(picture));
    ASSERT_TRUE(clipboard.SetCsv(u"1,2"_s));
    ASSERT_TRUE(clipboard.SetText(u"one two"_s));
    EXPECT_FALSE(clipboard.SetBitmap(QImage())); // a failure after them takes nothing away
    EXPECT_TRUE(Data().hasImage());
    EXPECT_EQ(Data().data(u"text/csv"_s), "1,2");
    EXPECT_EQ(Data().text(), u"one two"_s);

    // A new writer empties the clipboard; a reader leaves it.
    CClipboard{true};
    // The reader above is a temporary and already destroyed: neither opening nor closing it
    // touches the content.
    EXPECT_TRUE(Data().hasText());
    CClipboard{};
    // An empty clipboard may show as a null pointer or as mime data without formats; both pass.
    const QMimeData* emptied = QGuiApplication::clipboard()->mimeData();
    EXPECT_TRUE(!emptied || emptied->formats().isEmpty());
}

TEST_F(Clipboard, TopDownPicturesArriveUpright)
{
    CDIBSection section;
    ASSERT_TRUE(section.Create(QSize(5, 3), 32));
    section.GetImage().fill(Qt::white);
    // Two colours in opposite corners reveal a flip: upside down, red would land at (0, 2). They
    // also reveal swapped red and blue channels.
    section.GetImage().setPixel(0, 0, qRgb(255, 0, 0)); // top left
    section.GetImage().setPixel(4, 2, qRgb(0, 0, 255)); // bottom right
    CClipboard clipboard;
    ASSERT_TRUE(clipboard.SetBitmap(section));
    QImage placed = QGuiApplication::clipboard()->image();
    ASSERT_EQ(placed.size(), QSize(5, 3));
    EXPECT_EQ(placed.pixel(0, 0), qRgb(255, 0, 0));
    EXPECT_EQ(placed.pixel(4, 2), qRgb(0, 0, 255));

    // A 4-bit section has no image of its own but travels all the same.
    ASSERT_TRUE(section.Create(QSize(3, 1), 4));
    // The high half of the byte is the left pixel, so 0x01 gives pixel 0 colour 0 and pixel 1
    // colour 1.
    section.GetBits()[0] = 0x01; // pixel 1: colour 1, black like the rest of its table
    EXPECT_TRUE(clipboard.SetBitmap(section));
    EXPECT_EQ(QGuiApplication::clipboard()->image().size(), QSize(3, 1));
}

TEST_F(Clipboard, EmptyOrHugePicturesAreRefused)
{
    CClipboard clipboard;
    EXPECT_FALSE(clipboard.SetBitmap(QImage()));
    EXPECT_FALSE(clipboard.SetBitmap(QImage(0, 0, QImage::Format_RGB32)));
    // 100,000 x 100,000 exceeds the picture limit even at 1 bit.
    CDIBSection huge;
    // A row takes 100,000 / 8 = 12,500 bytes, the whole 1,250,000,000, against a limit of
    // 268,435,456. Where the section cannot be created, this check is skipped.
    if (huge.Create(QSize(100000, 100000), 1)) // 1.25 GB of address space, committed only when drawn on
    {
        EXPECT_FALSE(clipboard.SetBitmap(huge));
    }
    EXPECT_FALSE(clipboard.SetBitmap(CDIBSection()));
    // Opening the writer emptied the clipboard and each setter failed before Publish, so no
    // picture may be there.
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    EXPECT_TRUE(!data || !data->hasImage());
}

TEST_F(Clipboard, TextIsReadFromTheFormatsOtherProgramsOffer)
{
    struct SCase
    {
        const char* what;
        // SCase must stay an aggregate: the braced lists in the table then live as long as the
        // table itself. Passed through a constructor, their arrays would be gone before the loop
        // reads them.
        std::initializer_list<std::pair<QString, QByteArray>> formats;
        bool found;
        QString text;
    };
    // 0xE9 announces a three-byte UTF-8 sequence that never follows, so decoding as UTF-8 fails;
    // in code page 1252 the same byte is é. That fallback applies to undeclared plain text alone,
    // hence the differing results of the two cases using it.
    const QByteArray latin1("caf\xE9");
    const SCase cases[] = {
        {"declared UTF-8 first",
         {{u"text/plain"_s, "plain"}, {u"text/plain;charset=utf-8"_s, "caf\xC3\xA9"}},
         true,
         u"café"_s},
        {"plain only", {{u"text/plain"_s, "abc"}}, true, u"abc"_s},
        {"8-bit bytes", {{u"text/plain"_s, latin1}}, true, u"café"_s},
        {"declared UTF-8 that is not", {{u"text/plain;charset=utf-8"_s, latin1}}, false, QString()},
        {"an empty text is still a text", {{u"text/plain"_s, ""}}, true, QString()},
        {"no text", {{u"text/csv"_s, "1,2"}}, false, QString()},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        Offer(c.formats);
        CClipboard clipboard(true);
        // Starting from "old" shows that GetText empties the text even when it fails.
        QString text = u"old"_s;
        EXPECT_EQ(clipboard.GetText(text), c.found);
        EXPECT_EQ(text, c.text);
    }

    QGuiApplication::clipboard()->clear();
    CClipboard clipboard(true);
    QString text = u"old"_s;
    EXPECT_FALSE(clipboard.GetText(text));
    EXPECT_TRUE(text.isEmpty());
}

TEST_F(Clipboard, AnOversizedTextIsNotRead)
{
    // One byte over the limit, since a text of exactly kMaxTextBytes is still accepted. The bytes
    // are valid ASCII, so size is the sole ground for refusal.
    Offer({{u"text/plain"_s, QByteArray(CClipboard::kMaxTextBytes + 1, 'a')}});
    CClipboard clipboard(true);
    QString text;
    EXPECT_FALSE(clipboard.GetText(text));
    EXPECT_TRUE(text.isEmpty());
}

TEST_F(Clipboard, RichTextIsReadAsItIs)
{
    const QByteArray rtf("{\\rtf1 caf\\'e9}");
    for (const QString& format : {u"text/rtf"_s, u"application/rtf"_s})
    {
        Offer({{format, rtf}});
        CClipboard clipboard(true);
        QByteArray read;
        EXPECT_TRUE(clipboard.GetRichText(read));
        EXPECT_EQ(read, rtf);
    }
    Offer({{u"text/plain"_s, "x"}});
    CClipboard clipboard(true);
    // GetRichText leaves its argument alone on failure, whereas GetText clears it.
    QByteArray kept("kept");
    EXPECT_FALSE(clipboard.GetRichText(kept));
    EXPECT_EQ(kept, "kept");
}

// Without a GUI application (a fresh process: no fixture starts one) nothing opens or is placed.
TEST(ClipboardDeathTest, WithoutAnApplicationNothingOpens)
{
    // The threadsafe style starts the test program afresh for the child. The fast style merely
    // forks, and the child would inherit an application that an earlier test had started.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The checks run in the child, which can report back just through its exit code: 1 if anything
    // opened, was placed or was read, otherwise 0.
    EXPECT_EXIT(
        {
            CClipboard clipboard;
            QString text;
            const bool any = clipboard.IsOpen() || clipboard.SetText(u"x"_s) || clipboard.SetCsv(u"x"_s) ||
                             clipboard.GetText(text);
            std::exit(any ? 1 : 0);
        },
        testing::ExitedWithCode(0), "");
}
} // namespace winx
