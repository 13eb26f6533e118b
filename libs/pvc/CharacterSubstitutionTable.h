#pragma once
// How position text is read: for each role a character plays in a latitude or longitude (minus sign,
// degree mark, minute mark ...) the texts that may stand for it, and the readers built on them. Typed and
// pasted positions come in many spellings (typewriter quotes or primes, commas or blanks between the
// parts, hemisphere letters or words); the table says which the reader accepts.
//
// The readers never throw: each answers false and leaves its cursor where it was.

#include <QString>
#include <QStringView>

#include <map>
#include <vector>

namespace pvc
{
class CGeoPoint;

class CCharacterSubstitutionTable
{
public:
    enum Role : int
    {
        MinusSign = 0,
        DegreeMark = 1,
        MinuteMark = 2,
        SecondMark = 3,
        DecimalPoint = 4,
        Separator = 5,   // between the parts of a coordinate
        LatLonSpace = 6, // between latitude and longitude
        MarkSpace = 7,   // between a number and its mark
        North = 8,
        South = 9,
        East = 10,
        West = 11,
        LatitudePrefix = 12,
        LongitudePrefix = 13
    };

    // What a parsed coordinate held.
    enum ParseFlags : int
    {
        PrefixRead = 0x01,
        DegreesRead = 0x02,
        MinutesRead = 0x04,
        SecondsRead = 0x08,
        HemisphereRead = 0x10,
        DegreeMarkRead = 0x20,
        MinuteMarkRead = 0x40,
        SecondMarkRead = 0x80,
        FractionRead = 0x100 // the last number had a decimal fraction
    };

    // A position in a text; the text must outlive the cursor.
    struct CCursor
    {
        QStringView text;
        qsizetype position = 0;

        friend bool operator==(const CCursor& a, const CCursor& b)
        {
            return a.position == b.position && a.text == b.text;
        }
    };

    // The marks, the minus sign, the blank between the coordinates and the hemisphere letters and words;
    // blanks as separator and as space before a mark unless withoutSpaceRoles.
    explicit CCharacterSubstitutionTable(bool withoutSpaceRoles);
    // The table of the position entry: also the comma as separator, the typewriter apostrophe and double
    // quote as minute and second marks and the full stop as decimal point.
    static CCharacterSubstitutionTable CreateForEntry();

    // Adds a text to a role after those it has. A text may not be a separator and anything but a space:
    // throws env::CExceptionUser and keeps the table as it was.
    void AddSubstitution(int role, const QString& text);
    std::vector<QString> GetSubstitutions(int role) const;

    // Whether a coordinate without hemisphere is north (latitude) or east (longitude). Both true unless
    // the owner says otherwise.
    bool IsLatitudeNorthByDefault() const { return m_latitudeNorthByDefault; }
    void SetLatitudeNorthByDefault(bool north) { m_latitudeNorthByDefault = north; }
    bool IsLongitudeEastByDefault() const { return m_longitudeEastByDefault; }
    void SetLongitudeEastByDefault(bool east) { m_longitudeEastByDefault = east; }

    // The longest text of the role at the cursor (not beyond end); advances past it.
    bool Match(CCursor& cursor, const CCursor& end, int role, bool ignoreCase) const;
    // Up to count separators; true when count is 0 or at least one was skipped.
    bool SkipSeparators(CCursor& cursor, const CCursor& end, int count) const;
    // Appends the decimal digits at the cursor (Ø read as 0); true when there was at least one.
    bool ReadDigits(CCursor& cursor, const CCursor& end, QString& digits) const;

    // One number of an angle with its mark (role 1, 2 or 3) and an optional decimal fraction. Outside
    // strict mode the mark may be left out, unless the mark of another part follows instead.
    bool ParseNumber(CCursor& cursor, const CCursor& end, int markRole, double& value, bool& fraction,
                     bool strict, int& flags) const;
    // Optional minus sign, degrees, then minutes and seconds until a number has a fraction.
    bool ParseAngle(CCursor& cursor, const CCursor& end, double& degrees, int& flags) const;
    // Optional prefix, the angle and an optional hemisphere of the coordinate's axis.
    bool ParseCoordinate(CCursor& cursor, const CCursor& end, bool isLatitude, double& degrees,
                         int& flags) const;
    // Latitude then longitude, written alike (strict: the same parts and marks, with the latitude marked).
    // The point is unset unless both were read and lie in range.
    bool ParsePosition(CGeoPoint& point, CCursor& cursor, const CCursor& end, bool strict) const;

private:
    std::multimap<int, QString> m_substitutions; // of one role in the order added
    bool m_latitudeNorthByDefault = true;
    bool m_longitudeEastByDefault = true;
};

// The whole text as a position, trailing white space allowed; anything else leaves the point unset.
bool ParseLatLonText(CGeoPoint& point, const QString& text, const CCharacterSubstitutionTable& table);

// The text as an integer in the base (0: by its prefix, as C's strtol), leading zeros skipped so that
// "08" is 8; 0 for an empty text or one that is not wholly a number.
int ParseInteger(const QString& text, int base);
} // namespace pvc
