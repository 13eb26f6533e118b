#pragma once
// Hands one message to the desktop's mail program, to be composed and sent there: the desktop's
// "xdg-email" with the subject, the body, an optional attachment and the recipient. The results are the
// simple-mail codes that env::GetMapiErrorText names: 0 handed over, 26 no mail hand-off on this desktop,
// 2 the hand-off failed. Nothing is loaded, so making a sender cannot fail.

#include "win/Types.h"

#include <QString>

namespace pmxui
{
class CSimpleMapi
{
public:
    static constexpr ULONG kSuccess = 0;
    static constexpr ULONG kUserAbort = 1;
    static constexpr ULONG kFailure = 2;
    static constexpr ULONG kNotSupported = 26;
    // How long the hand-off may take before it counts as failed.
    static constexpr int kTimeoutMs = 120000;

    CSimpleMapi() = default;
    CSimpleMapi(const CSimpleMapi&) = delete;
    CSimpleMapi& operator=(const CSimpleMapi&) = delete;

    // "xdg-email" is on PATH.
    bool IsAvailable() const;
    // 26 at once when not available; else SendMailWithAttachment without an attachment.
    ULONG SendMail(const QString& address, const QString& subject, const QString& text) const;
    // An address of "SMTP:name@host" is given as "name@host"; an empty one names no recipient (the mail
    // program asks). The body's lines end in CR LF, as mail bodies do.
    ULONG SendMailWithAttachment(const QString& address, const QString& subject, const QString& text,
                                 const QString& attachmentPath) const;
};
} // namespace pmxui
