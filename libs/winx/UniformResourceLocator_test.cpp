#include "winx/UniformResourceLocator.h"

#include "env/ContextScope.h"
#include "env/Exception.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using winx::CUniformResourceLocator;

namespace
{
struct SUrlCase
{
    QString input;
    QString url;
    QString scheme;
    QString host;
    QString path;
    QString extra;
    WORD port;
    bool secure;
};

TEST(UniformResourceLocator, CracksCanonicalUrls)
{
    const SUrlCase cases[] = {
        {u"https://notices.example.org/a/Notices.xml?v=2&x=y#top"_s,
         u"https://notices.example.org/a/Notices.xml?v=2&x=y#top"_s, u"https"_s, u"notices.example.org"_s,
         u"/a/Notices.xml"_s, u"?v=2&x=y#top"_s, 443, true},
        {u"http://example.org:8080/data"_s, u"http://example.org:8080/data"_s, u"http"_s, u"example.org"_s,
         u"/data"_s, QString(), 8080, false},
        // The scheme's own port is not written back; an empty path becomes the root.
        {u"HTTP://Example.org:80"_s, u"http://Example.org/"_s, u"http"_s, u"Example.org"_s, u"/"_s, QString(),
         80, false},
        {u"https://example.org:8443#frag"_s, u"https://example.org:8443/#frag"_s, u"https"_s,
         u"example.org"_s, u"/"_s, u"#frag"_s, 8443, true},
        // Unsafe characters are escaped, escapes already there are kept, dot segments resolved.
        {u"  http://h/my files/./x/../Notices 2.xml?q=a b  "_s,
         u"http://h/my%20files/Notices%202.xml?q=a%20b"_s, u"http"_s, u"h"_s,
         u"/my%20files/Notices%202.xml"_s, u"?q=a%20b"_s, 80, false},
        {u"http://h/%41{x}|\"<>^`\\/\u00e9"_s, u"http://h/%41%7Bx%7D%7C%22%3C%3E%5E%60%5C/%C3%A9"_s,
         u"http"_s, u"h"_s, u"/%41%7Bx%7D%7C%22%3C%3E%5E%60%5C/%C3%A9"_s, QString(), 80, false},
        {u"http://h/../../a/.."_s, u"http://h/"_s, u"http"_s, u"h"_s, u"/"_s, QString(), 80, false},
        {u"http://[::1]:8000/x"_s, u"http://[::1]:8000/x"_s, u"http"_s, u"[::1]"_s, u"/x"_s, QString(), 8000,
         false},
    };
    for (const SUrlCase& c : cases)
    {
        SCOPED_TRACE(c.input.toStdString());
        const CUniformResourceLocator url(c.input);
        EXPECT_EQ(url.GetUrl(), c.url);
        EXPECT_EQ(url.GetScheme(), c.scheme);
        EXPECT_EQ(url.GetHostName(), c.host);
        EXPECT_EQ(url.GetUrlPath(), c.path);
        EXPECT_EQ(url.GetExtraInfo(), c.extra);
        EXPECT_EQ(url.GetPort(), c.port);
        EXPECT_EQ(url.IsSecure(), c.secure);
    }
}

TEST(UniformResourceLocator, KeepsCredentialsApart)
{
    const CUniformResourceLocator url(u"https://anna:s3cret@example.org/private/Notices.xml"_s);
    EXPECT_EQ(url.GetUserName(), u"anna"_s);
    EXPECT_EQ(url.GetPassword(), u"s3cret"_s);
    EXPECT_EQ(url.GetHostName(), u"example.org"_s);
    EXPECT_EQ(url.GetUrlPath(), u"/private/Notices.xml"_s);
    EXPECT_EQ(url.GetUrl(), u"https://anna:s3cret@example.org/private/Notices.xml"_s);
}

TEST(UniformResourceLocator, RejectsWhatIsNoHttpUrl)
{
    const QString inputs[] = {
        u"www.example.org/Notices.xml"_s, // no scheme, none supplied
        u"localhost:8080/Notices.xml"_s,  // "localhost" reads as a scheme
        u"ftp://example.org/Notices.xml"_s,
        u"http:/example.org"_s,
        u"http://:80/x"_s,
        u"http://example.org:99999/x"_s,
        u"http://example.org:8o/x"_s,
        u""_s,
        // Hosts outside the host grammar, which made URLs that did not read back as themselves.
        u"http://::"_s,
        u"http://h:80:80/"_s,
        u"http://\u0007h/"_s,
        u"http://h%41/"_s,
        u"http://h_1/"_s,
        u"http://[]/"_s,
        u"http://[::1%25eth0]/"_s,
        u"http://[g::1]/"_s,
        u"http://[1.2.3.4]/"_s,
        u"http://h\u00e9.example/"_s,
    };
    for (const QString& input : inputs)
    {
        SCOPED_TRACE(input.toStdString());
        env::GetThreadContexts().TakeAll();
        try
        {
            CUniformResourceLocator url(input);
            ADD_FAILURE() << "no exception";
        }
        catch (const env::CExceptionUser& e)
        {
            EXPECT_EQ(e.GetDescription(), u"Could not understand the URL"_s);
            EXPECT_TRUE(e.GetSourceFile().endsWith(u"winx/UniformResourceLocator.cpp"));
        }
        const auto contexts = env::GetThreadContexts().TakeAll();
        ASSERT_EQ(contexts.size(), 1u);
        EXPECT_EQ(contexts.front().what, u"Constructing a URL"_s);
        EXPECT_EQ(contexts.front().detail, input);
    }
}

TEST(UniformResourceLocator, WhatParsesFormatsToATextThatParsesToTheSameUrl)
{
    for (const QString& input : {u"http://a-b.c9.example:81/p?q#f"_s, u"https://u:p@x@[fe80::1]:8443/"_s,
                                 u"http://:pw@h"_s, u"http://127.0.0.1/a/./b/../c d"_s})
    {
        SCOPED_TRACE(input.toStdString());
        const CUniformResourceLocator first(input);
        const CUniformResourceLocator again(first.GetUrl());
        EXPECT_EQ(again.GetUrl(), first.GetUrl());
        EXPECT_EQ(again.GetHostName(), first.GetHostName());
        EXPECT_EQ(again.GetPort(), first.GetPort());
        EXPECT_EQ(again.GetUserName(), first.GetUserName());
        EXPECT_EQ(again.GetPassword(), first.GetPassword());
        EXPECT_EQ(again.GetUrlPath(), first.GetUrlPath());
        EXPECT_EQ(again.GetExtraInfo(), first.GetExtraInfo());
    }
}

TEST(UniformResourceLocator, TooLongToBeCanonical)
{
    const QString path(2040, u'a');
    EXPECT_NO_THROW(CUniformResourceLocator(u"http://h/"_s + path.left(2047 - 9)));
    try
    {
        // Escaping makes the text grow past the limit.
        CUniformResourceLocator url(u"http://h/"_s + QString(700, u' ') + u"x"_s);
        ADD_FAILURE() << "no exception";
    }
    catch (const env::CExceptionUser& e)
    {
        EXPECT_EQ(e.GetDescription(), u"Could not make URL canonical"_s);
        EXPECT_EQ(e.GetDetails(), u"Severity: Error Facility: _NULL"_s);
    }
    env::GetThreadContexts().TakeAll();
}

TEST(UniformResourceLocator, ParseReplacesEveryPart)
{
    CUniformResourceLocator url(u"https://anna:pw@a.example/x?y"_s);
    url.Parse(u"http://b.example:81/z"_s);
    EXPECT_EQ(url.GetUrl(), u"http://b.example:81/z"_s);
    EXPECT_TRUE(url.GetUserName().isEmpty());
    EXPECT_TRUE(url.GetPassword().isEmpty());
    EXPECT_TRUE(url.GetExtraInfo().isEmpty());
    EXPECT_FALSE(url.IsSecure());
    EXPECT_EQ(url.GetPort(), 81);
}
} // namespace
