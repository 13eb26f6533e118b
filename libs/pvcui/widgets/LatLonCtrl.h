#pragma once
// A geographic position entered as words laid out by a position format of the registry: degrees,
// minutes, seconds and their decimals with hemispheres, or the lettered and numbered parts of a grid.
// Degrees step across the equator and the 180th meridian; the smaller parts stay 0 at the poles and at
// 180°. A pasted position text fills every word; the optional datum word and the "Convert to" menu
// choose the datum and format the words are read in.

#include "mfcx/widgets/MultiWordEdit.h"
#include "mfcx/widgets/MultiWordEditPopup.h"
#include "pvc/GeoPoint.h"
#include "pvcui/LatLonFormatterDB.h"

#include <QPointer>

#include <memory>
#include <vector>

class QLabel;

namespace pvcui
{
// Takes one pair of brackets ((), [], {}, <>, «», »«, ‹›) off a pasted text of more than two characters.
QString StripPositionBrackets(const QString& text);
// A pasted text, without its brackets, as a position; false leaves the point unset.
bool ReadPastedPosition(pvc::CGeoPoint& point, const QString& text, const pvc::CCharacterSubstitutionTable& table);

class CLatLonCtrl : public mfcx::CMultiWordEdit
{
public:
    enum : int
    {
        DatumPart = 218
    };
    static constexpr UINT kNorthSouthMessage = 0x8008;
    static constexpr UINT kEastWestMessage = 0x8009;
    static constexpr UINT kMeridianMessage = 0x800A;
    static constexpr UINT kQuadrantMessage = 0x800B;
    static constexpr UINT kDatumMessage = 0x800C;

    // Square letters of the national grid: one letter (5 × 5 squares) or two (25 × 25), read in rows of
    // five from the north-west; value = easting index + northing index (from the south) × side.
    class CTokGridLettersBNG : public CToken
    {
    public:
        CTokGridLettersBNG(int partType, int letterCount, bool hasChoices);
        QString Parse(const QString& text, int& value) const override;
        QString Format(int value) const override;
        int GetMax() const override { return m_side * m_side - 1; }

    private:
        int m_letters;
        int m_side;
    };

    // The 100 km square letters of the military grid: value = column (0-23) × 20 + row (0-19).
    class CTokGridLettersMGRS : public CToken
    {
    public:
        explicit CTokGridLettersMGRS(int partType);
        QString Parse(const QString& text, int& value) const override;
        QString Format(int value) const override;
        int GetMax() const override { return 479; }
    };

    // One letter out of an alphabet; the value is its position.
    class CTokLetter : public CToken
    {
    public:
        CTokLetter(int partType, const QString& alphabet, const QString& errorText);
        QString Parse(const QString& text, int& value) const override;
        QString Format(int value) const override;
        int GetMax() const override { return int(m_alphabet.size()) - 1; }

    private:
        QString m_alphabet;
        QString m_error;
    };

    // The datum the other words are read in, among those the registry offers for the entered position.
    class CTokDatum : public mfcx::CMultiWordEditToken_WordList
    {
    public:
        struct SDatumEntry
        {
            QString code;
            QString shortName;
            QString longName;
        };

        CTokDatum(int partType, const CLatLonFormatterDB& database, bool hasChoices, CLatLonCtrl& control);

        int GetDefault() const override;
        int GetMin() const override;
        int GetMax() const override;
        // Moves through the available datums only, without wrapping.
        int Step(int value, int delta) const override;

        void RefreshAvailable() const;
        void MarkStale() noexcept { m_stale = true; }
        std::vector<std::pair<QString, int>> GetAvailableChoices() const;
        int FindCode(const QString& code) const;
        QString GetSelectedCode() const;

        static std::vector<SDatumEntry> LoadDatums(const CLatLonFormatterDB& database);

    private:
        std::vector<SDatumEntry> m_datums;
        CLatLonCtrl& m_control;
        mutable bool m_lastValidity = true;
        mutable std::vector<int> m_available;
        mutable bool m_stale = true;
    };

    // An entered position, and whether it is on WGS84 (false: in the control's datum, which could not
    // convert it).
    struct SReadPoint
    {
        pvc::CGeoPoint point;
        bool allWordsEmpty = true;
        bool inWGS84 = true;
    };

    CLatLonCtrl(bool fixedDatum, bool showsDatum, QWidget* parent = nullptr);
    ~CLatLonCtrl() override;

    bool Create(QLabel* label, std::shared_ptr<CLatLonFormatterDB> database, QWidget* parent,
                const QRect& rectangle, int id, QWidget* insertAfter = nullptr);
    bool Attach(QLabel* label, std::shared_ptr<CLatLonFormatterDB> database);

    // An unset point empties every word.
    void SetValue(const pvc::CGeoPoint& point);
    // Unset while invalid; may show the point again in the registry's format for it.
    pvc::CGeoPoint GetValue();

    std::shared_ptr<CLatLonFormatter> GetFormatter() const { return m_formatter; }
    const QString& GetDatumCode() const noexcept { return m_datumCode; }
    const QString& GetDatumLabel() const noexcept { return m_datumLabel; }
    CTokDatum* GetDatumToken() const noexcept { return m_datumToken; }
    bool IsFormatChosen() const noexcept { return m_formatChosen; }

    std::vector<QString> GetAvailableDatumCodes() const;
    SReadPoint ReadEnteredPoint() const;
    void AppendConversionMenu(QMenu* convertTo) override;
    void OnConvertFormat(int command);
    void ApplyFormat(const std::shared_ptr<CLatLonFormatter>& formatter, const QString& datumCode,
                     const SReadPoint& read);
    QString FormatLocalDatumMessage(const QString& windowText, const QString& datumLabel,
                                    bool userChoosesDatum) const;

    int GetLineBreakPart() override;
    bool ValidateValue(bool interactive) override;

protected:
    void BuildTokens() override;
    void StepPartBySpin(int partType, int delta) override;
    void PreparePartPopup(int partType) override;
    void OnPartChanged(int partType) override;
    bool event(QEvent* event) override;
    void Paste() override;

private:
    std::vector<QString> GetSeparatorAlternatives(const QString& separator) const;
    void UpdateDatumLabel();
    void SetPastedPoint(const pvc::CGeoPoint& point);
    // Every word from the point's parts; the datum word from the datum code.
    void SetWordsFrom(const pvc::CGeoPoint& point, bool batch);
    CLatLonFormatter::CParts ReadWords() const;
    void ZeroParts(std::initializer_list<int> parts, bool onlyUnset);

    QPointer<QLabel> m_label;
    std::shared_ptr<CLatLonFormatterDB> m_database;
    std::shared_ptr<CLatLonFormatter> m_formatter;
    QString m_datumCode;
    QString m_datumLabel;
    bool m_showsDatum;
    CTokDatum* m_datumToken = nullptr;
    mfcx::CMultiWordEditPopup m_northSouthList;
    mfcx::CMultiWordEditPopup m_eastWestList;
    mfcx::CMultiWordEditPopup m_meridianList;
    mfcx::CMultiWordEditPopup m_quadrantList;
    mfcx::CMultiWordEditPopup m_datumList;
    bool m_formatChosen = false;
    bool m_fixedDatum;
    pvc::CGeoPoint m_valueLastSet;
    bool m_edited = true;
    bool m_attached = false;
};
} // namespace pvcui
