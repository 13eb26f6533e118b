#pragma once
// What a link in the program's own HTML does when it is clicked, and what keeps its content showable. The HTML is made by the program but
// carries texts from downloads (notice names, port names), so a link never runs anything: web and mail
// addresses go to the desktop, local documents only after a question, programs and scripts never.

#include <QString>

namespace mfcx
{
enum class ELinkAction
{
    load,          // the control loads the link itself
    ignore,        // refused, nothing happens
    anchor,        // scroll to the anchor named text
    clickEvent,    // the owner gets text
    open,          // the desktop opens the address text
    askToOpen,     // the local document or folder text opens after a question
    refuseProgram, // text is a program or script: never opened
};

struct SLinkDecision
{
    bool cancel = true; // the control does not navigate
    ELinkAction action = ELinkAction::ignore;
    QString text;
};

// Decides a clicked or requested link; ready says whether the first blank page has loaded. Prefixes are
// compared without case. Looks at the file system only for local documents.
SLinkDecision DecideLink(const QString& url, bool ready, bool openWebExternally);

// The text of a "clickevent:" link after its prefix, each "%20" back to a space; nothing else changes.
QString DecodeClickEvent(const QString& text);

// A file the desktop would run rather than show: marked executable, or named like a program or script.
bool IsProgramOrScript(const QString& localPath);

// Laying out tables costs about twice as much for each level of nesting, so a page with a few dozen
// levels, or a cell spanning a million columns a few levels down, would never finish. Tables deeper
// than maxDepth, with their rows and cells, become plain blocks ("<div>"), their text kept; larger
// column and row spans become kMaxTableSpan.
inline constexpr int kMaxTableNesting = 4;
inline constexpr int kMaxTableSpan = 100;
QString LimitTableNesting(const QString& html, int maxDepth = kMaxTableNesting);
} // namespace mfcx
