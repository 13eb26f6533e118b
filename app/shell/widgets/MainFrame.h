#pragma once
// The program's main window: the frame base with the chart in the middle, the filter (station tree) and
// list panels, the six options pages, the sun and moon window of a chart position, the document's search
// and geographic area, the help, and a title that stays the product's whatever document is open.

#include "shell/widgets/HelpViewer.h"
#include "shell/widgets/MainFrameBase.h"

#include <QPointer>
#include <QString>

#include <cstdint>
#include <memory>

class CNotices;

namespace hv
{
class CFeaturePageAstro;
class CPointPropertiesSheet;

// The chart view the frame shows in its middle.
tide::SViewClass MakeChartViewClass();

class CMainFrame : public tide::CMainFrameBase
{
public:
    // The options pages' keys, also their places in the sheet.
    enum EOptionsPage
    {
        PageVessel = 0,
        PagePalette = 1,
        PageTimeZone = 2,
        PageUnits = 3,
        PageRegions = 4,
        PageFiles = 5,
    };
    // The keys of the options window and the sun and moon window.
    static constexpr int kSheetAccelerators = 129;
    static constexpr int kSheetIcon = 100;

    // The application's notices, followed by the list and the chart made after this; may be null.
    static void SetNotices(CNotices* notices);

    explicit CMainFrame(QWidget* parent = nullptr);
    ~CMainFrame() override;

    bool OnCreate() override;

    // The options window with its six pages, and the sun and moon window; once, after the frame exists.
    void CreateOptionsWindows() override;
    tide::SViewClass GetTreeDockClass() const override;
    tide::SViewClass GetListDockClass() const override;
    tide::SViewClass GetChartViewClass() const override;
    // Both do nothing without a current document.
    void SetSearchPattern(const QString& pattern) override;
    void ShowGeographicArea(const geo::SCylRect& area) override;

    // The sun and moon of a chart position, in a window placed beside the frame unless it is already in
    // sight.
    void ShowPointProperties(const pvc::CGeoPoint& position);

    // The help of the folder shown in its window; a missing folder is said in a message, and a topic that
    // cannot be shown gives way to the default topic.
    void HtmlHelp(std::uint32_t data, unsigned command) override;
    std::uint32_t GetWindowHelpContext(const QWidget* window) const override;

    // The window's title is the product's name and year; the document's name is never shown.
    void OnUpdateFrameTitle(bool addToTitle);
    static QString GetFrameTitle();

    mfcx::CXPropSheet* GetOptionsWindow() const { return m_options; }
    const std::map<int, std::shared_ptr<mfcx::CXPropPage>>& GetOptionsPages() const { return m_pages; }
    CPointPropertiesSheet* GetPointPropertiesWindow() const { return m_pointProperties; }
    const std::shared_ptr<CFeaturePageAstro>& GetPointPage() const { return m_pointPage; }
    CHelpViewer* GetHelpViewer() const { return m_help; }

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    CPointPropertiesSheet* m_pointProperties = nullptr;
    std::shared_ptr<CFeaturePageAstro> m_pointPage;
    QPointer<CHelpViewer> m_help;
    bool m_settingTitle = false;
};
} // namespace hv
