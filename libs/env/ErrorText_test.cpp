/*
 * Compares the lookups and the placeholder filling with literal texts, so a changed word in a
 * tested entry fails here. A number without an entry has to come back as a generic text carrying
 * that number in lower-case hex. Where the system supplies the wording, some checks compare two
 * lookups with each other instead. The layout test changes a process-wide setting and has to put
 * it back for whatever runs after it.
 */
#include "env/ErrorText.h"

#include "win/LastError.h"
#include "win/Layout.h"

#include <gtest/gtest.h>

namespace
{
TEST(ErrorText, TablesAndTheirFallbacks)
{
    struct SCase
    {
        QString actual;
        QString expected;
    };
    // The hex in a fallback is the input itself: 12003 is 0x2ee3 and 42 is 0x2a, while -1 shows as
    // 0xffffffff because the int is printed as unsigned. 24 is 8 + 16, two flags that each have a
    // text, yet the pair gets the fallback.
    const SCase cases[] = {
        {env::GetWinHttpErrorText(12029), u"The attempt to connect to the server failed"_qs},
        {env::GetWinHttpErrorText(12030), u"The connection with the server was ended abnormally"_qs},
        {env::GetWinHttpErrorText(12003), u"Unknown HTTP error (0x2ee3)"_qs},
        // Flags and codes are told apart: an untrusted authority is not a wrong name, and the system
        // code 8 is no certificate failure at all.
        {env::GetWinHttpSecureFailureText(8), u"Certificate authority is not trusted"_qs},
        {env::GetWinHttpErrorText(12045), u"Certificate authority is not trusted"_qs},
        {env::GetWinHttpSecureFailureText(16), u"Certificate is not for the correct URL"_qs},
        {env::GetWinHttpErrorText(12038), u"Certificate is not for the correct URL"_qs},
        {env::GetWinHttpErrorText(8), u"Unknown HTTP error (0x8)"_qs},
        {env::GetWinHttpSecureFailureText(0x80000000u), u"Secure Channel Error"_qs},
        {env::GetWinHttpSecureFailureText(24), u"Unknown HTTP error (0x18)"_qs},
        {env::GetWinHttpSecureFailureText(64), u"Unknown HTTP error (0x40)"_qs},
        {env::GetWinHttpSecureFailureText(12002), u"Unknown HTTP error (0x2ee2)"_qs},
        {env::GetMapiErrorText(26), u"Mail unavailable."_qs},
        {env::GetMapiErrorText(7), u"Unknown MAPI error (0x7)"_qs},
        {env::GetShellExecuteErrorText(2), u"The specified file was not found"_qs},
        {env::GetShellExecuteErrorText(42), u"An unknown error occurred (0x2a)"_qs},
        {env::GetShellExecuteErrorText(-1), u"An unknown error occurred (0xffffffff)"_qs},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.actual, c.expected);
}

TEST(ErrorText, WinHttpTableHoldsEveryKey)
{
    const DWORD flags[] = {1, 2, 4, 8, 16, 32, 0x80000000u};
    // Every fallback text starts with "Unknown", so the prefix alone tells whether a key has an
    // entry.
    for (DWORD flag : flags)
        EXPECT_FALSE(env::GetWinHttpSecureFailureText(flag).startsWith(u"Unknown"_qs)) << flag;
    const DWORD keys[] = {12001, 12002, 12004, 12005, 12006, 12007, 12009, 12011, 12012, 12015, 12017, 12018,
                          12019, 12029, 12030, 12032, 12037, 12038, 12044, 12045, 12057, 12100, 12101, 12102,
                          12103, 12150, 12152, 12153, 12155, 12156, 12157, 12166, 12167, 12169, 12170, 12175,
                          12178, 12179, 12180, 12181, 12182, 12183, 12184, 12185, 12186};
    // 7 flags and 45 codes make 52. This guards the two lists above against a lost key; an entry
    // added only to the table goes unnoticed.
    EXPECT_EQ(std::size(flags) + std::size(keys), 52u);
    for (DWORD key : keys)
        EXPECT_FALSE(env::GetWinHttpErrorText(key).startsWith(u"Unknown"_qs)) << key;
}

TEST(ErrorText, DescribeHResult)
{
    EXPECT_EQ(env::DescribeHResult(0), u"Severity: Success Facility: _NULL"_qs);
    // 0x80070005 splits into the error bit, facility 7 and code 5; for this facility the system's
    // text for the code follows.
    EXPECT_EQ(env::DescribeHResult(static_cast<HRESULT>(0x80070005u)),
              u"Severity: Error Facility: _WIN32 "_qs + env::GetSystemErrorText(5));
    EXPECT_FALSE(env::GetSystemErrorText(5).isEmpty());
    // Facility 5 has no name here, so the text ends right after the label and its space.
    EXPECT_EQ(env::DescribeHResult(static_cast<HRESULT>(0xC0050000u)), u"Severity: Error Facility: "_qs);
    // A failure code is an error whatever its second bit says.
    EXPECT_EQ(env::DescribeHResult(E_FAIL), u"Severity: Error Facility: _NULL"_qs);
    EXPECT_EQ(env::DescribeHResult(static_cast<HRESULT>(0x800C0000u)),
              u"Severity: Error Facility: _INTERNET"_qs);
}

TEST(ErrorText, SystemTextsAreTrimmedAndMayBeEmpty)
{
    EXPECT_EQ(env::GetSystemErrorText(ERROR_ACCESS_DENIED), u"Access is denied."_qs);
    EXPECT_TRUE(env::GetSystemErrorText(0xDEADu).isEmpty());
    win::SetLastError(ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(env::GetLastErrorText(), env::GetSystemErrorText(ERROR_FILE_NOT_FOUND));
}

TEST(ErrorText, PlaceholderFilling)
{
    // One string serves all the calls, so each must replace the earlier content, not append to it.
    QString out;
    env::FormatString2(out, u"%2-%1", u"a", u"b");
    EXPECT_EQ(out, u"b-a"_qs);
    env::FormatString2(out, u"%3", u"a", u"b");
    EXPECT_EQ(out, u"?"_qs);
    // A null string still counts as given, hence nothing between the brackets and no "?".
    env::FormatString2(out, u"[%1]", nullptr, u"b");
    EXPECT_EQ(out, u"[]"_qs);
    env::FormatString1(out, u"100% %x %0 %", u"a");
    EXPECT_EQ(out, u"100% %x %0 %"_qs);
    // %A asks for the tenth string and only nine are given.
    env::FormatString9(out, u"%9%A", u"1", u"2", u"3", u"4", u"5", u"6", u"7", u"8", u"9");
    EXPECT_EQ(out, u"9?"_qs);
}

TEST(ErrorText, RightToLeftLayoutFollowsTheProcessLayout)
{
    EXPECT_FALSE(env::IsRightToLeftLayout());
    win::SetProcessDefaultLayout(win::LAYOUT_RTL);
    EXPECT_TRUE(env::IsRightToLeftLayout());
    // EXPECT failures do not leave the test, so this reset runs even when a check above fails.
    win::SetProcessDefaultLayout(0);
}
} // namespace
