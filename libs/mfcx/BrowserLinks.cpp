/*
 * Sorts a link text into a decision and trims HTML tables that would cost too much to lay out.
 * DecideLink tries its prefixes from top to bottom and the first match settles the matter; texts
 * that lead to a local path go through LocalDocument, which asks IsProgramOrScript.
 * LimitTableNesting stands apart: it rewrites table tags in one pass, then caps the spans in a
 * second.
 */
#include "mfcx/BrowserLinks.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QUrl>

#include <algorithm>
#include <array>

namespace mfcx
{
namespace
{
bool Starts(const QString& url, QStringView prefix)
{
    return url.startsWith(prefix, Qt::CaseInsensitive);
}

// Suffixes that the desktop runs, or hands to an interpreter, instead of showing.
constexpr std::array<QStringView, 36> kProgramSuffixes = {
    u"exe", u"com", u"bat", u"cmd", u"scr", u"pif", u"msi", u"msp", u"cpl", u"dll", u"hta", u"inf", u"reg",
    u"lnk", u"url", u"jar", u"js",  u"jse", u"vbs", u"vbe", u"wsf", u"wsh", u"ps1", u"psm1", u"sh",  u"bash",
    u"csh", u"zsh", u"py",  u"pyw", u"pl",  u"rb",  u"php", u"desktop", u"appimage", u"run"};

SLinkDecision LocalDocument(const QString& path)
{
    // toLocalFile gives an empty path for a URL that is not a local file; the default decision
    // then cancels and ignores it.
    if (path.isEmpty())
        return {};
    if (IsProgramOrScript(path))
        return {true, ELinkAction::refuseProgram, path};
    return {true, ELinkAction::askToOpen, path};
}
} // namespace

QString DecodeClickEvent(const QString& text)
{
    QString decoded = text;
    decoded.replace(QStringLiteral("%20"), QStringLiteral(" "));
    return decoded;
}

bool IsProgramOrScript(const QString& localPath)
{
    const QFileInfo info(localPath);
    // Folders are settled first: on Unix they normally carry the execute permission and would
    // otherwise be refused as programs.
    if (info.isDir())
        return false;
    if (info.isExecutable())
        return true;
    // Just the part after the last dot counts, so "notes.txt.exe" is tested as "exe".
    const QString suffix = info.suffix();
    for (const QStringView program : kProgramSuffixes)
        if (suffix.compare(program, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

SLinkDecision DecideLink(const QString& url, bool ready, bool openWebExternally)
{
    if (url.compare(u"about:blank", Qt::CaseInsensitive) == 0)
        return {ready, ready ? ELinkAction::ignore : ELinkAction::load, {}};
    // 12 is the length of the prefix: "about:blank#top" yields "top".
    if (Starts(url, u"about:blank#"))
        return {true, ELinkAction::anchor, url.mid(12)};
    // There is no script engine: a script link does nothing.
    if (Starts(url, u"javascript:"))
        return {};
    if (Starts(url, u"clickevent:"))
        return {true, ELinkAction::clickEvent, DecodeClickEvent(url.mid(11))};
    const bool web = Starts(url, u"http:") || Starts(url, u"https:");
    if (web && !openWebExternally)
        return {false, ELinkAction::load, url};
    if (web || Starts(url, u"mailto:"))
        return {true, ELinkAction::open, url};
    if (Starts(url, u"filedl:"))
        return LocalDocument(QUrl(QStringLiteral("file:") + url.mid(7)).toLocalFile());
    if (Starts(url, u"file:"))
        return LocalDocument(QUrl(url).toLocalFile());
    // Resource links name parts of other programs; nothing here can show them.
    if (Starts(url, u"res:"))
        return {};
    if (!url.isEmpty() && QFileInfo::exists(url))
        return LocalDocument(QFileInfo(url).absoluteFilePath());
    return {};
}

QString LimitTableNesting(const QString& html, int maxDepth)
{
    QString out;
    int depth = 0;
    qsizetype copied = 0;
    for (qsizetype at = html.indexOf(u'<'); at >= 0; at = html.indexOf(u'<', at + 1))
    {
        const bool closing = at + 1 < html.size() && html[at + 1] == u'/';
        const qsizetype name = at + (closing ? 2 : 1);
        qsizetype length = 0;
        while (name + length < html.size() && (html[name + length].isLetterOrNumber() || html[name + length] == u'-'))
            ++length;
        const QStringView tag = QStringView(html).mid(name, length);
        bool demote = false;
        if (tag.compare(u"table", Qt::CaseInsensitive) == 0)
        {
            // A closing tag is judged by the depth before it is lowered, so that it pairs with its
            // opening tag. With maxDepth 4, the fifth opening tag sees 4 and is demoted; its
            // closing tag sees 5 and is demoted too, while the next closing tag sees 4 and stays.
            demote = closing ? depth > maxDepth : depth >= maxDepth;
            // The clamp keeps stray closing tags from pushing depth below 0, which would let later
            // tables nest too deep.
            depth = closing ? std::max(0, depth - 1) : depth + 1;
        }
        else if (depth > maxDepth)
        {
            // The rows and cells of a table that became a block would still make a table of their own.
            for (const QStringView part : {u"tr", u"td", u"th", u"thead", u"tbody", u"tfoot", u"caption"})
                demote = demote || tag.compare(part, Qt::CaseInsensitive) == 0;
        }
        if (!demote)
            continue;
        out += QStringView(html).mid(copied, name - copied);
        out += u"div";
        copied = name + length;
    }
    if (copied != 0)
        out += QStringView(html).mid(copied);
    else
        out = html;
    static const QRegularExpression span(QStringLiteral("(?:col|row)span\\s*=\\s*[\"']?\\s*(\\d+)"),
                                         QRegularExpression::CaseInsensitiveOption);
    // A number of ten or more digits may not fit an int, and toInt would then give 0 and pass as
    // small, so the length is tested first.
    for (QRegularExpressionMatch m = span.match(out); m.hasMatch(); m = span.match(out, m.capturedStart(1) + 1))
        if (m.capturedLength(1) > 9 || m.capturedView(1).toInt() > kMaxTableSpan)
            out.replace(m.capturedStart(1), m.capturedLength(1), QString::number(kMaxTableSpan));
    return out;
}
} // namespace mfcx
