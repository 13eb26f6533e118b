#pragma once
// The "Moon" page: for the prediction time and a place, the moon as seen in the sky, the next four
// phases, the days to full moon and to the spring tide, and a text with the sun's and the moon's
// place, the moon's phase, a coming clock change and the sun and moon events of the next seven days.
// Made with a station's predictor (its position and the application's zone mode), or without one for a
// chart point (the system zone; the owner sets the place and refreshes).

#include "doc/PredictorPage.h"
#include "mfcx/widgets/SimplePrintProcessor.h"
#include "pvc/DateTime.h"
#include "pvc/GeoPoint.h"

#include <QPlainTextEdit>

#include <memory>

class QLabel;
class QMenu;

namespace AstroCtrls
{
class CMoonWnd;
class CMoonPhaseWnd;
} // namespace AstroCtrls

namespace hv
{
// The page's read-only text: its context menu is the page's.
class CFeaturePageAstro_CThisEdit : public QPlainTextEdit
{
public:
    using QPlainTextEdit::QPlainTextEdit;

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;
};

class CFeaturePageAstro : public CPredictorPage, public mfcx::CSimplePrinter
{
public:
    static constexpr int kMoonId = 1048;
    static constexpr int kPhaseId = 1038;
    static constexpr int kDaysId = 1226;
    static constexpr int kTextId = 1057;
    static constexpr int kCommandCopy = 32952;
    static constexpr int kCommandPrint = 32953;
    static constexpr int kCommandScrollListAndChart = 32866;
    static constexpr int kEventDays = 7;

    // A station's page; its position comes from the station.
    explicit CFeaturePageAstro(CPredictor* predictor);
    // A chart point's page, at 0 N 0 E until the owner sets the place.
    CFeaturePageAstro();
    ~CFeaturePageAstro() override;

    // The chart point's place; its owner calls RefreshFromModel afterwards. A station's page takes its
    // station's place again on every refresh.
    void SetPosition(const pvc::CGeoPoint& position) { m_position = position; }
    const pvc::CGeoPoint& GetPosition() const { return m_position; }

    void OnInitPage() override;
    void RefreshFromModel() override;
    int GetPageIconId() const override { return 354; }

    // The zone of the page's texts: the system zone without a predictor, else by the zone mode.
    pvc::CTimeZone GetPageZone() const;

    // "Full Moon", "One day to full moon" or "%1 days until full moon".
    static QString FormatFullMoonLine(int days);
    // Signed days, positive while the spring tide is ahead.
    static QString FormatSpringTideLine(int days);
    // By the type of the next principal phase.
    static QString GetPhaseSentence(int nextPhaseType);

    // A change of the computer's clock less than seven days after t.
    struct SClockChange
    {
        pvc::CDateTime time;
        QString heading;   // the zone's names and "On ... change to ..." lines
        QString eventText; // what the event list shows at the change
    };
    static bool FindClockChange(const pvc::CDateTime& t, const pvc::CTimeZone& system, SClockChange& change);

    // The text of the read-only box for t in the zone; the clock change is the computer's. lastEvent, when
    // given, gets the time of the last event listed (unset without events).
    QString MakeText(const pvc::CDateTime& t, const pvc::CTimeZone& zone,
                     pvc::CDateTime* lastEvent = nullptr) const;

    AstroCtrls::CMoonWnd* GetMoonWnd() const { return m_moon; }
    AstroCtrls::CMoonPhaseWnd* GetPhaseWnd() const { return m_phases; }
    QPlainTextEdit* GetTextBox() const { return m_text; }
    QLabel* GetDaysLabel() const { return m_days; }

    std::unique_ptr<QMenu> CreateContextMenu() const;
    void OnContextMenu(const QPoint& screenPoint);
    void OnCopy();
    void OnPrint();
    void OnScrollListAndChart();

    // The printer client: the text, a page at a time; a blank line first on a page is not printed.
    bool DrawPage(QPainter& dc, const QRect& rect, bool paginate) override;
    const LOGFONTW* GetFont(QPainter& dc) override;
    void BeginPrinting(const SPrintInfo& info) override;
    bool HasMorePages() override { return m_morePages; }

protected:
    // Shows the menu at the point; the chosen command comes back to the page.
    virtual void TrackPopupMenu(QMenu& menu, const QPoint& screenPoint);
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void Build();

    AstroCtrls::CMoonWnd* m_moon;
    AstroCtrls::CMoonPhaseWnd* m_phases;
    CFeaturePageAstro_CThisEdit* m_text;
    QLabel* m_days;
    pvc::CGeoPoint m_position;
    int m_linesPrinted = 0;
    bool m_morePages = false;
};
} // namespace hv
