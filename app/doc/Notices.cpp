#include "doc/Notices.h"

#include "env/ContextScope.h"
#include "env/Exception.h"
#include "xml/Dom.h"

#include <QFileInfo>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace
{
// 5,000 ports with notices of a few lines take about 2 MB.
constexpr qint64 kMaxFileBytes = qint64(16) << 20;

// Without a branch: names looked up in another case fold nearly every letter.
char16_t FoldAscii(char16_t c)
{
    return static_cast<char16_t>(c | (static_cast<unsigned>(c - u'A') < 26u ? 0x20 : 0));
}

// The white space of the C library's wide classification in the C locale; other spaces stay, as there.
bool IsCSpace(QChar c)
{
    const char16_t u = c.unicode();
    return u == u' ' || (u >= u'\t' && u <= u'\r');
}

QString TrimCSpace(const QString& text)
{
    qsizetype first = 0;
    qsizetype last = text.size();
    while (first < last && IsCSpace(text[first]))
        ++first;
    while (last > first && IsCSpace(text[last - 1]))
        --last;
    return first == 0 && last == text.size() ? text : text.sliced(first, last - first);
}

// A date element written over several lines still gives its date; text the ISO 8601 reader refuses
// gives none.
pvc::CDateTime ReadIssueDate(const QString& text)
{
    return pvc::CDateTime::FromIso8601(TrimCSpace(text));
}
} // namespace

bool CNotices::SNameLess::operator()(QStringView a, QStringView b) const noexcept
{
    // Equal units need no folding; most names share long beginnings.
    const qsizetype n = std::min(a.size(), b.size());
    const char16_t* x = a.utf16();
    const char16_t* y = b.utf16();
    for (qsizetype i = 0; i < n; ++i)
    {
        if (x[i] == y[i])
            continue;
        const char16_t fx = FoldAscii(x[i]);
        const char16_t fy = FoldAscii(y[i]);
        if (fx != fy)
            return fx < fy;
    }
    return a.size() < b.size();
}

void CNotices::Load(const QString& path)
{
    // The file may come from the network: one far larger than any issue of notices is refused before
    // it is read, which keeps the memory the document takes bounded.
    if (QFileInfo(path).size() > kMaxFileBytes)
        throw env::CExceptionUser(u"Not a valid notices file"_s,
                                  u"Larger than %1 MB: "_s.arg(kMaxFileBytes >> 20) + path, __FILE__,
                                  __LINE__);
    // White space between elements is kept: "<b>high</b> <i>water</i>" reads as two words.
    xml::CDocument document;
    document.Create(true);
    document.Load(path);
    Read(document);
    Publish();
}

void CNotices::Read(const xml::CNode& document)
{
    env::CContextScope scope(u"Reading notices"_s, QString(), __FILE__, __LINE__);
    const xml::CNodeList dates = document.SelectNodes(u"notices/date"_s);
    if (dates.size() != 1)
        throw env::CExceptionUser(u"Not a valid notices file"_s, u"Can't find notices/date"_s, __FILE__,
                                  __LINE__);

    // Built aside and swapped in, so a failure half-way leaves the notices as they were.
    CNotices read;
    read.m_issueDate = ReadIssueDate(dates.item(0).GetText());
    read.m_generalText = document.SelectSingleNode(u"notices/general"_s).GetText();
    // Each query sets up an XPath context of its own, too slow to do twice for each of thousands of ports.
    // When every port has a name and a notice, the first ones of all ports, in document order, pair up
    // by position; otherwise each port is asked for its own.
    const xml::CNodeList ports = document.SelectNodes(u"notices/port"_s);
    const xml::CNodeList names = document.SelectNodes(u"notices/port/name[1]"_s);
    const xml::CNodeList texts = document.SelectNodes(u"notices/port/notice[1]"_s);
    if (names.size() == ports.size() && texts.size() == ports.size())
    {
        for (int i = 0; i < ports.size(); ++i)
            read.SetNotice(names.item(i).GetText(), texts.item(i).GetText());
    }
    else
    {
        for (const xml::CNode port : ports)
            read.SetNotice(port.SelectSingleNode(u"name"_s).GetText(),
                           port.SelectSingleNode(u"notice"_s).GetText());
    }

    m_issueDate = read.m_issueDate;
    m_generalText = std::move(read.m_generalText);
    m_portNotices.swap(read.m_portNotices);
}

void CNotices::SetNotice(const QString& name, const QString& notice)
{
    m_portNotices.insert_or_assign(TrimCSpace(name), TrimCSpace(notice));
}

QString CNotices::GetNotice(QStringView name) const
{
    const auto it = m_portNotices.find(name);
    return it == m_portNotices.end() ? QString() : it->second;
}

bool CNotices::HasNotice(QStringView name) const
{
    const auto it = m_portNotices.find(name);
    return it != m_portNotices.end() && !it->second.isEmpty();
}
