/*
 * Checks the mail hand-off by the exact argument list a stub program receives, and by the results
 * for a failing and for an absent program. The first test runs a table of cases through one stub.
 * The second works in scopes: the stub and its exit code end with the inner block, before PATH is
 * pointed at an empty directory.
 */
#include "pmxui/SimpleMapi.h"

#include "pmxui/MailStubTesting.h"

#include "env/ErrorText.h"
#include "testing/ScopedEnv.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace pmxui;
using namespace Qt::StringLiterals;

TEST(SimpleMapi, HandsSubjectBodyAttachmentAndRecipientToTheMailProgram)
{
    zvtest::CMailPath stub;
    const CSimpleMapi mapi;
    ASSERT_TRUE(mapi.IsAvailable());
    struct SCase
    {
        const char* name;
        QString address, attachment;
        // The arguments expected after the body: the attachment pair if there is one, then the
        // recipient.
        QStringList tail;
    };
    const SCase cases[] = {
        {"plain address", u"support@example.org"_s, QString(), {u"support@example.org"_s}},
        {"SMTP prefix removed", u" SMTP:support@example.org "_s, QString(), {u"support@example.org"_s}},
        {"no address: no recipient", QString(), QString(), {}},
        {"attachment",
         u"a@b.c"_s,
         u"/tmp/report file.txt"_s,
         {u"--attach"_s, u"/tmp/report file.txt"_s, u"a@b.c"_s}},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        // An empty attachment selects SendMail, so one table covers both entry points.
        const ULONG result =
            c.attachment.isEmpty()
                ? mapi.SendMail(c.address, u"Zelvane Support Message"_s, u"Reason: x\n\nÆble ø\n"_s)
                : mapi.SendMailWithAttachment(c.address, u"S"_s, u"b"_s, c.attachment);
        EXPECT_EQ(result, 0u);
        // Each line feed of the text is expected as CR LF, the last one included.
        const QStringList expected =
            QStringList{u"--utf8"_s, u"--subject"_s,
                        c.attachment.isEmpty() ? u"Zelvane Support Message"_s : u"S"_s, u"--body"_s,
                        c.attachment.isEmpty() ? u"Reason: x\r\n\r\nÆble ø\r\n"_s : u"b"_s} +
            c.tail;
        EXPECT_EQ(stub.Arguments(), expected);
    }
}

TEST(SimpleMapi, AFailingHandOffIsAGeneralFailureAndNoMailProgramIsNotSupported)
{
    {
        zvtest::CMailPath stub;
        // Exit code 4 has to come back as kFailure, not as 4.
        zvtest::CScopedEnv exit("STUB_EXIT", "4");
        EXPECT_EQ(CSimpleMapi().SendMail(u"a@b.c"_s, u"s"_s, u"t"_s), CSimpleMapi::kFailure);
    }
    QTemporaryDir empty;
    zvtest::CScopedEnv path("PATH", QFile::encodeName(empty.path()).constData());
    const CSimpleMapi mapi;
    EXPECT_FALSE(mapi.IsAvailable());
    EXPECT_EQ(mapi.SendMail(u"a@b.c"_s, u"s"_s, u"t"_s), 26u);
    EXPECT_EQ(mapi.SendMailWithAttachment(u"a@b.c"_s, u"s"_s, u"t"_s, u"/x"_s), 26u);
    EXPECT_FALSE(env::GetMapiErrorText(26).isEmpty());
}
