#pragma once
// The program's help: a folder of HTML pages, one per subject, with a map from help context numbers to
// places on the pages ("contexts.txt"), shown in a window of its own through the toolkit's HTML host.
// Links between pages are "clickevent:<page>#<place>".

#include <QPointer>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

namespace mfcx
{
class CBrowserX;
}

namespace hv
{
// The topic of last resort: asked for when the topic asked for cannot be shown.
inline constexpr std::uint32_t kDefaultHelpContext = 0x304C8;
// The chart's stream cautions.
inline constexpr std::uint32_t kStreamCautionsTopic = 1045;
// The windows' own topics: a control's, a resource's or a command's context number.
inline constexpr std::uint32_t kChartHelpContext = 0x5E900;
inline constexpr std::uint32_t kFilterHelpContext = 0x180B4;
inline constexpr std::uint32_t kListHelpContext = 0x180B5;
inline constexpr std::uint32_t kOptionsHelpContext = 0x20081;
inline constexpr std::uint32_t kPointPropertiesHelpContext = 0x18034;
inline constexpr std::uint32_t kStationSheetHelpContext = 0x20090;
inline constexpr std::uint32_t kNoticesHelpContext = 0x2012A;
inline constexpr std::uint32_t kUpdateNoticesHelpContext = 0x20FEB;
inline constexpr std::uint32_t kExportHelpContext = 0x20102;

// The help folder, unless one was set: "help" beside the program when there is one, else "help" in the
// program's shared data folder, where its area data are found by default.
QString GetHelpFolder();
// An empty folder goes back to the default.
void SetHelpFolder(const QString& folder);

struct SHelpTopic
{
    QString page;   // a file name in the help folder
    QString anchor; // a place on the page; empty for its top
    bool operator==(const SHelpTopic&) const = default;
};

class CHelpMap
{
public:
    static constexpr const char* kFileName = "contexts.txt";

    // A line: the context (decimal, or hexadecimal after "0x") or "contents", the page and optionally the
    // place. Blank lines and lines starting with "#" are comments; a line that does not read (a bad
    // number, a page that is not a plain ".html" name in the folder, a context given twice) is skipped.
    static CHelpMap Parse(const QString& text);
    // The folder's map; empty when it has none.
    static CHelpMap Load(const QString& folder);

    std::optional<SHelpTopic> Find(std::uint32_t context) const;
    std::optional<SHelpTopic> GetContents() const { return m_contents; }
    const std::map<std::uint32_t, SHelpTopic>& GetTopics() const { return m_topics; }
    // Whether a name is a page the help may open: a plain name ending ".html".
    static bool IsPageName(const QString& name);

private:
    std::map<std::uint32_t, SHelpTopic> m_topics;
    std::optional<SHelpTopic> m_contents;
};

class CHelpViewer : public QWidget
{
public:
    // The help of the folder, in a window of its own over the parent.
    explicit CHelpViewer(const QString& folder, QWidget* parent = nullptr);
    ~CHelpViewer() override;

    const QString& GetFolder() const { return m_folder; }
    // The contents (command 0) or the topic of a context (command 15). False when the map has no such
    // topic or its page cannot be read; the window then shows what it showed before.
    bool ShowTopic(std::uint32_t data, unsigned command);
    bool ShowPage(const SHelpTopic& topic);
    // Back and forward through the pages shown.
    bool GoBack();
    bool GoForward();

    mfcx::CBrowserX* GetBrowser() const { return m_browser; }
    // The topic shown; empty page before the first.
    SHelpTopic GetCurrentTopic() const;
    // A page's text; empty when it is not a page of the folder or cannot be read.
    static QString ReadPage(const QString& folder, const QString& page);

private:
    class CBrowser;
    bool Display(const SHelpTopic& topic);

    QString m_folder;
    CHelpMap m_map;
    mfcx::CBrowserX* m_browser;
    std::vector<SHelpTopic> m_history;
    std::size_t m_current = 0;
};
} // namespace hv
