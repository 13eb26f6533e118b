/*
 * Does the layout work and the text lookups that the port pages share. Controls are first placed
 * for a template size, then ArrangeForTemplate carries them to the page's real size, and FitFooter
 * shifts them again whenever the footer's text needs another height. FitFooter works through the
 * anchored layout once that is attached to a page, and on the widgets themselves before that.
 */
#include "doc/widgets/PortPageParts.h"

#include "core/AccessValueFormats.h"
#include "core/ApplicationValueFormats.h"
#include "doc/Feature_Point.h"
#include "doc/PredictorPort.h"
#include "doc/widgets/PageText.h"
#include "doc/widgets/TideHeightWnd.h"
#include "mfcx/widgets/DynamicDialog.h"
#include "mfcx/widgets/WindowFacts.h"
#include "mfcx/widgets/XPropPage.h"
#include "pvcui/DistanceFormatter.h"
#include "pvcui/FormatterDB.h"

#include <QLabel>

namespace hv
{
void PlaceControl(QWidget* page, QWidget* control, int id, const QRect& du)
{
    // The units are converted with the page's font of this moment; a font set later does not move
    // the control.
    control->setParent(page);
    mfcx::SetDlgCtrlID(control, id);
    const QFont font = page->font();
    control->setGeometry(
        QRect(mfcx::DialogUnitsToPixels(font, du.topLeft()), mfcx::DialogUnitsToPixels(font, du.size())));
}

QLabel* MakeStatic(QWidget* page, int id, const QString& text, const QRect& dialogUnits)
{
    auto* label = new QLabel(text, page);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    PlaceControl(page, label, id, dialogUnits);
    return label;
}

void ArrangeForTemplate(mfcx::CXPropPage& page, const QSize& dialogUnits)
{
    const QSize size = mfcx::DialogUnitsToPixels(page.font(), dialogUnits);
    mfcx::CControlLayout& layout = page.GetLayout();
    // A page that has no size yet takes the template's, and one that already fits has nothing to
    // move.
    if (page.size() == size || page.width() <= 0 || page.height() <= 0)
    {
        page.resize(size);
        return;
    }
    // Attach gets the template's size because the controls still stand where that size put them.
    // For a template of 600 by 400 pixels and a page of 700 by 450, Resize then shares out the 100
    // by 50 between them.
    layout.Attach(&page, size.width(), size.height());
    layout.Resize(page.width(), page.height());
}

int FitFooter(mfcx::CXPropPage& page, const QString& text, QLabel* footer, QWidget* neighbour, int minimum,
              const std::set<int>& grow, const std::set<int>& move)
{
    // Positive when the footer grew, negative when it shrank, and 0 when nothing needs to move.
    const int d = FitStaticTextHeight(text, footer, neighbour, minimum);
    mfcx::CControlLayout& layout = page.GetLayout();
    const auto id = [](QWidget* w) { return w ? mfcx::GetDlgCtrlID(w) : -1; };
    if (d != 0 && layout.GetParent())
    {
        // The static grows upwards and the neighbour gives up what it takes.
        layout.OffsetControls({}, {id(footer)}, 0, -d);
        std::set<int> shrink = grow;
        if (neighbour)
            shrink.insert(id(neighbour));
        // The first set has its bottoms shifted, the second its tops. The moved controls get their
        // bottoms in a call of their own below, so they keep their height.
        layout.OffsetControls(shrink, move, 0, -d);
        if (!move.empty())
            layout.OffsetControls(move, {}, 0, -d);
    }
    else if (d != 0)
        for (int item : move)
            if (QWidget* w = mfcx::GetDlgItem(&page, item))
                w->move(w->x(), w->y() - d);
    // Without a layout the widgets are changed directly: with d = 10 a control 100 high becomes 90
    // with its top in place. Ids that are not on the page are passed over.
    if (d != 0 && !layout.GetParent())
        for (int item : grow)
            if (QWidget* w = mfcx::GetDlgItem(&page, item))
                w->resize(w->width(), w->height() - d);
    return d;
}

CPredictorPort* AsPort(CPredictor* predictor)
{
    return dynamic_cast<CPredictorPort*>(predictor);
}

QString FormatHeight(double metres)
{
    // If the formats, the database or the formatter is absent, the height falls through to the
    // plain text below.
    if (SValueFormats* formats = GetApplicationValueFormats())
        if (const auto db = CAccess_ValueFormats(*formats).GetHeightFormatterDB())
            if (const auto formatter = db->Get(db->unit))
                return pvcui::FormatDistance(pvc::CDistance(metres, pvc::CDistance::Metres), *formatter);
    return FormatShownHeight(metres);
}

QString GetStationNotes(const CPredictor* predictor)
{
    const CFeature_Point* station = predictor ? predictor->GetFeature() : nullptr;
    return station ? station->GetNotes(QStringLiteral("\r\n")) : QString();
}
} // namespace hv
