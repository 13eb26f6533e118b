/*
 * Finds the help folder, reads its context map and shows its pages in a window with a history to
 * go back and forward in. The map is read when the viewer is made; ShowTopic() looks a topic up in
 * it and hands it to ShowPage(), which displays the page and records it. A clicked link comes in
 * through the nested browser's event and takes the same ShowPage() path, so its page name meets
 * the same check in ReadPage() as one from the map. The history changes only after Display() has
 * succeeded.
 */
#include "shell/widgets/HelpViewer.h"

#include "file/FolderName.h"
#include "file/StandardFolder.h"
#include "mfcx/widgets/BrowserX.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTextBrowser>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace hv
{
namespace
{
QString& HelpFolderSetting()
{
    static QString folder;
    return folder;
}

// Help pages are small; anything larger is not one of them.
constexpr qint64 kMaxPageBytes = 1 << 20;
constexpr unsigned kHelpContextCommand = 15;
} // namespace

QString GetHelpFolder()
{
    if (!HelpFolderSetting().isEmpty())
        return HelpFolderSetting();
    // Beside the program, where the build puts it; else with the program's installed data.
    const QString beside = QDir::cleanPath(file::GetStandardFolder(4).AsString() + u"/help"_s);
    if (QFileInfo(beside).isDir())
        return beside;
    // Returned whether or not it exists, so the caller has to test it, as the frame's HtmlHelp()
    // does.
    return QDir::cleanPath(file::GetStandardFolder(7).AsString() + u"/help"_s);
}

void SetHelpFolder(const QString& folder)
{
    HelpFolderSetting() = folder;
}

// ---- The map

bool CHelpMap::IsPageName(const QString& name)
{
    // No slash and no dot fits before ".html", so "../index.html" and "sub/page.html" are refused
    // and a name cannot lead to another folder.
    static const QRegularExpression page(u"^[A-Za-z0-9_-]+\\.html$"_s);
    return page.match(name).hasMatch();
}

CHelpMap CHelpMap::Parse(const QString& text)
{
    static const QRegularExpression blanks(u"\\s+"_s);
    CHelpMap map;
    for (const QString& raw : text.split(u'\n'))
    {
        // Trimming takes off the "\r" of a CRLF line, and also leading blanks, which would make
        // split() give an empty first field.
        const QString line = raw.trimmed();
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        const QStringList fields = line.split(blanks);
        if (fields.size() < 2 || fields.size() > 3 || !IsPageName(fields[1]))
            continue;
        const SHelpTopic topic{fields[1], fields.size() == 3 ? fields[2] : QString()};
        if (fields[0] == u"contents"_s)
        {
            if (!map.m_contents)
                map.m_contents = topic;
            continue;
        }
        bool ok = false;
        const QString& number = fields[0];
        const qulonglong context = number.startsWith(u"0x"_s, Qt::CaseInsensitive)
                                       ? number.mid(2).toULongLong(&ok, 16)
                                       : number.toULongLong(&ok, 10);
        // Read in 64 bits, so that 0x100000000 is seen to be too large instead of becoming 0 in
        // the cast. emplace() leaves an existing key alone, so the first line for a context holds.
        if (ok && context <= 0xFFFFFFFFull)
            map.m_topics.emplace(std::uint32_t(context), topic);
    }
    return map;
}

CHelpMap CHelpMap::Load(const QString& folder)
{
    QFile file(QDir(folder).filePath(QString::fromLatin1(kFileName)));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // Unlike a page, a map over the limit is not refused but read up to it.
    return Parse(QString::fromUtf8(file.read(kMaxPageBytes)));
}

std::optional<SHelpTopic> CHelpMap::Find(std::uint32_t context) const
{
    const auto found = m_topics.find(context);
    if (found == m_topics.end())
        return std::nullopt;
    return found->second;
}

// ---- The window

class CHelpViewer::CBrowser : public mfcx::CBrowserX
{
public:
    explicit CBrowser(CHelpViewer* viewer) : mfcx::CBrowserX(true, viewer), m_viewer(viewer) {}

    void OnClickEvent(const QString& text) override
    {
        // "sheets.html#sun-and-moon" has its "#" at 11: left(11) is the page and mid(12) the
        // place. Without a "#" the index is -1, for which left() returns the whole text.
        const qsizetype hash = text.indexOf(u'#');
        m_viewer->ShowPage({text.left(hash), hash < 0 ? QString() : text.mid(hash + 1)});
    }
    // Home goes through ShowTopic(), so unlike back and forward it adds an entry to the history
    // and drops the pages ahead.
    void OnAppCommandEvent(int command) override
    {
        if (command == mfcx::APPCOMMAND_BROWSER_BACKWARD)
            m_viewer->GoBack();
        else if (command == mfcx::APPCOMMAND_BROWSER_FORWARD)
            m_viewer->GoForward();
        else if (command == mfcx::APPCOMMAND_BROWSER_HOME)
            m_viewer->ShowTopic(0, 0);
    }
    // F1 in the help asks for nothing more.
    void OnHelpKey() override {}

private:
    CHelpViewer* m_viewer;
};

CHelpViewer::CHelpViewer(const QString& folder, QWidget* parent)
    : QWidget(parent, Qt::Window), m_folder(folder), m_map(CHelpMap::Load(folder)),
      m_browser(new CBrowser(this))
{
    setObjectName(u"helpViewer"_s);
    setWindowTitle(QApplication::applicationDisplayName().isEmpty()
                       ? u"Help"_s
                       : QApplication::applicationDisplayName() + u" Help"_s);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_browser);
    resize(640, 560);
}

CHelpViewer::~CHelpViewer() = default;

QString CHelpViewer::ReadPage(const QString& folder, const QString& page)
{
    if (!CHelpMap::IsPageName(page))
        return {};
    QFile file(QDir(folder).filePath(page));
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxPageBytes)
        return {};
    return QString::fromUtf8(file.read(kMaxPageBytes));
}

bool CHelpViewer::Display(const SHelpTopic& topic)
{
    const QString text = ReadPage(m_folder, topic.page);
    // Tested before Navigate(), so that a failure leaves the shown page alone. An empty text is
    // ReadPage()'s only sign of failure, so an empty file counts as unreadable too.
    if (text.isEmpty())
        return false;
    m_browser->Navigate(text);
    if (!topic.anchor.isEmpty())
        m_browser->GetControl()->scrollToAnchor(topic.anchor);
    return true;
}

// With three pages shown and one step back, m_current is 1: resize(2) keeps the first two and the
// new topic becomes entry 2. An empty history skips the resize, as m_current is 0 then and
// resize(1) would add a blank topic.
bool CHelpViewer::ShowPage(const SHelpTopic& topic)
{
    if (!Display(topic))
        return false;
    // A new page drops the pages one had gone back from.
    if (!m_history.empty())
        m_history.resize(m_current + 1);
    m_history.push_back(topic);
    m_current = m_history.size() - 1;
    return true;
}

bool CHelpViewer::ShowTopic(std::uint32_t data, unsigned command)
{
    // The number in data counts only for the context command; the contents ignore it, and any
    // other command finds no topic.
    const std::optional<SHelpTopic> topic = command == kHelpContextCommand ? m_map.Find(data)
                                            : command == 0                 ? m_map.GetContents()
                                                                           : std::nullopt;
    return topic && ShowPage(*topic);
}

bool CHelpViewer::GoBack()
{
    if (m_history.empty() || m_current == 0 || !Display(m_history[m_current - 1]))
        return false;
    --m_current;
    return true;
}

bool CHelpViewer::GoForward()
{
    // Compared as m_current + 1, because size() - 1 would wrap around to a huge value for an empty
    // history.
    if (m_current + 1 >= m_history.size() || !Display(m_history[m_current + 1]))
        return false;
    ++m_current;
    return true;
}

SHelpTopic CHelpViewer::GetCurrentTopic() const
{
    return m_history.empty() ? SHelpTopic{} : m_history[m_current];
}
} // namespace hv
