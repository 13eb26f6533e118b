// Arbitrary link texts into the link rules: no crash; the same answer twice; only the two loading rules
// let the control navigate; a click-event text keeps no "%20"; the desktop is only ever handed web and
// mail addresses, and a local document that reaches the question is never a program. As page content:
// tables come out nested no deeper than the limit, and limiting again changes nothing.
#include "mfcx/BrowserLinks.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace
{
void Check(const QString& url, bool ready, bool external)
{
    using mfcx::ELinkAction;
    const mfcx::SLinkDecision d = mfcx::DecideLink(url, ready, external);
    const mfcx::SLinkDecision again = mfcx::DecideLink(url, ready, external);
    if (d.cancel != again.cancel || d.action != again.action || d.text != again.text)
        std::abort();
    if (!d.cancel && d.action != ELinkAction::load)
        std::abort();
    if (d.action == ELinkAction::clickEvent && d.text.contains(QStringLiteral("%20")))
        std::abort();
    if (d.action == ELinkAction::open &&
        !(d.text.startsWith(u"http:", Qt::CaseInsensitive) || d.text.startsWith(u"https:", Qt::CaseInsensitive) ||
          d.text.startsWith(u"mailto:", Qt::CaseInsensitive)))
        std::abort();
    if (d.action == ELinkAction::askToOpen && mfcx::IsProgramOrScript(d.text))
        std::abort();
}
int MaxTableDepth(const QString& html)
{
    int depth = 0, deepest = 0;
    for (qsizetype at = html.indexOf(u'<'); at >= 0; at = html.indexOf(u'<', at + 1))
    {
        const bool closing = at + 1 < html.size() && html[at + 1] == u'/';
        const qsizetype name = at + (closing ? 2 : 1);
        qsizetype length = 0;
        while (name + length < html.size() && (html[name + length].isLetterOrNumber() || html[name + length] == u'-'))
            ++length;
        if (QStringView(html).mid(name, length).compare(u"table", Qt::CaseInsensitive) != 0)
            continue;
        depth = closing ? std::max(0, depth - 1) : depth + 1;
        deepest = std::max(deepest, depth);
    }
    return deepest;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QString url = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    for (const bool ready : {false, true})
        for (const bool external : {false, true})
            Check(url, ready, external);
    for (const int limit : {0, 2, mfcx::kMaxTableNesting})
    {
        const QString limited = mfcx::LimitTableNesting(url, limit);
        if (MaxTableDepth(limited) > limit || mfcx::LimitTableNesting(limited, limit) != limited)
            std::abort();
    }
    return 0;
}
