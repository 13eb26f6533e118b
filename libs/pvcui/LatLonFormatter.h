#pragma once
// Positions as degrees and minutes (whole, or with tenths or hundredths) or degrees, minutes and seconds
// with hundredths, each coordinate ending in its hemisphere letter: "52°30'N 4°15'E". For the position
// entry control the same layout as typed parts, and the position back from them.

#include "mfcx/MultiWordFormatter.h"
#include "pvc/GeoPoint.h"

#include <QString>

#include <array>

namespace pvcui
{
class CLatLonFormatter : public mfcx::CMultiWordFormatter
{
public:
    // The part types of these formats; the rest of the range belongs to the entry control's other
    // position forms and stays unset here.
    enum PartType : int
    {
        LatDegrees = 165,
        LatDegrees2 = 166, // written with two digits
        LatMinutes = 170,
        LatTenthsOfMinute = 171,
        LatHundredthsOfMinute = 173,
        LatSeconds = 177,
        LatHundredthsOfSecond = 179,
        LatHemisphere = 181, // 0 north, 1 south
        LonDegrees = 182,
        LonDegrees3 = 183, // written with three digits
        LonMinutes = 187,
        LonTenthsOfMinute = 188,
        LonHundredthsOfMinute = 190,
        LonSeconds = 194,
        LonHundredthsOfSecond = 196,
        LonHemisphere = 198, // 0 east, 1 west
        LiteralText = 217
    };
    using CParts = CPartsOfValue<PartType, 165, 217>;

    virtual QString& GetName(QString& out) const = 0;
    // When true the registry shows the format's name as the datum name.
    virtual bool HasOwnDatumName() const = 0;
    // The first part type of the longitude.
    virtual int GetLongitudeFirstPartType() const = 0;
    // Appends the part layout for the entry control: a blank after each mark, where Format has none.
    virtual void DescribeParts(CA& parts) const = 0;
    virtual bool ToParts(CParts& parts, const pvc::CGeoPoint& point) const = 0;
    virtual bool FromParts(pvc::CGeoPoint& out, const CParts& parts) const = 0;
    // The latitude, the longitude or both (one blank between them).
    virtual QString& Format(QString& out, const pvc::CGeoPoint& point, bool latitude,
                            bool longitude) const = 0;
};

// Degrees and minutes of the geodetic latitude and longitude, rounded to the format's last unit; 180° of
// longitude is always written west.
class CLatLonFmtGeodetic : public CLatLonFormatter
{
public:
    bool HasOwnDatumName() const override { return false; }
    int GetLongitudeFirstPartType() const override { return LonDegrees; }
    void DescribeParts(CA& parts) const override;
    bool ToParts(CParts& parts, const pvc::CGeoPoint& point) const override;
    // False, leaving out unchanged, when a part of the format is unset; values are not range-checked.
    bool FromParts(pvc::CGeoPoint& out, const CParts& parts) const override;
    QString& Format(QString& out, const pvc::CGeoPoint& point, bool latitude, bool longitude) const override;

    // Between whole minutes and their decimals; with the mark before the point, the mark and the point.
    QString GetMinuteSeparator() const;
    // After the decimals of a minute: the minute mark, unless it went before the point.
    QString GetMinuteSuffix() const;

protected:
    CLatLonFmtGeodetic(char16_t decimalPoint, char16_t minuteMark, char16_t secondMark, bool markBeforePoint);

    // One number of a coordinate: its value is (units / unitsPerPart) mod modulus (no modulus for the
    // degrees), written with the width and followed by the text; in the entry control's layout the text
    // of a mark is followed by a blank, that of a decimal separator is not.
    struct SField
    {
        int latitudeType;
        int longitudeType;
        int unitsPerPart;
        int modulus;
        int latitudeWidth;
        int longitudeWidth;
        QString text;
        bool blankInLayout;
    };
    // Called by each format's constructor: units per degree and the fields, degrees then minutes first.
    void SetLayout(int unitsPerDegree, std::initializer_list<SField> fields);

    char16_t m_decimalPoint;
    char16_t m_minuteMark;
    char16_t m_secondMark;
    bool m_markBeforePoint;
    QString m_north;
    QString m_east;
    QString m_south;
    QString m_west;

private:
    QString& AppendCoordinate(QString& out, const CParts& parts, bool latitude) const;

    int m_unitsPerDegree = 60;
    std::array<SField, 4> m_fields{};
    int m_fieldCount = 0;
};

// D°MM': whole minutes.
class CLatLonFmtGeodeticDMM : public CLatLonFmtGeodetic
{
public:
    explicit CLatLonFmtGeodeticDMM(char16_t minuteMark);
    QString& GetName(QString& out) const override;
};

// DDD°MM.M': tenths of a minute, degrees with two digits (latitude) or three (longitude).
class CLatLonFmtGeodeticDDDMM_M : public CLatLonFmtGeodetic
{
public:
    CLatLonFmtGeodeticDDDMM_M(char16_t decimalPoint, char16_t minuteMark, bool markBeforePoint);
    QString& GetName(QString& out) const override;
};

// D°MM.MM': hundredths of a minute.
class CLatLonFmtGeodeticDMM_MM : public CLatLonFmtGeodetic
{
public:
    CLatLonFmtGeodeticDMM_MM(char16_t decimalPoint, char16_t minuteMark, bool markBeforePoint);
    QString& GetName(QString& out) const override;
};

// D°MM'SS.SS": hundredths of a second.
class CLatLonFmtGeodeticDMMSS_SS : public CLatLonFmtGeodetic
{
public:
    CLatLonFmtGeodeticDMMSS_SS(char16_t decimalPoint, char16_t minuteMark, char16_t secondMark,
                               bool markBeforePoint);
    QString& GetName(QString& out) const override;

    QString GetSecondSeparator() const;
    QString GetSecondSuffix() const;
};

// The formatter's text of both coordinates, or of one.
QString FormatLatLon(const pvc::CGeoPoint& point, const CLatLonFormatter& formatter, bool latitude,
                     bool longitude);
} // namespace pvcui
