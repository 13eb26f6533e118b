/*
 * Opens, finds and destroys the one property sheet a station's predictor holds, and closes older
 * sheets to keep within a limit. OpenPropertySheet uses the live sheet if there is one; otherwise
 * it makes room, builds a sheet, adds the pages and passes it to m_Sheet. The page makers shared
 * by the process supply the header and must be set before the first sheet that needs them. A sheet
 * marked destroyed counts as absent.
 */
#include "doc/Feature_Point.h"
#include "doc/Predictor.h"
#include "doc/PortPageNotice.h"
#include "doc/PropSheet.h"
#include "mfcx/widgets/DlgPositioner.h"
#include "mfcx/widgets/Resources.h"
#include "win/FrameworkException.h"

#include <QMetaObject>

#include <algorithm>

namespace hv
{
namespace
{
constexpr int SheetAccelerators = 129;

// The sheet's keys: print, the help commands, and the station commands of the main frame.
void EnsureSheetAccelerators()
{
    auto& registry = mfcx::CResourceRegistry::Instance();
    if (registry.FindAccelerators(SheetAccelerators))
        return;
    registry.SetAccelerators(SheetAccelerators, {{QKeySequence(Qt::CTRL | Qt::Key_P), 57607},
                                                 {QKeySequence(Qt::CTRL | Qt::Key_F1), 57670},
                                                 {QKeySequence(Qt::SHIFT | Qt::Key_F1), 57669},
                                                 {QKeySequence(Qt::Key_F2), 32773},
                                                 {QKeySequence(Qt::Key_F3), 32864},
                                                 {QKeySequence(Qt::CTRL | Qt::Key_F3), 32865},
                                                 {QKeySequence(Qt::Key_F7), 32861}});
}

// Closes every station sheet past the first max(limit - 1, 1), the least recently active ones, so that
// with the new sheet no more than the limit stay open. They close with the event loop.
void CloseSheetsBeyondLimit()
{
    const QList<CPropSheet*> sheets = CollectPropertySheets();
    // With a limit of 5, keep is 4: sheets 0 to 3 stay and those from index 4 on are closed.
    const qsizetype keep = std::max(GetMaxOpenPropertySheets() - 1, 1);
    for (qsizetype i = keep; i < sheets.size(); ++i)
        QMetaObject::invokeMethod(sheets[i], &QWidget::close, Qt::QueuedConnection);
}
} // namespace

QList<CPropSheet*> CollectPropertySheets()
{
    QList<CPropSheet*> sheets;
    for (QWidget* window : mfcx::TopLevelOrder())
        if (auto* sheet = dynamic_cast<CPropSheet*>(window); sheet && !sheet->IsDestroyed())
            sheets.push_back(sheet);
    return sheets;
}

CPredictor::~CPredictor()
{
    // The sheet reaches its station through a plain pointer to this predictor, so it has to go
    // first.
    DestroyPropertySheet();
}

CPropSheet* CPredictor::GetPropertySheet() const
{
    return m_Sheet && !m_Sheet->IsDestroyed() ? m_Sheet.data() : nullptr;
}

void CPredictor::DestroyPropertySheet()
{
    // m_Sheet is emptied before the call because DestroySheet ends in the feature's
    // ClosePropertySheet; if that leads back here, no sheet is found.
    CPropSheet* sheet = m_Sheet.data();
    m_Sheet.clear();
    if (sheet)
        sheet->DestroySheet();
}

std::unique_ptr<CPropSheet> CPredictor::CreatePropertySheet(QWidget* parent)
{
    std::unique_ptr<QWidget> header;
    if (const auto& make = GetStationPageMakers().header)
        header = make(*this, parent);
    auto sheet = std::make_unique<CPropSheet>(this, header.get(), parent);
    // The sheet's child from now on.
    header.release();
    return sheet;
}

bool CPredictor::OpenPropertySheet(QWidget* parent, bool showNotice)
{
    if (!GetPropertySheet())
    {
        // Done before the new sheet exists, so the new one is not among those counted or closed.
        CloseSheetsBeyondLimit();
        try
        {
            QWidget* owner = parent ? parent : mfcx::CDlgMonitor::GetMainWindow();
            std::unique_ptr<CPropSheet> sheet = CreatePropertySheet(owner);
            if (sheet)
            {
                m_TimeOffsetMinutes = 0;
                // The pages come before the active index, which refers to them, and both before
                // the window is created.
                AddPages(*sheet);
                sheet->SetActivePage(GetLastActivePage());
                EnsureSheetAccelerators();
                sheet->SetAcceleratorId(SheetAccelerators);
                sheet->CreateModeless();
                sheet->SetStationIcons(m_Feature->GetIcon(QSize(16, 16)));
                // Until this release an exception deletes the sheet; afterwards m_Sheet is what
                // finds it.
                m_Sheet = sheet.release();
            }
        }
        catch (const win::CException&)
        {
            // The half-made sheet is gone with its holder; the station stays without one.
        }
    }
    CPropSheet* sheet = GetPropertySheet();
    if (!sheet)
        return false;
    // A size with a zero side counts as none and leaves the sheet as it was made.
    if (const QSize size = sheet->LoadWindowSize(); size.width() != 0 && size.height() != 0)
        sheet->resize(size);
    if (showNotice)
        for (int i = 0; i < sheet->GetPageCount(); ++i)
            if (dynamic_cast<CPortPageNotice*>(sheet->GetPage(i)))
            {
                sheet->SetActivePage(i);
                break;
            }
    mfcx::CDlgPositioner(0).PositionWindow(sheet, parent, true);
    return true;
}
namespace
{
SStationPageMakers& PageMakers()
{
    // Built on first use, so a call during static initialisation in another source file still
    // finds it constructed.
    static SStationPageMakers makers;
    return makers;
}
} // namespace

void SetStationPageMakers(SStationPageMakers makers)
{
    PageMakers() = std::move(makers);
}

const SStationPageMakers& GetStationPageMakers()
{
    return PageMakers();
}
} // namespace hv
