#include "doc/PropSheet.h"

#include "doc/Feature_Point.h"
#include "doc/Predictor.h"
#include "mfcx/widgets/IconWnd.h"
#include "pmx/ProfilePrivate.h"

#include <QCloseEvent>
#include <QLayout>
#include <QResizeEvent>

using namespace Qt::StringLiterals;

namespace hv
{
namespace
{
constexpr int IconMargin = 10;
constexpr int IconFromBottom = 34;
constexpr QSize BigIcon(32, 32);
const QString SizeSection = u"Window size"_s;
} // namespace

CPropSheet::CPropSheet(CPredictor* predictor, QWidget* header, QWidget* parent)
    : CXPropSheet(parent, true), m_predictor(predictor), m_header(header)
{
    if (header)
        header->setParent(this);
}

CPropSheet::~CPropSheet()
{
    // Gone with its owner before its own closing path ran: the station must still give its sheet up.
    DestroySheet();
}

bool CPropSheet::OnInitDialog()
{
    CXPropSheet::OnInitDialog();
    UpdateTitle();
    m_icon = new mfcx::CIconWnd(this);
    m_icon->setObjectName(u"station icon"_s);
    m_icon->Create(m_predictor->GetFeature()->GetIcon(BigIcon), QRect(QPoint(), BigIcon), this);
    PlaceIcon();
    // Room for the icon left of the buttons, which the layout keeps to the right.
    if (layout())
        setMinimumWidth(layout()->minimumSize().width() + IconMargin + BigIcon.width() + IconMargin);
    return true;
}

void CPropSheet::UpdateTitle()
{
    const CFeature_Point* station = m_predictor->GetFeature();
    const int kind = station->GetKind();
    setWindowTitle(kind >= 0 && kind <= 5 ? station->GetDisplayName(u"   "_s) : station->GetStationName());
}

void CPropSheet::SetStationIcons(const mfcx::CSizedIcon& icon)
{
    m_smallIcon = mfcx::CSizedIcon(icon, 2, QSize(16, 16));
    m_bigIcon = mfcx::CSizedIcon(icon, 2, BigIcon);
    mfcx::ApplyWindowIcon(this, m_smallIcon, m_bigIcon);
}

void CPropSheet::OnInterestChanged(void* hint)
{
    CXPropSheet::OnInterestChanged(hint);
    mfcx::ApplyWindowIcon(this, m_smallIcon, m_bigIcon);
}

void CPropSheet::OnPageSetActive(int index)
{
    m_predictor->SetLastActivePage(index);
}

QString CPropSheet::GetSizeEntryName() const
{
    return IsPortKind(m_predictor->GetFeature()->GetKind()) ? u"Port Property Sheet"_s
                                                            : u"Stream Property Sheet"_s;
}

QSize CPropSheet::LoadWindowSize() const
{
    pmx::CProfilePrivate profile(SizeSection);
    profile.SetEntry(GetSizeEntryName());
    pmx::CPoint size;
    profile >> size;
    return QSize(size.x, size.y);
}

void CPropSheet::PlaceIcon()
{
    if (!m_icon)
        return;
    m_icon->move(IconMargin, height() - IconFromBottom);
    m_icon->show();
    m_icon->raise();
}

void CPropSheet::resizeEvent(QResizeEvent* event)
{
    CXPropSheet::resizeEvent(event);
    PlaceIcon();
    // Only a restored, shown sheet sets the size: a minimised or maximised one, or one still being
    // made, would store a size the user never chose.
    if (!isVisible() || (windowState() & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen)))
        return;
    pmx::CProfilePrivate profile(SizeSection);
    profile.SetEntry(GetSizeEntryName());
    profile << pmx::CPoint{event->size().width(), event->size().height()};
}

void CPropSheet::closeEvent(QCloseEvent* event)
{
    // The base hides a modeless sheet once its pages agree; a station's sheet goes for good.
    CXPropSheet::closeEvent(event);
    if (!isVisible())
        DestroySheet();
}

void CPropSheet::CreateModeless()
{
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint |
                   Qt::WindowCloseButtonHint);
    Create(false);
    m_created = true;
}

void CPropSheet::DestroySheet()
{
    // A sheet whose making failed never held the station's sheet.
    if (m_destroyed || !m_created)
        return;
    m_destroyed = true;
    DestroyWindow();
    m_predictor->GetFeature()->ClosePropertySheet();
}
} // namespace hv
