/*
 * Turns numeric error codes into readable text and fills numbered placeholders in format strings.
 * The functions for HTTP, secure-channel, MAPI and shell errors each look in a table of their own
 * through Find and fall back to a text with the code in hex. DescribeHResult splits a result into
 * its parts and borrows GetSystemErrorText for system codes, which answers with an empty string
 * instead of a fallback text. The FormatString functions pack their arguments into an array for
 * FormatStrings, which does the replacing.
 */
#include "env/ErrorText.h"

#include "win/LastError.h"
#include "win/Layout.h"

#include <QChar>

#include <iterator>

namespace env
{
namespace
{
// One row of a lookup table. Rows are found by equality, so their order does not matter as long as
// a code appears once per table.
struct SCodeText
{
    DWORD code;
    const char* text;
};

// The flags of a secure-channel failure notification. They are small numbers that are also system error
// codes (8 is "not enough memory"), so they have a table of their own.
constexpr SCodeText kSecureFailureTexts[] = {
    {1, "Certificate revocation check failed"},
    {2, "Certificate invalid"},
    {4, "Certificate revoked"},
    {8, "Certificate authority is not trusted"},
    {16, "Certificate is not for the correct URL"},
    {32, "Certificate expired"},
    {0x80000000u, "Secure Channel Error"},
};

constexpr SCodeText kWinHttpTexts[] = {
    {12057, "Certificate revocation check failed"},
    {12169, "Certificate invalid"},
    {12170, "Certificate revoked"},
    {12045, "Certificate authority is not trusted"},
    {12038, "Certificate is not for the correct URL"},
    {12037, "Certificate expired"},
    {12157, "Secure Channel Error"},
    {12001, "Out of handles"},
    {12002, "The request has timed out"},
    {12004, "An internal error has occurred"},
    {12005, "The URL is invalid"},
    {12006, "The URL scheme could not be recognized or is not supported"},
    {12007, "The server name could not be resolved"},
    {12009, "A request to InternetQueryOption or InternetSetOption specified an invalid option value"},
    {12011, "The request option cannot be set, only queried"},
    {12012, "The Win32 Internet function support is being shut down or unloaded"},
    {12015, "The request to connect to and log on to an FTP server failed"},
    {12017,
     "The operation was canceled, usually because the handle on which the request was operating was closed "
     "before the operation completed"},
    {12018, "The type of handle supplied is incorrect for this operation"},
    {12019,
     "The requested operation cannot be carried out because the handle supplied is not in the correct state"},
    {12029, "The attempt to connect to the server failed"},
    {12030, "The connection with the server was ended abnormally"},
    {12032, "The attempt to connect to the server failed. Please try again."},
    {12044, "The secure HTTP server requires a client certificate"},
    {12100, "Can't call before open"},
    {12101, "Can't call before sending request"},
    {12102, "Can't call after send"},
    {12103, "Can't call after open"},
    {12150, "Header not found"},
    {12152, "Can't parse server response"},
    {12153, "Invalid header"},
    {12155, "Header already exists"},
    {12156, "Redirect failed"},
    {12166, "Can't execute PAC file"},
    {12167, "Can't download PAC file"},
    {12175, "SSL error"},
    {12178, "Can't find proxy for URL"},
    {12179, "Certificate not valid for usage"},
    {12180, "Can't discover URL of PAC file"},
    {12181, "Too many headers in response"},
    {12182, "Too much header data"},
    {12183, "Overflow when parsing chunked encoding"},
    {12184, "Response exceeds internal size limit"},
    {12185, "Can't find private key for client certificate"},
    {12186, "Can't access private key for client certificate"},
};

// Holds a text for 0 as well, so a successful call is described too. 7 has no row and takes the
// fallback text.
constexpr SCodeText kMapiTexts[] = {
    {0, "The call succeeded and the message was sent."},
    {1, "The user cancelled one of the dialog boxes."},
    {2, "One or more unspecified errors occurred."},
    {3,
     "There was no default logon, and the user failed to log on successfully when the logon dialog box was "
     "displayed."},
    {4, "Disk full."},
    {5, "There was insufficient memory to proceed."},
    {6, "Access denied."},
    {8, "The user had too many sessions open simultaneously. No session handle was returned."},
    {9, "There were too many file attachments."},
    {10, "There were too many recipients."},
    {11, "The specified attachment was not found."},
    {12, "The specified attachment could not be opened."},
    {13, "The specified attachment could not be written."},
    {14, "A recipient did not appear in the address list."},
    {15, "The type of a recipient was not MAPI_TO, MAPI_CC, or MAPI_BCC."},
    {16, "No messages."},
    {17, "Invalid message."},
    {18, "The text in the message was too large."},
    {19, "Invalid session."},
    {20, "Type not supported."},
    {21,
     "A recipient matched more than one of the recipient descriptor structures and MAPI_DIALOG was not set."},
    {22, "Message in use."},
    {23, "Network failure."},
    {24, "Invalid edit fields."},
    {25, "One or more recipients were invalid or did not resolve to any address."},
    {26, "Mail unavailable."},
};

// The same small numbers mean other things in the MAPI table: 5 is denied access here and too
// little memory there. A code must go to the function of the API it came from.
constexpr SCodeText kShellExecuteTexts[] = {
    {0, "The operating system is out of memory or resources"},
    {2, "The specified file was not found"},
    {3, "The specified path was not found"},
    {5, "The operating system denied access to the specified file"},
    {8, "There was not enough memory to complete the operation"},
    {11, "The .exe file is invalid (non-Microsoft Win32 .exe or error in .exe image)"},
    {26, "A sharing violation occurred"},
    {27, "The file name association is incomplete or invalid"},
    {28, "The DDE transaction could not be completed because the request timed out"},
    {29, "The DDE transaction failed"},
    {30,
     "The Dynamic Data Exchange (DDE) transaction could not be completed because other DDE transactions were "
     "being processed"},
    {31, "There is no application associated with the given file name extension. This error will also be "
         "returned "
         "if you attempt to print a file that is not printable"},
    {32, "The specified DLL was not found"},
};

// N is deduced from the array, so a table can grow without a count to update. Null means that no
// row matched, which is the callers' cue for their fallback text.
template <std::size_t N> const char* Find(const SCodeText (&table)[N], DWORD code)
{
    for (const auto& entry : table)
        if (entry.code == code)
            return entry.text;
    return nullptr;
}

// Lower-case digits without prefix or padding; callers write the 0x. 12345 comes out as 3039.
QString Hex(DWORD value)
{
    return QString::number(value, 16);
}

// The system's message buffer holds 128 characters with the terminator.
constexpr qsizetype kSystemMessageCapacity = 128;
} // namespace

QString GetWinHttpErrorText(DWORD code)
{
    if (const char* text = Find(kWinHttpTexts, code))
        return QString::fromLatin1(text);
    return QStringLiteral("Unknown HTTP error (0x") + Hex(code) + u')';
}

// The whole value is compared, not its single bits: 8 finds its text, while 10 gives "Unknown HTTP
// error (0xa)".
QString GetWinHttpSecureFailureText(DWORD flags)
{
    if (const char* text = Find(kSecureFailureTexts, flags))
        return QString::fromLatin1(text);
    return QStringLiteral("Unknown HTTP error (0x") + Hex(flags) + u')';
}

QString GetMapiErrorText(ULONG code)
{
    if (const char* text = Find(kMapiTexts, code))
        return QString::fromLatin1(text);
    return QStringLiteral("Unknown MAPI error (0x") + Hex(code) + u')';
}

QString GetShellExecuteErrorText(int code)
{
    // A negative code skips the table and is shown as its 32-bit pattern: -1 ends in (0xffffffff).
    if (code >= 0)
        if (const char* text = Find(kShellExecuteTexts, static_cast<DWORD>(code)))
            return QString::fromLatin1(text);
    return QStringLiteral("An unknown error occurred (0x") + Hex(static_cast<DWORD>(code)) + u')';
}

// Worked through for 0x80070005: the top bit gives Error, bits 16 to 28 give facility 7, and the
// low 16 bits give system code 5, so the result is "Severity: Error Facility: _WIN32 " followed by
// the system's text for 5.
QString DescribeHResult(HRESULT hr)
{
    // Unsigned, so the shift below brings in zeros instead of copies of the sign bit.
    const auto bits = static_cast<std::uint32_t>(hr);
    QString text = QStringLiteral("Severity: ");
    // An HRESULT's severity is its top bit alone: every failure code reads "Error".
    text += (bits & 0x80000000u) ? u"Error" : u"Success";
    text += u" Facility: ";
    switch ((bits >> 16) & 0x1FFFu)
    {
    case 0:
        text += u"_NULL";
        break;
    case 1:
        text += u"_RPC";
        break;
    case 2:
        text += u"_DISPATCH";
        break;
    case 3:
        text += u"_STORAGE";
        break;
    case 4:
        text += u"_ITF";
        break;
    case 7:
        // If GetSystemErrorText finds no text, the line ends after the facility's name.
        text += QStringLiteral("_WIN32 ") + GetSystemErrorText(bits & 0xFFFFu);
        break;
    case 8:
        text += u"_WINDOWS";
        break;
    case 9:
        text += u"_SSPI";
        break;
    case 10:
        text += u"_CONTROL";
        break;
    case 11:
        text += u"_CERT";
        break;
    case 12:
        text += u"_INTERNET";
        break;
    case 13:
        text += u"_MEDIASERVER";
        break;
    case 14:
        text += u"_MSMQ";
        break;
    case 15:
        text += u"_SETUPAPI";
        break;
    // A facility without a case, such as 5, leaves the text ending after "Facility: ".
    default:
        break;
    }
    return text;
}

QString GetSystemErrorText(DWORD code)
{
    auto message = win::SystemMessage(code);
    // Measured before trimming: 126 characters and a two-character line break make 128 and are
    // refused, though 126 would remain.
    if (!message || message->size() >= kSystemMessageCapacity)
        return QString();
    QString text = *message;
    const qsizetype nul = text.indexOf(QChar(0));
    if (nul >= 0)
        text.truncate(nul);
    // Drops trailing line breaks and spaces, so the text can stand inside a longer line.
    qsizetype end = text.size();
    while (end > 0 && text.at(end - 1).isSpace())
        --end;
    text.truncate(end);
    return text;
}

// Reads the last-error code at the moment of the call, so call it before anything else that may
// set a new one.
QString GetLastErrorText()
{
    return GetSystemErrorText(win::GetLastError());
}

// Replaces %1 to %9 with the first nine strings and %A to %Z with strings 10 to 35: "%1 of %2"
// with 3 and 8 gives "3 of 8". Inserted texts are not searched for placeholders. format and
// strings must not point into out, which is cleared before they are read, and strings must hold at
// least count entries.
void FormatStrings(QString& out, const char16_t* format, const char16_t* const* strings, int count)
{
    out.clear();
    if (!format)
        return;
    for (const char16_t* p = format; *p; ++p)
    {
        int index = -1;
        if (*p == u'%')
        {
            // p[1] is at worst the terminator, because *p is not, so a % at the end is read within
            // the string and copied as it stands.
            if (p[1] >= u'1' && p[1] <= u'9')
                index = p[1] - u'1';
            else if (p[1] >= u'A' && p[1] <= u'Z')
                index = p[1] - u'A' + 9;
        }
        // %% is no escape: the first sign is copied and the second may start a placeholder, so %%1
        // with x gives %x.
        if (index < 0)
        {
            out += QChar(*p);
            continue;
        }
        ++p;
        // A placeholder past the given strings shows as ?, a null string as nothing.
        if (index >= count)
            out += u'?';
        else if (strings[index])
            out += QString::fromUtf16(strings[index]);
    }
}

void FormatString1(QString& out, const char16_t* format, const char16_t* s1)
{
    const char16_t* strings[] = {s1};
    FormatStrings(out, format, strings, 1);
}

void FormatString2(QString& out, const char16_t* format, const char16_t* s1, const char16_t* s2)
{
    const char16_t* strings[] = {s1, s2};
    FormatStrings(out, format, strings, 2);
}

void FormatString3(QString& out, const char16_t* format, const char16_t* s1, const char16_t* s2,
                   const char16_t* s3)
{
    const char16_t* strings[] = {s1, s2, s3};
    FormatStrings(out, format, strings, 3);
}

void FormatString4(QString& out, const char16_t* format, const char16_t* s1, const char16_t* s2,
                   const char16_t* s3, const char16_t* s4)
{
    const char16_t* strings[] = {s1, s2, s3, s4};
    FormatStrings(out, format, strings, 4);
}

void FormatString5(QString& out, const char16_t* format, const char16_t* s1, const char16_t* s2,
                   const char16_t* s3, const char16_t* s4, const char16_t* s5)
{
    const char16_t* strings[] = {s1, s2, s3, s4, s5};
    FormatStrings(out, format, strings, 5);
}

// %9 is the last placeholder filled here; %A asks for a tenth string and becomes ?.
void FormatString9(QString& out, const char16_t* format, const char16_t* s1, const char16_t* s2,
                   const char16_t* s3, const char16_t* s4, const char16_t* s5, const char16_t* s6,
                   const char16_t* s7, const char16_t* s8, const char16_t* s9)
{
    const char16_t* strings[] = {s1, s2, s3, s4, s5, s6, s7, s8, s9};
    FormatStrings(out, format, strings, 9);
}

bool IsRightToLeftLayout()
{
    DWORD layout = 0;
    // A failed query gives false, and so does a layout value with other bits set beside
    // LAYOUT_RTL.
    return win::GetProcessDefaultLayout(&layout) && layout == win::LAYOUT_RTL;
}
} // namespace env
