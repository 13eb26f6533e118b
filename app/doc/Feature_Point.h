#pragma once
// A station of an area data cell: a port or a tidal-stream station, an S-57 point feature that owns its
// predictor while somebody uses it. The predictor is created on the first use and deleted on the last
// release; an open property sheet holds one use.

#include "core/AreaNumber.h"
#include "doc/Predictor.h"
#include "doc/Selection.h"
#include "doc/StationText.h"
#include "mfcx/widgets/SizedIcon.h"
#include "pvc/GeoPoint.h"
#include "pvc/Velocity.h"
#include "s57/Feature.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

class QWidget;

namespace hv
{
class CCell_AreaData;

class CFeature_Point : public s57::CFeature_Point, public CSelectableObject
{
    ARCH_DECLARE_SERIAL(CFeature_Point)
public:
    CFeature_Point() = default;
    CFeature_Point(const s57::LongForeignPointer& name, s57::CVector_Point* point)
        : s57::CFeature_Point(name, point)
    {
    }
    CFeature_Point(const s57::SFeatureContext& context, CCell_AreaData* cell)
        : s57::CFeature_Point(context), m_Cell(cell)
    {
    }
    ~CFeature_Point() override;

    // The schema byte 1, the owning cell as an object, then the point feature.
    void Serialize(arch::CArchive& ar) override;
    CCell_AreaData* GetCell() const { return m_Cell; }
    // The reference station of a secondary port or stream, from the cell; null when none.
    const CFeature_Point* GetReferenceFeature() const;

    // 0-4 ports, 5 tidal stream, 6 any other point (see GetStationKind).
    virtual int GetKind() const { return 6; }
    bool IsPort() const { return IsPortKind(GetKind()); }
    bool IsStream() const { return IsStreamKind(GetKind()); }
    // Empty for plain points, ports and streams.
    virtual QString GetStationNumber() const { return QString(); }
    virtual QString GetStationName() const { return QString(); }
    // The station's icon at size; empty for plain points, ports and streams.
    virtual mfcx::CSizedIcon GetIcon(QSize /*size*/) const { return mfcx::CSizedIcon(); }
    // The station number whatever the class: what the server loads the station by.
    QString GetPortNumber() const { return GetStationNumberText(GetAttributes()); }
    // The region of its information text; "North Sea" for a stream whose text gives none.
    QString GetRegionName() const;
    // The name; number, separator and name when the "Debug" setting "Show Station Number" is on.
    QString GetDisplayName(const QString& separator) const;
    // The note page and the remarks of the information text, escapes undone, lines joined by separator.
    QString GetNotePageText(const QString& separator) const;
    QString GetNotes(const QString& separator) const;
    // The cell's area and data version; area -1 and version 0 without a cell.
    CAreaNumber GetArea() const;
    std::int32_t GetDataVersion() const;
    QString GetAreaName() const;
    QString GetAreaShortName() const;
    int GetLabelSide() const { return GetLabelSideFlag(GetAttributes()); }
    pvc::CGeoPoint GetPosition() const;
    // Empty for plain points and for an invalid position.
    virtual QString GetPositionText(bool latitude, bool longitude) const;

    CPredictor* GetPredictor() const { return m_Predictor.get(); }
    // The predictor's summary in the summary mode (kSummaryAtTime for the chart, the list and the tooltip);
    // false without a predictor. Virtual, as is the velocity, so that a test station can answer from a
    // table.
    virtual bool GetPredictionSummary(int& state, QString& text, const pvc::CDateTime& time, int mode,
                                      const CPredictorTimeZone& zone,
                                      const pvcui::CDistanceFormatter& heights,
                                      const pvcui::CVelocityFormatter* velocities) const;
    // The stream's velocity at time; zero without a stream predictor or when it cannot tell.
    virtual pvc::CVelocity GetStreamVelocityAt(const pvc::CDateTime& time) const;
    std::uint16_t GetPredictorUses() const { return m_PredictorUses; }
    bool IsIncluded() const { return m_Included; }
    // True when the flag changed.
    bool SetIncludedFlag(bool include);

    // Counts a use up or down; the first use creates the predictor, the last release deletes it. A
    // release without a use is ignored.
    void UsePredictor(bool use);
    // Opens the sheet (taking a use for it) or shows the open one again. When no sheet results the use is
    // given back, so a later request tries again.
    void ShowPropertySheet(QWidget* parent, bool showNotice);
    void ClosePropertySheet();
    bool IsPropertySheetOpen() const { return m_SheetOpen; }
    // The predictor's open sheet window, or null.
    QWidget* GetPropertySheetWindow() const;

    // "&Properties" while fewer than the sheet limit of others are selected; "Export..." and "&Copy"
    // always.
    bool SupportsCommand(int id, const CSelection& others) const override;
    // "&Properties" opens (or brings forward) the station's sheet beside the main window; "Export..." and
    // "&Copy" make the shared context or join it, through the installed maker.
    bool ExecuteCommand(int id, std::unique_ptr<CSelectionContext>& context) override;
    void Select(bool select) override;

protected:
    // The station's predictor; none for plain points, ports and streams. May throw win::CException.
    virtual std::unique_ptr<CPredictor> CreatePredictor() { return nullptr; }

    CCell_AreaData* m_Cell = nullptr;

private:
    std::unique_ptr<CPredictor> m_Predictor;
    bool m_Included = true;
    bool m_SheetOpen = false;
    std::uint16_t m_PredictorUses = 0;
};
// How a station makes the shared context of "Export..." and "&Copy" (when the pointer is null) and joins
// it. The shell installs it at start-up; without it the commands do nothing. False when it did not join.
using FeatureContextMaker =
    std::function<bool(std::unique_ptr<CSelectionContext>& context, CFeature_Point& station)>;
// Returns the maker installed before.
FeatureContextMaker SetFeatureContextMaker(FeatureContextMaker maker);

class CFeature_Port : public CFeature_Point
{
    ARCH_DECLARE_SERIAL(CFeature_Port)
public:
    using CFeature_Point::CFeature_Point;
    CFeature_Port() = default;
    QString GetStationNumber() const override { return GetPortNumber(); }
    // Title-cased when given in capitals.
    QString GetStationName() const override;
    // Degrees and whole minutes.
    QString GetPositionText(bool latitude, bool longitude) const override;
    // The Zv method's icon for kind 4, the port icon for the others; each marked when the port has a
    // notice.
    virtual mfcx::CSizedIcon GetPortIcon(QSize size) const;
};

class CFeature_Port_Harmonic : public CFeature_Port
{
    ARCH_DECLARE_SERIAL(CFeature_Port_Harmonic)
public:
    using CFeature_Port::CFeature_Port;
    CFeature_Port_Harmonic() = default;
    mfcx::CSizedIcon GetIcon(QSize size) const override { return GetPortIcon(size); }
    int GetKind() const override { return GetStationKind(EStationClass::PortHarmonic, GetAttributes()); }

protected:
    std::unique_ptr<CPredictor> CreatePredictor() override;
};

class CFeature_Port_NonHarmonic : public CFeature_Port
{
    ARCH_DECLARE_SERIAL(CFeature_Port_NonHarmonic)
public:
    using CFeature_Port::CFeature_Port;
    CFeature_Port_NonHarmonic() = default;
    mfcx::CSizedIcon GetIcon(QSize size) const override { return GetPortIcon(size); }
    int GetKind() const override { return GetStationKind(EStationClass::PortNonHarmonic, GetAttributes()); }

protected:
    std::unique_ptr<CPredictor> CreatePredictor() override;
};

class CFeature_Stream : public CFeature_Point
{
    ARCH_DECLARE_SERIAL(CFeature_Stream)
public:
    using CFeature_Point::CFeature_Point;
    CFeature_Stream() = default;
    // Decimal minutes.
    QString GetPositionText(bool latitude, bool longitude) const override;
};

class CFeature_Stream_NonHarmonic : public CFeature_Stream
{
    ARCH_DECLARE_SERIAL(CFeature_Stream_NonHarmonic)
public:
    using CFeature_Stream::CFeature_Stream;
    CFeature_Stream_NonHarmonic() = default;
    int GetKind() const override { return 5; }
    mfcx::CSizedIcon GetIcon(QSize size) const override;
    QString GetStationNumber() const override { return GetPortNumber(); }
    // The name as given; the position when the name is empty.
    QString GetStationName() const override;

protected:
    std::unique_ptr<CPredictor> CreatePredictor() override;
};
} // namespace hv
