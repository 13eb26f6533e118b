#pragma once
// A distance entered as words: an optional sign, a number and a unit, laid out by the distance
// formatter of the registry's selected unit. Choosing another unit word keeps the typed digits (they now
// mean the new unit); "Convert to" converts the value instead.

#include "mfcx/widgets/DataExchange.h"
#include "mfcx/widgets/MultiWordEdit.h"
#include "mfcx/widgets/MultiWordEditPopup.h"
#include "pvc/Distance.h"
#include "pvcui/FormatterDB.h"

#include <memory>
#include <vector>

namespace pvcui
{
class CDistanceCtrl : public mfcx::CMultiWordEdit
{
public:
    static constexpr UINT kUnitListMessage = 0x8008;
    static constexpr UINT kSignListMessage = 0x8009;

    explicit CDistanceCtrl(QWidget* parent = nullptr);
    ~CDistanceCtrl() override;

    bool Create(std::shared_ptr<CDistanceFormatterDB> database, bool longNames, QWidget* parent,
                const QRect& rectangle, int id, QWidget* insertAfter = nullptr);
    // Binds the edit (already in its parent) with spin and drop-down, makes the lists and the tokens.
    bool Attach(std::shared_ptr<CDistanceFormatterDB> database, bool longNames);
    bool IsAttached() const noexcept { return m_attached; }
    void SetFormatterDB(std::shared_ptr<CDistanceFormatterDB> database);
    // Follows the registry when its selected unit or that unit's decimals moved.
    void RefreshFormat();
    // The formatter of the unit word's unit, else of the unit shown.
    CDistanceFormatterDB::FormatterPtr GetFormatter() const;

    // A NaN distance empties every word.
    void SetValue(const pvc::CDistance& value);
    // NaN while invalid; the value last set, exactly, while nothing was edited.
    pvc::CDistance GetValue() const;
    void SetParts(const CDistanceFormatter::CParts& parts);

    void AppendConversionMenu(QMenu* convertTo) override;
    void OnConvertUnit(int command);

    mfcx::CMultiWordEditPopup& GetUnitList() noexcept { return m_unitList; }
    mfcx::CMultiWordEditPopup& GetSignList() noexcept { return m_signList; }

protected:
    void BuildTokens() override;
    void StepPartBySpin(int partType, int delta) override;
    void PreparePartPopup(int partType) override;
    void OnPartChanged(int partType) override;
    // A refused character says why with the message of the part that refused it (of the number for a
    // sign without a sign word).
    void OnCharRefused(char16_t c, int part) override;
    // Whole or not at all: a text the words cannot take leaves the value as it was.
    void Paste() override;
    // The number's decimals and whether the words were edited since a value was set.
    int GetEditState() const override;
    void SetEditState(int state) override;
    bool event(QEvent* event) override;

private:
    int UnitOfFormatter() const;

    std::shared_ptr<CDistanceFormatterDB> m_database;
    int m_decimalsLastSeen = 0;
    int m_unitShown = pvc::CDistance::Metres;
    int m_databaseUnitLastSeen = pvc::CDistance::Metres;
    bool m_longNames = false;
    bool m_attached = false;
    std::vector<int> m_positionOfUnit;
    std::vector<int> m_unitAtPosition;
    mfcx::CMultiWordEditToken_RealValue* m_numberToken = nullptr;
    mfcx::CMultiWordEditPopup m_unitList;
    mfcx::CMultiWordEditPopup m_signList;
    pvc::CDistance m_valueLastSet = pvc::CDistance::Invalid();
    bool m_edited = false;
};

// Binds the dialog item, which must be the control, once; later calls do nothing.
void DDX_DistanceControl(mfcx::CDataExchange& dx, int id, CDistanceCtrl& control,
                         std::shared_ptr<CDistanceFormatterDB> database, UINT changeMessage, UINT validityMessage);
// Saving skips a read-only control and fails the exchange on invalid words.
void DDX_Distance(mfcx::CDataExchange& dx, int id, CDistanceCtrl& control, pvc::CDistance& value);
} // namespace pvcui
