#pragma once
// The notices: one general text and a text per port, issued together on a date, read from the notices
// file. The application holds one; the windows that show notices subscribe and are told when it changes.
//
// The file is XML: a `notices` element with exactly one `date` child (ISO 8601), an optional `general`
// child and any number of `port` children, each with `name` and `notice` children. An element's text is
// that of all its descendants joined, so markup inside a text keeps only its text.

#include "pmx/Publisher.h"
#include "pvc/DateTime.h"

#include <QString>

#include <map>

namespace xml
{
class CNode;
}

class CNotices : public pmx::CPublisher<CNotices>
{
public:
    // Port names compare with ASCII letters folded to lower case and nothing else folded, so the order
    // and the matches are the same on every machine and in every locale.
    struct SNameLess
    {
        using is_transparent = void;
        bool operator()(QStringView a, QStringView b) const noexcept;
    };
    using CNoticeMap = std::map<QString, QString, SNameLess>;

    CNotices() = default;

    // Reads the file and tells the subscribers. A file the XML reader refuses, one over 16 MB, or one
    // without exactly one notices/date throws env::CExceptionUser; the notices stay as they were and
    // nobody is told.
    void Load(const QString& path);
    // Replaces the whole content with the document's; throws, changing nothing, as Load does.
    void Read(const xml::CNode& document);

    // Stores the notice under the name, both with surrounding white space removed; an entry whose name
    // differs only in the case of ASCII letters gets the new text and keeps its spelling.
    void SetNotice(const QString& name, const QString& notice);
    // Empty when the port has none.
    QString GetNotice(QStringView name) const;
    // A port listed with an empty notice has none here.
    bool HasNotice(QStringView name) const;
    // Something was read: a general text or a readable issue date.
    bool IsLoaded() const { return !m_generalText.isEmpty() || !m_issueDate.IsUninitialised(); }

    QString GetGeneralText() const { return m_generalText; }
    // Uninitialised until a file with a readable date was read.
    pvc::CDateTime GetIssueDate() const { return m_issueDate; }
    // In name order.
    const CNoticeMap& GetPortNotices() const { return m_portNotices; }

private:
    pvc::CDateTime m_issueDate;
    CNoticeMap m_portNotices;
    QString m_generalText;
};
