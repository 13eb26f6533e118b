/*
 * Implements the stations, whose predictor exists only while somebody uses it. UsePredictor keeps
 * the count and creates or deletes the predictor to match, and an open property sheet is one of
 * the counted uses, marked by m_SheetOpen. Names, notes and regions are taken from the feature's
 * attributes; area, data version and reference station come from the owning cell, with fallbacks
 * when there is none. Summaries and velocities are passed on to the predictor and report nothing
 * or zero without one.
 */
#include "doc/Feature_Point.h"

#include "archive/Archive.h"
#include "doc/Cell_AreaData.h"
#include "doc/Predictor.h"
#include "doc/PredictorStream.h"
#include "doc/PropSheet.h"
#include "doc/StationIcons.h"
#include "mfcx/ArchiveSchema.h"
#include "pmx/ProfilePrivate.h"
#include "geo/CylPoint.h"
#include "pvcui/LatLonFormatter.h"
#include "s57/VectorPoint.h"
#include "win/FrameworkException.h"

#include <cassert>

ARCH_IMPLEMENT_SERIAL(hv::CFeature_Point, s57::CFeature_Point, 0)
ARCH_IMPLEMENT_SERIAL(hv::CFeature_Port, hv::CFeature_Point, 0)
ARCH_IMPLEMENT_SERIAL(hv::CFeature_Port_Harmonic, hv::CFeature_Port, 0)
ARCH_IMPLEMENT_SERIAL(hv::CFeature_Port_NonHarmonic, hv::CFeature_Port, 0)
ARCH_IMPLEMENT_SERIAL(hv::CFeature_Stream, hv::CFeature_Point, 0)
ARCH_IMPLEMENT_SERIAL(hv::CFeature_Stream_NonHarmonic, hv::CFeature_Stream, 0)

namespace hv
{
void CFeature_Point::Serialize(arch::CArchive& ar)
{
    // Version, cell and base feature follow one another in the same order when storing and
    // loading; changing the order would make existing archives unreadable.
    mfcx::SerializeSchemaVersion(ar, 1, 1);
    if (ar.IsStoring())
        ar.WriteObject(m_Cell);
    else
    {
        m_Cell = static_cast<CCell_AreaData*>(ar.ReadObject(ARCH_RUNTIME_CLASS(CCell_AreaData)));
        // Only the cell that is reading the feature holds it; any other cell made here would be owned
        // by nobody.
        if (m_Cell && !m_Cell->IsLoading())
            throw win::CArchiveException(win::CArchiveException::badIndex, ar.GetFileName());
    }
    s57::CFeature_Point::Serialize(ar);
}

const CFeature_Point* CFeature_Point::GetReferenceFeature() const
{
    return m_Cell ? m_Cell->GetReferenceFeature(this) : nullptr;
}

CFeature_Point::~CFeature_Point()
{
    // The sheet has to go while m_Predictor still exists, since it is closed through the
    // predictor. Virtual calls made from here reach this class's own versions, because the derived
    // parts are already destroyed.
    if (m_SheetOpen)
        ClosePropertySheet();
}

QString CFeature_Point::GetDisplayName(const QString& separator) const
{
    // Read once per process; written back so the setting shows in the registry.
    static const bool showNumber =
        pmx::CProfilePrivateDebug().GetBool(QStringLiteral("Show Station Number"), false, true);
    return showNumber ? GetStationNumber() + separator + GetStationName() : GetStationName();
}

QString CFeature_Point::GetNotePageText(const QString& separator) const
{
    return hv::GetNotePageText(GetAttributes(), GetDataVersion(), separator);
}

QString CFeature_Point::GetNotes(const QString& separator) const
{
    return GetNotesText(GetAttributes(), separator);
}

CAreaNumber CFeature_Point::GetArea() const
{
    return m_Cell ? m_Cell->GetArea() : CAreaNumber(-1);
}

std::int32_t CFeature_Point::GetDataVersion() const
{
    return m_Cell ? m_Cell->GetDataVersion() : 0;
}

QString CFeature_Point::GetAreaName() const
{
    // Without a cell this asks area number -1 for its name.
    return GetArea().GetLongName();
}

QString CFeature_Point::GetAreaShortName() const
{
    return GetArea().GetShortName();
}

QString CFeature_Point::GetRegionName() const
{
    // Streams once came only from the North Sea and carried no region of their own: the name stands in
    // only where a stream's record has none, not over the region it gives.
    const QString region = GetRegionText(GetAttributes());
    return IsStream() && region.isEmpty() ? QStringLiteral("North Sea") : region;
}

bool CFeature_Point::GetPredictionSummary(int& state, QString& text, const pvc::CDateTime& time, int mode,
                                          const CPredictorTimeZone& zone,
                                          const pvcui::CDistanceFormatter& heights,
                                          const pvcui::CVelocityFormatter* velocities) const
{
    // Without a predictor, state and text are left as the caller passed them.
    return m_Predictor && m_Predictor->GetSummaryAt(state, text, time, mode, zone, heights, velocities);
}

pvc::CVelocity CFeature_Point::GetStreamVelocityAt(const pvc::CDateTime& time) const
{
    pvc::CVelocity velocity;
    // A dynamic_cast of null gives null, so this one test covers both a station without a
    // predictor and one whose predictor is not for streams.
    if (const auto* stream = dynamic_cast<const CPredictorStream*>(m_Predictor.get()))
        if (!stream->GetVelocityAt(velocity, time))
            velocity = pvc::CVelocity();
    return velocity;
}

pvc::CGeoPoint CFeature_Point::GetPosition() const
{
    return geo::ToGeoPoint(GetPoint().GetPosition());
}

QString CFeature_Point::GetPositionText(bool, bool) const
{
    return QString();
}

QString CFeature_Port::GetStationName() const
{
    return ToTitleCaseIfCapitals(GetStationNameText(GetAttributes()));
}

QString CFeature_Port::GetPositionText(bool latitude, bool longitude) const
{
    const pvc::CGeoPoint position = GetPosition();
    if (!position.IsValid())
        return QString();
    const pvcui::CLatLonFmtGeodeticDMM format(u'\'');
    return pvcui::FormatLatLon(position, format, latitude, longitude);
}

mfcx::CSizedIcon CFeature_Port::GetPortIcon(QSize size) const
{
    const bool notice = HasPortNotice(GetStationName());
    // Kind 4 is decided by the station's method data: a harmonic port with the data "0H" gets it.
    if (GetKind() == 4)
        return GetStationIcon(notice ? IconPortZvMethodNotice : IconPortZvMethod, size);
    return GetStationIcon(notice ? IconPortNotice : IconPort, size);
}

mfcx::CSizedIcon CFeature_Stream_NonHarmonic::GetIcon(QSize size) const
{
    return GetStationIcon(IconStream, size);
}

QString CFeature_Stream::GetPositionText(bool latitude, bool longitude) const
{
    const pvc::CGeoPoint position = GetPosition();
    if (!position.IsValid())
        return QString();
    static const pvcui::CLatLonFmtGeodeticDMM_MM format(u'.', u'\'', false);
    return pvcui::FormatLatLon(position, format, latitude, longitude);
}

QString CFeature_Stream_NonHarmonic::GetStationName() const
{
    const QString name = GetStationNameText(GetAttributes());
    // When the position is invalid too, the name stays empty.
    return name.isEmpty() ? GetPositionText(true, true) : name;
}

bool CFeature_Point::SetIncludedFlag(bool include)
{
    // Compared before the assignment, as the old value is gone afterwards.
    const bool changed = m_Included != include;
    m_Included = include;
    return changed;
}

// Changes the count first, then brings the predictor into line with it. Each call with true needs
// one with false later, even when creation failed.
void CFeature_Point::UsePredictor(bool use)
{
    if (use)
    {
        ++m_PredictorUses;
    }
    else
    {
        // A release at 0 would wrap to 65535 uses and create a predictor nobody holds.
        assert(m_PredictorUses > 0);
        // With NDEBUG the assert is compiled out, and this return alone keeps the count at 0.
        if (m_PredictorUses == 0)
            return;
        --m_PredictorUses;
    }
    // Nothing to do when count and predictor agree: going from 2 to 1 with a predictor stops here,
    // while from 1 to 0 goes on to delete it. Uses without a predictor, left by a failed creation,
    // go on to create one.
    if ((m_PredictorUses == 0) == (m_Predictor == nullptr))
        return;
    if (m_PredictorUses != 0)
    {
        try
        {
            // A win::CException leaves the count raised and the predictor null, so users have to
            // check GetPredictor even while they hold a use.
            m_Predictor = CreatePredictor();
        }
        catch (const win::CException&)
        {
            // The next use tries again.
            m_Predictor.reset();
        }
    }
    else
    {
        m_Predictor.reset();
    }
}

void CFeature_Point::ShowPropertySheet(QWidget* parent, bool showNotice)
{
    if (!m_SheetOpen)
    {
        // Set before the use is taken, so that a ClosePropertySheet running during the creation
        // can clear it again; the check below then ends the request. A sheet that is already open
        // skips this block and takes no second use.
        m_SheetOpen = true;
        UsePredictor(true);
        if (!m_SheetOpen)
            return;
    }
    if (m_Predictor && m_Predictor->OpenPropertySheet(parent, showNotice))
        return;
    // No sheet came of it: give the use back so that the station can be opened later.
    if (m_SheetOpen && !GetPropertySheetWindow())
    {
        // Reached only when the flag is set but no window exists. If an earlier sheet is still
        // there, its use must stay.
        m_SheetOpen = false;
        UsePredictor(false);
    }
}

void CFeature_Point::ClosePropertySheet()
{
    // A second close returns here, so the sheet's use is not given back twice.
    if (!m_SheetOpen)
        return;
    // Cleared before the sheet is destroyed, so that a nested close finds nothing left to do. The
    // use is released last, because that may delete the predictor on which DestroyPropertySheet is
    // running.
    m_SheetOpen = false;
    if (m_Predictor)
        m_Predictor->DestroyPropertySheet();
    // The sheet's use goes back even when the sheet was reopened meanwhile, which took a use of its own.
    UsePredictor(false);
}

QWidget* CFeature_Point::GetPropertySheetWindow() const
{
    return m_Predictor ? m_Predictor->GetPropertySheet() : nullptr;
}
} // namespace hv
