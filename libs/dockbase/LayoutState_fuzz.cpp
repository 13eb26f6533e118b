// Arbitrary text as the main frame's "Views" entry (before the first line break) and as its saved places
// of panels and of toolbars (after it): reading never fails, never yields more panels than the registry
// holds, a kind 0 or a repeated id, and what was read writes and reads back to itself. The places then go
// to a frame with two panels and a toolbar, which must keep exactly those.
#include "dockbase/DockState.h"
#include "dockbase/PanelRegistry.h"
#include "dockbase/ViewsLayout.h"
#include "otx/ToolBarState.h"
#include "testing/widgets/WidgetTest.h"

#include <QDockWidget>
#include <QMainWindow>
#include <QToolBar>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace
{
// A record whose stored text is given.
class CTextRecord : public pmx::CProfileString
{
public:
    explicit CTextRecord(QString text) : m_text(std::move(text)) {}

protected:
    void Store(const QString& text) override { m_text = text; }
    QString Load() override { return m_text; }

private:
    QString m_text;
};

void CheckViews(const QString& text)
{
    using namespace dockbase;
    CTextRecord record(text);
    const SViewsLayout layout = ReadViewsLayout(record, CPanelRegistry::kMaxPanels);
    if (layout.useDefaults && !layout.panels.empty())
        std::abort();
    if (int(layout.panels.size()) > CPanelRegistry::kMaxPanels)
        std::abort();
    for (std::size_t i = 0; i < layout.panels.size(); ++i)
    {
        if (layout.panels[i].kind == 0)
            std::abort();
        for (std::size_t j = 0; j < i; ++j)
            if (layout.panels[i].id != 0 && layout.panels[i].id == layout.panels[j].id)
                std::abort();
    }
    if (!layout.useDefaults)
    {
        CTextRecord again({});
        WriteViewsLayout(again, layout.panels);
        again.Flush();
        const SViewsLayout back = ReadViewsLayout(again, CPanelRegistry::kMaxPanels);
        if (back.useDefaults || back.panels != layout.panels)
            std::abort();
    }
}

template <class Widget> QStringList Names(const QMainWindow& frame)
{
    QStringList names;
    for (const Widget* widget : frame.findChildren<Widget*>(QString(), Qt::FindDirectChildrenOnly))
        names << widget->objectName();
    return names;
}

void CheckPlaces(const QString& text)
{
    CTextRecord panelsRecord(text);
    const auto panels = dockbase::ReadDockState(panelsRecord);
    if (panels)
    {
        CTextRecord again({});
        dockbase::WriteDockState(again, *panels);
        again.Flush();
        if (dockbase::ReadDockState(again) != panels)
            std::abort();
    }
    CTextRecord barsRecord(text);
    const auto bars = otx::ReadBarState(barsRecord);
    if (!panels && !bars)
        return;

    zvtest::EnsureApplication();
    QMainWindow frame;
    for (const char* name : {"Panel100", "Panel101"})
    {
        auto* panel = new QDockWidget(QString::fromLatin1(name), &frame);
        panel->setObjectName(QString::fromLatin1(name));
        frame.addDockWidget(Qt::LeftDockWidgetArea, panel);
    }
    frame.addToolBar(QStringLiteral("Main"))->setObjectName(QStringLiteral("Main"));
    if (panels)
        dockbase::SetDockState(frame, *panels);
    if (bars)
        otx::SetBarState(frame, *bars);
    if (Names<QDockWidget>(frame) != QStringList{QStringLiteral("Panel100"), QStringLiteral("Panel101")})
        std::abort();
    if (!Names<QToolBar>(frame).startsWith(QStringLiteral("Main")))
        std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    const qsizetype split = text.indexOf(u'\n');
    CheckViews(split < 0 ? text : text.left(split));
    CheckPlaces(split < 0 ? QString() : text.mid(split + 1));
    return 0;
}
