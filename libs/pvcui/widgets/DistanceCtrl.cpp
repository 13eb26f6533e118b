/*
 * Shows a distance as separately edited words and turns the words back into a distance.
 * BuildTokens lays the words out from the parts the current formatter describes; SetValue splits a
 * distance into them and GetValue joins them again. The unit word holds a position in the unit
 * list while the formatter speaks in unit numbers, so two tables translate between them. m_edited
 * decides where GetValue looks: the stored distance while false, the words once true. Rebuilding
 * empties the words, so a value to be kept must be read before and set again after.
 */
#include "pvcui/widgets/DistanceCtrl.h"

#include "env/ContextScope.h"
#include "mfcx/widgets/CommandManager.h"
#include "mfcx/widgets/Message.h"
#include "pvcui/widgets/CtrlText.h"
#include "win/FrameworkException.h"

#include <QMenu>

#include <cmath>

namespace pvcui
{
namespace
{
using mfcx::CMultiWordEditToken_RealValue;
using mfcx::CMultiWordEditToken_WordList;
using Part = CDistanceFormatter::PartType;

// Marks a unit the unit list does not offer; being negative, it cannot be mistaken for a list
// position.
constexpr int kNoPosition = int(0x80000000);

using ctrltext::Tr;

// The largest number the number word takes at d decimals.
double MaximumForDecimals(int decimals)
{
    // Indexed by decimals. Each entry times ten to the power of its index is 1e9, for example 1e6
    // with 3 decimals, so the number counted in its smallest steps fits a 32-bit int. Counts
    // outside 0 to 7 take 1e6.
    static constexpr double maxima[] = {1e9, 1e8, 1e7, 1e6, 1e5, 1e4, 1000, 100};
    return decimals >= 0 && decimals < 8 ? maxima[decimals] : 1e6;
}

int DecimalsOf(const CDistanceFormatterDB& database, int unit)
{
    return database.Get(unit)->GetDecimals(unit);
}
} // namespace

CDistanceCtrl::CDistanceCtrl(QWidget* parent) : CMultiWordEdit(parent)
{
    SetFormatterDB(std::make_shared<CDistanceFormatterDB>());
}

CDistanceCtrl::~CDistanceCtrl() = default;

bool CDistanceCtrl::Create(std::shared_ptr<CDistanceFormatterDB> database, bool longNames, QWidget* parent,
                           const QRect& rectangle, int id, QWidget* insertAfter)
{
    if (!CreateEditWindow(parent, rectangle, id, insertAfter))
        return false;
    return Attach(std::move(database), longNames);
}

bool CDistanceCtrl::Attach(std::shared_ptr<CDistanceFormatterDB> database, bool longNames)
{
    m_longNames = longNames;
    if (!CMultiWordEdit::Attach(true, true))
        return false;
    m_unitList.SetNotify(this, kUnitListMessage);
    m_signList.SetNotify(this, kSignListMessage);
    // Both m_attached and m_longNames must be set before SetFormatterDB: it builds the words just
    // when attached, and BuildTokens picks long or short names.
    m_attached = true;
    SetFormatterDB(std::move(database));
    return true;
}

void CDistanceCtrl::SetFormatterDB(std::shared_ptr<CDistanceFormatterDB> database)
{
    m_database = database ? std::move(database) : std::make_shared<CDistanceFormatterDB>();
    m_unitShown = m_database->unit;
    m_decimalsLastSeen = DecimalsOf(*m_database, m_unitShown);
    m_databaseUnitLastSeen = m_unitShown;
    if (m_attached)
        RebuildTokens();
}

CDistanceFormatterDB::FormatterPtr CDistanceCtrl::GetFormatter() const
{
    return m_database->Get(UnitOfFormatter());
}

int CDistanceCtrl::UnitOfFormatter() const
{
    if (HasPart(Part::UnitPart))
    {
        // The word's value is a list position, not a unit number. A position outside the table
        // falls through to m_unitShown.
        const int position = GetPart(Part::UnitPart);
        if (position >= 0 && position < int(m_unitAtPosition.size()))
            return m_unitAtPosition[size_t(position)];
    }
    return m_unitShown;
}

namespace
{
// Whether both sign words, as the control shows them, are single characters that are not letters.
bool SignsStandAlone(const CDistanceFormatter& formatter, bool longNames)
{
    QString text;
    for (const bool positive : {true, false})
        if (formatter.SignText(text, positive, longNames); text.size() != 1 || text[0].isLetter())
            return false;
    return true;
}
} // namespace

void CDistanceCtrl::BuildTokens()
{
    // Cleared before GetFormatter is called: with no positions to look up, UnitOfFormatter answers
    // m_unitShown, so the new layout follows that unit and not an old unit word. m_numberToken
    // stays null if the layout has no number, which its users test for.
    m_positionOfUnit.clear();
    m_unitAtPosition.clear();
    m_numberToken = nullptr;
    const auto formatter = GetFormatter();
    CDistanceFormatter::CA parts;
    formatter->DescribeParts(parts);
    for (int i = 0; i < parts.GetSize(); ++i)
    {
        parts.current = i;
        switch (parts[i].type)
        {
        case Part::MagnitudePart:
        {
            const int unit = formatter->GetUnit();
            const int decimals = formatter->GetDecimals(unit);
            const QString message = unit >= pvc::CDistance::Metres ? Tr(u"Enter a value between %1 and %2")
                                                                   : Tr(u"Enter a distance");
            auto token = std::make_unique<CMultiWordEditToken_RealValue>(
                message, 0.0, MaximumForDecimals(decimals), Part::MagnitudePart, true, false, decimals,
                formatter->GetSignificantDigits());
            m_numberToken = token.get();
            AddToken(std::move(token));
            break;
        }
        case Part::UnitPart:
        {
            // The two tables are inverses. With nautical miles, metres and feet in the database,
            // feet get position 2 and position 2 gives feet; units not listed keep kNoPosition.
            m_positionOfUnit.assign(pvc::CDistance::UnitCount, kNoPosition);
            QStringList names, abbreviations;
            for (const int unit : m_database->GetUnits())
            {
                if (unit < 0 || unit >= pvc::CDistance::UnitCount)
                    continue;
                m_positionOfUnit[size_t(unit)] = int(m_unitAtPosition.size());
                m_unitAtPosition.push_back(unit);
                names << pvc::CDistance::GetUnitName(unit);
                abbreviations << pvc::CDistance::GetUnitAbbreviation(unit);
            }
            AddToken(std::make_unique<CMultiWordEditToken_WordList>(
                Tr(u"Enter a unit, one of %1, %2, %3, %4, %5, %6, %7, %8, %9"), names, abbreviations,
                m_longNames, Part::UnitPart, true, true, Tr(u"u")));
            // Keys count from 0 like the words, so a key picked in the list can go to SetPart
            // unchanged.
            m_unitList.SetItems(names, 0);
            break;
        }
        case Part::NegativePart:
        {
            QString text;
            // Positive comes first, so word 0 is positive and word 1 negative, which SetValue
            // relies on. Each text is copied into the list before the next call overwrites it.
            const QStringList longTexts{formatter->SignText(text, true, true),
                                        formatter->SignText(text, false, true)};
            const QStringList shortTexts{formatter->SignText(text, true, false),
                                         formatter->SignText(text, false, false)};
            AddToken(std::make_unique<CMultiWordEditToken_WordList>(
                Tr(u"Enter either %1 or %2."), longTexts, shortTexts, m_longNames, Part::NegativePart, true,
                true, Tr(u"s")));
            m_signList.SetItems(longTexts, 0);
            break;
        }
        case Part::LiteralPart:
            // As in the formatted text, a sign word of one character that is not a letter ("-") stands
            // against the number: "-1.5 nM", not "- 1.5 nM".
            if (i > 0 && parts[i - 1].type == Part::NegativePart &&
                parts.GetCurrentPartText().trimmed().isEmpty() && SignsStandAlone(*formatter, m_longNames))
                break;
            AddToken(std::make_unique<CToken_Punctuation>(parts.GetCurrentPartText()));
            break;
        default:
            break;
        }
    }
}

void CDistanceCtrl::SetParts(const CDistanceFormatter::CParts& parts)
{
    CSetPartsIterator tokens(*this, true);
    while (tokens.Next())
    {
        const int type = tokens.GetPart();
        int value = parts.Get(type);
        // Parts carry a unit number, the word a position. A unit without a position becomes Unset,
        // which leaves the word empty rather than naming another unit.
        if (type == Part::UnitPart)
            value = value >= 0 && value < int(m_positionOfUnit.size()) &&
                            m_positionOfUnit[size_t(value)] != kNoPosition
                        ? m_positionOfUnit[size_t(value)]
                        : Unset;
        tokens.SetValue(value);
    }
}

void CDistanceCtrl::SetValue(const pvc::CDistance& value)
{
    if (!value.IsValid())
    {
        SetParts(CDistanceFormatter::CParts());
        return;
    }
    CDistanceFormatter::CParts parts;
    // Splits in the unit now in force, so a unit the user chose outlives a new value. In whole
    // metres -0.001 m splits to magnitude 0 and shows as 0 even without a sign word, while -5 m is
    // turned away below.
    GetFormatter()->SplitValue(parts, value);
    // Words without a sign cannot show a negative value: they stay empty (invalid) rather than show it
    // positive and hand it back positive after the first edit.
    if (parts.Get(Part::NegativePart) == 1 && parts.Get(Part::MagnitudePart) != 0 && !HasPart(Part::NegativePart))
    {
        SetParts(CDistanceFormatter::CParts());
        return;
    }
    // The magnitude is counted in steps of the number's decimals, so these must match the unit of
    // the split before SetParts fills the word.
    if (m_numberToken)
        m_numberToken->SetDecimalsKeepingValue(GetFormatter()->GetDecimals(parts.Get(Part::UnitPart)));
    SetParts(parts);
    // Cleared after SetParts, so that filling the words does not count as an edit.
    m_edited = false;
    m_valueLastSet = value;
}

pvc::CDistance CDistanceCtrl::GetValue() const
{
    if (!IsValueValid())
        return pvc::CDistance::Invalid();
    // The words are rounded: -1234.5678 m shows as -0.667 nM, which would read back as about
    // -1235.28 m. Until an edit the stored distance is returned instead.
    if (!m_edited)
        return m_valueLastSet;
    CDistanceFormatter::CParts parts;
    CGetPartsIterator tokens(*this);
    while (tokens.Next())
    {
        int value = tokens.GetValue();
        if (tokens.GetPart() == Part::UnitPart)
            value =
                value >= 0 && value < int(m_unitAtPosition.size()) ? m_unitAtPosition[size_t(value)] : Unset;
        parts.Set(tokens.GetPart(), value);
    }
    pvc::CDistance value = pvc::CDistance::Invalid();
    GetFormatter()->FromParts(value, parts);
    return value;
}

void CDistanceCtrl::OnPartChanged(int partType)
{
    if (partType == Part::MagnitudePart)
    {
        if (GetPart(Part::MagnitudePart) != Unset && HasPart(Part::UnitPart))
        {
            // While the unit word is empty GetFormatter falls back to m_unitShown, so typing 250
            // with metres in force completes to 250 m. A unit already chosen is left alone.
            const int unit = GetFormatter()->GetUnit();
            if (unit >= 0 && unit < int(m_positionOfUnit.size()) &&
                m_positionOfUnit[size_t(unit)] != kNoPosition)
                SetPartIfUnset(Part::UnitPart, m_positionOfUnit[size_t(unit)]);
        }
    }
    else if (partType == Part::UnitPart)
    {
        if (GetPart(Part::UnitPart) != Unset && m_numberToken)
        {
            // The digits are kept but rounded to the new unit's decimals: 1.5 nM switched to
            // metres without decimals becomes 2 m. The rescaled magnitude has to be written back
            // to the word.
            const int rescaled =
                m_numberToken->SetDecimalsKeepingValue(GetFormatter()->GetDecimals(UnitOfFormatter()));
            if (rescaled != Unset)
                SetPart(Part::MagnitudePart, rescaled);
        }
    }
    m_edited = true;
}

void CDistanceCtrl::OnCharRefused(char16_t c, int part)
{
    // Without a sign word a sign is the number's to refuse.
    const int number = FindPartToken(Part::MagnitudePart);
    const char16_t mapped = number >= 0 ? GetToken(number).MapCharacter(c) : c;
    if ((mapped == u'-' || mapped == u'+') && !HasPart(Part::NegativePart))
        part = number;
    const QString message = GetRefusalMessage(part);
    if (message.isEmpty())
    {
        CMultiWordEdit::OnCharRefused(c, part);
        return;
    }
    Surface().ShowWarning(message);
}

void CDistanceCtrl::Paste()
{
    if (!isReadOnly())
        PasteWhole(GetClipboardText());
}

int CDistanceCtrl::GetEditState() const
{
    // Packs both facts into one int: 3 decimals and edited give 7, which SetEditState splits into
    // 7 / 2 = 3 and a low bit of 1.
    return (m_numberToken ? m_numberToken->GetDecimals() : 0) * 2 + (m_edited ? 1 : 0);
}

void CDistanceCtrl::SetEditState(int state)
{
    if (m_numberToken)
        m_numberToken->SetDecimals(state / 2);
    m_edited = (state & 1) != 0;
}

void CDistanceCtrl::StepPartBySpin(int partType, int delta)
{
    if (partType == Part::MagnitudePart)
    {
        StepPart(partType, delta);
        return;
    }
    // Neither the unit nor the sign has a word above it to take a carry, so it is dropped.
    int carry = 0;
    StepPartWithCarry(carry, partType, delta);
}

void CDistanceCtrl::PreparePartPopup(int partType)
{
    mfcx::CMultiWordEditPopup* list = partType == Part::UnitPart       ? &m_unitList
                                      : partType == Part::NegativePart ? &m_signList
                                                                       : nullptr;
    if (!list)
        return;
    const int value = GetPart(partType);
    list->SelectKey(value == Unset ? 0 : value);
    list->Show(1);
}

void CDistanceCtrl::AppendConversionMenu(QMenu* convertTo)
{
    if (!IsValueValid())
        return;
    const int current = GetFormatter()->GetUnit();
    const std::vector<int> units = m_database->GetUnits();
    // The id is the first id plus the index in GetUnits, and OnConvertUnit undoes that sum, so
    // both need the same order of units. Units beyond the id range get no entry.
    for (size_t i = 0; i < units.size() && int(i) <= kLastConversionId - kFirstConversionId; ++i)
    {
        const int id = kFirstConversionId + int(i);
        QAction* item = convertTo->addAction(pvc::CDistance::GetUnitName(units[i]) + QStringLiteral("  (") +
                                             pvc::CDistance::GetUnitAbbreviation(units[i]) + u')');
        mfcx::CCommandManager::SetCommandId(item, id);
        item->setEnabled(units[i] != current);
        connect(item, &QAction::triggered, this, [this, id] { OnConvertUnit(id); });
    }
}

void CDistanceCtrl::OnConvertUnit(int command)
{
    const std::vector<int> units = m_database->GetUnits();
    const int i = command - kFirstConversionId;
    if (!IsValueValid() || i < 0 || i >= int(units.size()))
        return;
    // Read before the unit changes, because RebuildTokens empties the words.
    const pvc::CDistance value = GetValue();
    const int before = GetFormatter()->GetUnit();
    m_unitShown = units[size_t(i)];
    if (m_unitShown != before)
        RebuildTokens();
    CDistanceFormatter::CParts parts;
    GetFormatter()->SplitValue(parts, value);
    if (m_numberToken)
        m_numberToken->SetDecimalsKeepingValue(GetFormatter()->GetDecimals(parts.Get(Part::UnitPart)));
    SetParts(parts);
    // The converted words now count as the value: 100 m converted to 0.054 nM reads back as
    // 100.008 m.
    m_edited = true;
}

void CDistanceCtrl::RefreshFormat()
{
    const int unit = m_database->unit;
    const int decimals = DecimalsOf(*m_database, unit);
    // Compares with what the database last said, not with the unit shown, so a unit picked through
    // OnConvertUnit survives until the database moves.
    if (unit == m_databaseUnitLastSeen && decimals == m_decimalsLastSeen)
        return;
    m_databaseUnitLastSeen = unit;
    const bool decimalsMoved = decimals != m_decimalsLastSeen;
    m_decimalsLastSeen = decimals;
    if (unit != m_unitShown || decimalsMoved)
    {
        m_unitShown = unit;
        if (m_attached)
            RebuildTokens();
    }
}

bool CDistanceCtrl::event(QEvent* event)
{
    if (event->type() == mfcx::CMessageEvent::EventType())
    {
        const auto* message = static_cast<const mfcx::CMessageEvent*>(event);
        if (message->m_message == kUnitListMessage || message->m_message == kSignListMessage)
        {
            SetPart(message->m_message == kUnitListMessage ? Part::UnitPart : Part::NegativePart,
                    int(message->m_wParam));
            return true;
        }
    }
    return CMultiWordEdit::event(event);
}

void DDX_DistanceControl(mfcx::CDataExchange& dx, int id, CDistanceCtrl& control,
                         std::shared_ptr<CDistanceFormatterDB> database, UINT changeMessage,
                         UINT validityMessage)
{
    if (control.IsAttached())
        return;
    QWidget* item = dx.PrepareCtrl(id);
    // The identity test comes first, so Attach is not run when id names another widget. Either
    // failure throws.
    if (item != &control || !control.Attach(std::move(database), false))
        throw win::CNotSupportedException();
    control.SetNotifyMessages(changeMessage, validityMessage, nullptr);
}

void DDX_Distance(mfcx::CDataExchange& dx, int id, CDistanceCtrl& control, pvc::CDistance& value)
{
    dx.PrepareCtrl(id);
    if (dx.m_bSaveAndValidate)
    {
        if (control.isReadOnly())
            return;
        // Fail throws, so on invalid words value keeps what it had.
        if (!control.ValidateAll())
            dx.Fail();
        value = control.GetValue();
        return;
    }
    // RefreshFormat goes first, since a rebuild afterwards would empty the words just filled. Once
    // the database has moved to feet, 3.048 m is thus shown as 10 ft.
    control.RefreshFormat();
    control.SetValue(value);
}
} // namespace pvcui
