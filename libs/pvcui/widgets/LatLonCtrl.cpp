/*
 * Lets a user type, step, paste or pick a geographic position as a row of words, one for each part
 * of the current format. The formatter names its parts by number, BuildTokens turns the numbers it
 * knows into tokens, and SetWordsFrom and ReadWords carry values between those tokens and a point.
 * A point that was set is kept in m_valueLastSet and handed back until m_edited says the words
 * have changed; then the words are read again and, unless the datum is fixed, converted from
 * m_datumCode. A new formatter needs RebuildTokens before words are written, because the tokens
 * belong to one format.
 */
#include "pvcui/widgets/LatLonCtrl.h"

#include "env/ContextScope.h"
#include "env/ErrorText.h"
#include "mfcx/widgets/CommandManager.h"
#include "mfcx/widgets/Interaction.h"
#include "mfcx/widgets/Message.h"
#include "pmx/Terms.h"
#include "pvc/Angle.h"
#include "pvcui/widgets/CtrlText.h"
#include "win/FrameworkException.h"
#include "winx/SystemVersion.h"

#include <QLabel>
#include <QMenu>

#include <algorithm>
#include <cmath>

namespace pvcui
{
namespace
{
using mfcx::CMultiWordEditToken_IntValue;
using mfcx::CMultiWordEditToken_LeftInt;
using mfcx::CMultiWordEditToken_RightInt;
using mfcx::CMultiWordEditToken_WordList;
using Table = pvc::CCharacterSubstitutionTable;
using CParts = CLatLonFormatter::CParts;

using ctrltext::Tr;

// The 25 letters of the grid squares: A to Z without I.
int GridLetterIndex(QChar c)
{
    const char16_t u = c.toUpper().unicode();
    if (u >= u'A' && u <= u'H')
        return u - u'A';
    if (u >= u'J' && u <= u'Z')
        return u - u'A' - 1;
    return -1;
}

// The smaller parts of a latitude and a longitude, in the order they are zeroed.
constexpr std::initializer_list<int> kLatitudeSmaller = {170, 177, 178, 179, 180, 171, 172, 173,
                                                         174, 175, 176, 167, 168, 169};
// Each entry is the latitude part in the same place plus 17, so 170 pairs with 187 and 177 with
// 194. BuildTokens relies on the same offset.
constexpr std::initializer_list<int> kLongitudeSmaller = {187, 194, 195, 196, 197, 188, 189, 190,
                                                          191, 192, 193, 184, 185, 186};

// The range holds the same codes as kLatitudeSmaller, without the degrees 165 and 166. A new part
// code has to fit both.
bool IsLatitudeSmaller(int part)
{
    return part >= 167 && part <= 180;
}
bool IsLongitudeSmaller(int part)
{
    return part >= 184 && part <= 197;
}

// A hemisphere word, which (as every word list) takes only letters that begin one of its own words: an
// "E" typed or pasted after the latitude goes on to the longitude instead of making the latitude's
// hemisphere wrong.
class CHemisphereWord : public CMultiWordEditToken_WordList
{
public:
    CHemisphereWord(const QString& messageTemplate, const QStringList& longWords, const QStringList& shortWords,
                    int partType, const QString& prompt)
        : CMultiWordEditToken_WordList(messageTemplate, longWords, shortWords, false, partType, true, true, prompt)
    {
    }
};

// Three results instead of a plain yes or no, because Paste acts differently on each: it sets the
// position, beeps and leaves the words alone, or hands the text to OnPaste.
enum class EPastedText
{
    NotAPosition,
    Position,
    OutOfRange
};

// A position text whose latitude or longitude lies beyond the poles or the 180th meridian is a
// position, refused, not text for the words.
EPastedText ReadPastedText(pvc::CGeoPoint& point, const QString& text, const Table& table)
{
    // Reset first, so that a caller that gets anything but Position is left with an empty point
    // and not with an old one.
    point = pvc::CGeoPoint();
    pvc::CGeoPoint read;
    if (!pvc::ParseLatLonText(read, StripPositionBrackets(text), table) || !read.IsValid())
        return EPastedText::NotAPosition;
    const double latitude = read.GetLatitude(pvc::CGeoPoint::Geodetic, pvc::CAngle::Degrees);
    const double longitude = read.GetLongitude(pvc::CAngle::Degrees);
    // Written as "not within" instead of "beyond" so that a NaN, for which each comparison is
    // false, is refused as well. Exactly 90 and exactly 180 are accepted.
    if (!(std::fabs(latitude) <= 90) || !(std::fabs(longitude) <= 180))
        return EPastedText::OutOfRange;
    point = read;
    return EPastedText::Position;
}

QStringList MeridianWords()
{
    // Builds the central meridians from west to east, 6 degrees apart. Index 0 is W177, index 29
    // is -177 + 174 = -3 and so W003, index 30 is E003 and index 59 is E177. The index is the
    // value of the word, so the order must not change.
    QStringList words;
    for (int i = 0; i < 60; ++i)
    {
        const int meridian = -177 + 6 * i;
        QString pattern = Tr(meridian < 0 ? u"W%1" : u"E%1");
        words << pattern.arg(std::abs(meridian), 3, 10, QChar(u'0'));
    }
    return words;
}
} // namespace

// Takes off one pair of brackets or angle quotes when the first and last characters match, so
// "(51N 1E)" becomes "51N 1E" and "((x))" becomes "(x)". Text of two characters or fewer comes
// back unchanged, so "()" is never reduced to nothing.
QString StripPositionBrackets(const QString& text)
{
    static constexpr char16_t pairs[][2] = {{u'(', u')'},           {u'[', u']'},           {u'{', u'}'},
                                            {u'<', u'>'},           {u'\u00AB', u'\u00BB'}, {u'\u00BB', u'\u00AB'},
                                            {u'\u2039', u'\u203A'}};
    if (text.size() <= 2)
        return text;
    for (const auto& pair : pairs)
        if (text.front() == QChar(pair[0]) && text.back() == QChar(pair[1]))
            return text.mid(1, text.size() - 2);
    return text;
}

// For callers that need just a yes or no: text that is no position and a position out of range
// both give false, and both leave the point empty.
bool ReadPastedPosition(pvc::CGeoPoint& point, const QString& text, const Table& table)
{
    return ReadPastedText(point, text, table) == EPastedText::Position;
}

// --- grid letters ---

CLatLonCtrl::CTokGridLettersBNG::CTokGridLettersBNG(int partType, int letterCount, bool hasChoices)
    : CToken(KindLetters, partType, false, false, hasChoices, QStringLiteral("##")), m_letters(letterCount),
      m_side(letterCount == 1 ? 5 : 25)
{
}

QString CLatLonCtrl::CTokGridLettersBNG::Parse(const QString& text, int& value) const
{
    QString error;
    const auto fail = [&]
    {
        // The number's temporary string lives until the end of this whole statement, so the
        // pointer from utf16() stays good during the call. Keeping that pointer in a variable for
        // a later statement would leave it dangling.
        env::FormatString1(error, env::TranslateText(u"Enter %1 grid letters A-Z excluding I.", __FILE__, __LINE__),
                           reinterpret_cast<const char16_t*>(QString::number(m_letters).utf16()));
        return error;
    };
    if (text.size() != m_letters)
        return fail();
    // Each letter names a cell in a 5 by 5 square with A at the top left, and a second letter
    // divides that cell again. Columns count from the left and rows from the bottom, hence the 4 -
    // g / 5. For "TQ", T is 18, giving column 3 and row 1, and Q is 15, giving column 0 and row 1,
    // so e = 15, r = 6 and the value is 15 + 6 * 25 = 165.
    int e = 0, r = 0;
    for (const QChar c : text)
    {
        const int g = GridLetterIndex(c);
        if (g < 0)
            return fail();
        e = e * 5 + g % 5;
        r = r * 5 + (4 - g / 5);
    }
    // Written on success only; after an error the caller's value is untouched.
    value = e + r * m_side;
    return QString();
}

QString CLatLonCtrl::CTokGridLettersBNG::Format(int value) const
{
    int r = value / m_side, e = value % m_side;
    QString text(m_letters, u' ');
    for (int i = m_letters - 1; i >= 0; --i)
    {
        char16_t letter = char16_t(u'A' + 20 + e % 5 - 5 * (r % 5));
        if (letter >= u'I')
            ++letter;
        text[i] = QChar(letter);
        e /= 5;
        r /= 5;
    }
    return text;
}

CLatLonCtrl::CTokGridLettersMGRS::CTokGridLettersMGRS(int partType)
    : CToken(KindLetters, partType, false, false, false, QStringLiteral("xx"))
{
}

QString CLatLonCtrl::CTokGridLettersMGRS::Parse(const QString& text, int& value) const
{
    // A-Z then A-V, both without I and O.
    const auto index = [](QChar c, char16_t last)
    {
        const char16_t u = c.toUpper().unicode();
        if (u < u'A' || u > last || u == u'I' || u == u'O')
            return -1;
        return u - u'A' - (u > u'I' ? 1 : 0) - (u > u'O' ? 1 : 0);
    };
    // The length is tested before a letter is read, so short or empty text ends in the error
    // message and not in a read past the end.
    const int column = text.size() == 2 ? index(text[0], u'Z') : -1;
    const int row = text.size() == 2 ? index(text[1], u'V') : -1;
    if (column < 0 || row < 0)
        return Tr(u"Enter 2 grid letters. One of A-Z followed by one of A-V (both excluding I and O).");
    // The factor 20 is the number of row letters, and Format divides by it again. "KM" is column 9
    // and row 11, so 9 * 20 + 11 = 191; the largest value is "ZV" with 23 * 20 + 19 = 479.
    value = column * 20 + row;
    return QString();
}

QString CLatLonCtrl::CTokGridLettersMGRS::Format(int value) const
{
    const auto letter = [](int index)
    {
        char16_t c = char16_t(u'A' + index);
        if (c >= u'I')
            ++c;
        if (c >= u'O')
            ++c;
        return QChar(c);
    };
    return QString(letter(value / 20)) + letter(value % 20);
}

CLatLonCtrl::CTokLetter::CTokLetter(int partType, const QString& alphabet, const QString& errorText)
    : CToken(KindLetters, partType, false, false, false, QStringLiteral("#")), m_alphabet(alphabet),
      m_error(errorText)
{
}

QString CLatLonCtrl::CTokLetter::Parse(const QString& text, int& value) const
{
    // The value is the letter's place in the alphabet given to the constructor, so with the band
    // letters from BuildTokens C is 0, D is 1 and X is 19. Reordering that string would change the
    // meaning of the part.
    const int position = text.size() == 1 ? int(m_alphabet.indexOf(text[0].toUpper())) : -1;
    if (position < 0)
        return m_error;
    value = position;
    return QString();
}

QString CLatLonCtrl::CTokLetter::Format(int value) const
{
    // A value that has no letter, negative or past the end, gives empty text.
    return value >= 0 && value < m_alphabet.size() ? QString(m_alphabet[value]) : QString();
}

// --- datum word ---

namespace
{
std::vector<std::pair<QString, QString>> DatumWords(const std::vector<CLatLonCtrl::CTokDatum::SDatumEntry>& datums)
{
    // Words cannot hold spaces.
    std::vector<std::pair<QString, QString>> words;
    for (const auto& datum : datums)
        words.emplace_back(QString(datum.longName).replace(u' ', u'_'), QString(datum.shortName).replace(u' ', u'_'));
    return words;
}
} // namespace

// The base class is built before m_datums exists, so the list is loaded once for the words and
// once for the field. Both loads must give the same order, because the index of a word is used as
// an index into m_datums.
CLatLonCtrl::CTokDatum::CTokDatum(int partType, const CLatLonFormatterDB& database, bool hasChoices,
                                  CLatLonCtrl& control)
    : CMultiWordEditToken_WordList(Tr(u"Enter the horizontal datum"), DatumWords(LoadDatums(database)), false,
                                   partType, true, hasChoices, QString()),
      m_datums(LoadDatums(database)), m_control(control)
{
}

std::vector<CLatLonCtrl::CTokDatum::SDatumEntry> CLatLonCtrl::CTokDatum::LoadDatums(const CLatLonFormatterDB& database)
{
    std::vector<QString> codes, shortNames, longNames;
    database.ListDatums(codes, shortNames, longNames);
    std::vector<SDatumEntry> datums;
    // Stops at the shortest of the three lists, so lists of unequal length cannot cause a read
    // past an end.
    for (size_t i = 0; i < codes.size() && i < shortNames.size() && i < longNames.size(); ++i)
        datums.push_back({codes[i], shortNames[i], longNames[i]});
    return datums;
}

// Brings m_available up to date on demand; the methods that use that list call this first. It is
// rebuilt after MarkStale and after the control's value goes from valid to invalid. A change from
// invalid to valid is just remembered.
void CLatLonCtrl::CTokDatum::RefreshAvailable() const
{
    const bool valid = m_control.IsValueValid();
    if (valid != m_lastValidity)
    {
        if (m_lastValidity && !valid)
            m_stale = true;
        m_lastValidity = valid;
    }
    if (!m_stale)
        return;
    // Indices are added in rising order. GetMin and GetMax take the first and last entry, and Step
    // makes a binary search, so the list has to stay sorted.
    m_stale = false;
    const std::vector<QString> codes = m_control.GetAvailableDatumCodes();
    m_available.clear();
    for (size_t i = 0; i < m_datums.size(); ++i)
        if (std::find(codes.begin(), codes.end(), m_datums[i].code) != codes.end())
            m_available.push_back(int(i));
}

int CLatLonCtrl::CTokDatum::GetDefault() const
{
    return GetMin();
}

int CLatLonCtrl::CTokDatum::GetMin() const
{
    RefreshAvailable();
    return m_available.empty() ? Unset : m_available.front();
}

int CLatLonCtrl::CTokDatum::GetMax() const
{
    RefreshAvailable();
    return m_available.empty() ? Unset : m_available.back();
}

// Moves through the available datums and not through the raw indices. With 0, 2 and 5 available, a
// step of +1 from 2 gives 5, and another +1 stays at 5 because the position is clamped. A value
// that is not in the list starts from the next higher entry. With fewer than two datums there is
// nowhere to go and the value comes back as it was.
int CLatLonCtrl::CTokDatum::Step(int value, int delta) const
{
    RefreshAvailable();
    const int count = int(m_available.size());
    if (count < 2)
        return value;
    const int k = int(std::lower_bound(m_available.begin(), m_available.end(), value) - m_available.begin());
    return m_available[size_t(std::clamp(k + delta, 0, count - 1))];
}

std::vector<std::pair<QString, int>> CLatLonCtrl::CTokDatum::GetAvailableChoices() const
{
    RefreshAvailable();
    // The list shows the long names with their spaces, unlike the words, and each carries the
    // datum's index as its key. The chosen key comes back through event() as the new value of the
    // part.
    std::vector<std::pair<QString, int>> choices;
    for (const int i : m_available)
        choices.emplace_back(m_datums[size_t(i)].longName, i);
    return choices;
}

// Gives the word value for a datum code, the reverse of GetSelectedCode. An unknown code gives
// Unset, which SetWordsFrom then writes as an empty datum word.
int CLatLonCtrl::CTokDatum::FindCode(const QString& code) const
{
    for (size_t i = 0; i < m_datums.size(); ++i)
        if (m_datums[i].code == code)
            return int(i);
    return Unset;
}

QString CLatLonCtrl::CTokDatum::GetSelectedCode() const
{
    // Unset or out of range values give an empty code, on which UpdateDatumLabel clears the label.
    return m_value >= 0 && m_value < int(m_datums.size()) ? m_datums[size_t(m_value)].code : QString();
}

// --- the control ---

CLatLonCtrl::CLatLonCtrl(bool fixedDatum, bool showsDatum, QWidget* parent)
    : CMultiWordEdit(parent), m_database(std::make_shared<CLatLonFormatterDB>(
                                  std::vector<std::pair<int, CLatLonFormatterDB::FormatterPtr>>{})),
      m_formatter(m_database->GetCurrent()), m_showsDatum(showsDatum), m_fixedDatum(fixedDatum)
{
}

CLatLonCtrl::~CLatLonCtrl()
{
    // The datum token refers to this control; it must go before the fields it reads.
    DeleteTokens();
}

bool CLatLonCtrl::Create(QLabel* label, std::shared_ptr<CLatLonFormatterDB> database, QWidget* parent,
                         const QRect& rectangle, int id, QWidget* insertAfter)
{
    // Attach needs the edit window, so a failure here ends the call before any of the control's
    // state is changed.
    if (!CreateEditWindow(parent, rectangle, id, insertAfter))
        return false;
    return Attach(label, std::move(database));
}

bool CLatLonCtrl::Attach(QLabel* label, std::shared_ptr<CLatLonFormatterDB> database)
{
    // A null database leaves the empty one from the constructor in place, so m_database is not
    // null in the code that follows.
    m_label = label;
    if (database)
        m_database = std::move(database);
    m_formatter = m_database->GetCurrent();
    m_datumCode = pmx::GetTermText(0);
    // Forgetting the old label lets UpdateDatumLabel pass the next non-empty name on to m_label,
    // even if it equals the one shown before.
    m_datumLabel.clear();
    if (!CMultiWordEdit::Attach(true, true))
        return false;
    // Each list reports a choice with its own message number, and event() turns that number back
    // into the part to set. A new list needs an entry in both places and in PreparePartPopup.
    m_northSouthList.SetNotify(this, kNorthSouthMessage);
    m_eastWestList.SetNotify(this, kEastWestMessage);
    m_meridianList.SetNotify(this, kMeridianMessage);
    m_quadrantList.SetNotify(this, kQuadrantMessage);
    m_datumList.SetNotify(this, kDatumMessage);
    m_formatChosen = false;
    m_attached = true;
    // Comes after m_formatter is set, because BuildTokens asks that formatter for its parts.
    RebuildTokens();
    return true;
}

std::vector<QString> CLatLonCtrl::GetSeparatorAlternatives(const QString& separator) const
{
    // Finds what may be typed in place of a separator. If the separator shares a character with
    // one of the substitutes for a role, all substitutes of that role are joined into one string
    // of alternatives. If the minute mark could be written as a or b, a separator holding a would
    // get "ab". Spaces are not compared, since a substitute with a space in it would then match
    // nearly any separator.
    const Table table = m_database->GetSubstitutionTable();
    std::vector<QString> alternatives;
    for (const int role : {Table::DecimalPoint, Table::DegreeMark, Table::MinuteMark, Table::SecondMark})
    {
        const std::vector<QString> strings = table.GetSubstitutions(role);
        const bool shares = std::any_of(strings.begin(), strings.end(),
                                        [&](const QString& s)
                                        {
                                            return std::any_of(separator.begin(), separator.end(),
                                                               [&](QChar c) { return c != u' ' && s.contains(c); });
                                        });
        if (shares)
        {
            QString joined;
            for (const QString& s : strings)
                joined += s;
            alternatives.push_back(joined);
        }
    }
    return alternatives;
}

void CLatLonCtrl::BuildTokens()
{
    // This pointer does not own its token, so it is cleared before the tokens are made again; a
    // format shown without a datum leaves it null, and users of it test for that.
    m_datumToken = nullptr;
    CLatLonFormatter::CA parts;
    m_formatter->DescribeParts(parts);
    const QString fractionOfMinute = Tr(u"Enter a fraction of a minute");
    const QString fractionOfSecond = Tr(u"Enter a fraction of a second");
    const QString fractionOfDegree = Tr(u"Enter a fraction of a degree");
    for (int i = 0; i < parts.GetSize(); ++i)
    {
        // Keeps the list's current entry in step with the loop, since the punctuation case below
        // asks for the text of the current part.
        parts.current = i;
        int code = parts[i].type;
        // The smaller longitude parts take the latitude's tokens.
        const bool longitude = code >= 184 && code <= 197;
        // Longitude codes are moved down by 17 to pick the case, so 187 is handled as 170. The
        // token itself still gets the real code; otherwise latitude and longitude minutes would be
        // the same part.
        const int shape = longitude ? code - 17 : code;
        std::unique_ptr<CToken> token;
        switch (shape)
        {
        case 165:
        case 166:
            token = std::make_unique<CMultiWordEditToken_RightInt>(
                code, code == 166, 90, Tr(u"Enter a latitude between 0 and 90 degrees."), false);
            break;
        case 167:
        case 168:
        case 169:
        {
            // The digit count follows from the code: 167 has 5 digits, 168 has 6 and 169 has 7.
            // The upper limit is the largest number with that many digits.
            const int digits = shape - 162;
            token = std::make_unique<CMultiWordEditToken_LeftInt>(code, 0, digits == 5 ? 99999 : digits == 6 ? 999999 : 9999999,
                                                                  digits, fractionOfDegree, false);
            break;
        }
        case 170:
            token = std::make_unique<CMultiWordEditToken_RightInt>(
                code, true, 59, Tr(u"Enter a number of minutes between 0 and 59"), false);
            break;
        case 171:
            token = std::make_unique<CMultiWordEditToken_LeftInt>(code, 0, 9, 1, fractionOfMinute, false);
            break;
        case 172:
        case 173:
            token = std::make_unique<CMultiWordEditToken_LeftInt>(code, 0, 99, 2, fractionOfMinute, false);
            break;
        case 174:
        case 175:
        case 176:
        {
            // Here 174 has 3 digits, 175 has 4 and 176 has 5; the shorter fractions of a minute
            // have cases of their own above.
            const int digits = shape - 171;
            token = std::make_unique<CMultiWordEditToken_LeftInt>(code, 0, digits == 3 ? 999 : digits == 4 ? 9999 : 99999,
                                                                  digits, fractionOfMinute, false);
            break;
        }
        case 177:
            token = std::make_unique<CMultiWordEditToken_RightInt>(
                code, true, 59, Tr(u"Enter a number of seconds between 0 and 59"), false);
            break;
        case 178:
        case 179:
        case 180:
        {
            const int digits = shape - 177;
            token = std::make_unique<CMultiWordEditToken_LeftInt>(code, 0, digits == 1 ? 9 : digits == 2 ? 99 : 999,
                                                                  digits, fractionOfSecond, false);
            break;
        }
        case 181:
            // The order fixes the values: North is 0 and South is 1. StepPartBySpin tests for 1 to
            // turn the direction round, and OnPartChanged uses 0 as the default, so the words and
            // the list below must keep this order.
            token = std::make_unique<CHemisphereWord>(Tr(u"Enter either North or South"),
                                                      QStringList{Tr(u"North"), Tr(u"South")},
                                                      QStringList{Tr(u"N"), Tr(u"S")}, code, QStringLiteral("ns"));
            m_northSouthList.SetItems({Tr(u"North"), Tr(u"South")}, 0);
            break;
        case 182:
        case 183:
            token = std::make_unique<CMultiWordEditToken_RightInt>(
                code, code == 183, 180, Tr(u"Enter a longitude between 0 and 180 degrees."), false);
            break;
        case 198:
            // As with North and South, the second word is the negative side: East is 0 and West is
            // 1.
            token = std::make_unique<CHemisphereWord>(Tr(u"Enter either East or West"),
                                                      QStringList{Tr(u"East"), Tr(u"West")},
                                                      QStringList{Tr(u"E"), Tr(u"W")}, code, QStringLiteral("ew"));
            m_eastWestList.SetItems({Tr(u"East"), Tr(u"West")}, 0);
            break;
        case 199:
            token = std::make_unique<CMultiWordEditToken_IntValue>(Tr(u"Enter a UTM Zone number between 1 and 60"), 1,
                                                                  60, false, code, true, false, QStringLiteral("z"));
            break;
        case 200:
        {
            const QStringList meridians = MeridianWords();
            token = std::make_unique<CMultiWordEditToken_WordList>(
                Tr(u"Enter a UTM central meridian in the range W177, W171, ..., W009, W003, E003, E009,  ..., E171, "
                   u"E177"),
                meridians, meridians, false, code, true, true, QStringLiteral("meridian"));
            m_meridianList.SetItems(meridians, 0);
            break;
        }
        case 201:
            token = std::make_unique<CTokLetter>(code, QStringLiteral("CDEFGHJKLMNPQRSTUVWX"),
                                                 Tr(u"Enter a UTM Band letter between C and X excluding I and O."));
            break;
        case 202:
        case 203:
            // Code 202 gives one grid letter and 203 gives two, which also sets the width of the
            // grid used in Parse and Format.
            token = std::make_unique<CTokGridLettersBNG>(code, shape - 201, false);
            break;
        case 204:
            token = std::make_unique<CTokGridLettersMGRS>(code);
            break;
        case 205:
        case 207:
        case 209:
        case 206:
        case 208:
        case 210:
        {
            // Codes run in pairs of easting and northing, each pair one digit longer: 205 and 206
            // have 5 digits, 207 and 208 have 6, 209 and 210 have 7. Odd codes are thus eastings.
            const int digits = 5 + (shape - 205) / 2;
            const QString message = (shape - 205) % 2 == 0 ? Tr(u"Enter a %3 digit grid Easting between %1 and %2.")
                                                            : Tr(u"Enter a %3 digit grid Northing between %1 and %2.");
            token = std::make_unique<CMultiWordEditToken_LeftInt>(
                code, 0, digits == 5 ? 99999 : digits == 6 ? 999999 : 9999999, digits, message, false);
            break;
        }
        case 211:
            token = std::make_unique<CMultiWordEditToken_LeftInt>(
                code, 100000, 899999, 7, Tr(u"Enter a %3 digit grid Easting between %1 and %2."), false);
            break;
        case 212:
        {
            // Built once and shared by every control.
            static const QStringList colours{Tr(u"Red"), Tr(u"White"), Tr(u"Blue"), Tr(u"Green")};
            static const QStringList letters{Tr(u"R"), Tr(u"W"), Tr(u"B"), Tr(u"G")};
            token = std::make_unique<CMultiWordEditToken_WordList>(
                Tr(u"Enter the colour of a navy grid quadrant.\nRed = NW, White = NE, Blue = SE, Green = SW "), colours,
                letters, true, code, true, true, Tr(u"q"));
            m_quadrantList.SetItems(colours, 0);
            break;
        }
        case 213:
        // Whole miles and thousandths are separate parts: 12.345 miles east is 12 in part 213 and
        // 345 in part 214.
        case 215:
            token = std::make_unique<CMultiWordEditToken_RightInt>(
                code, true, 999,
                shape == 213 ? Tr(u"Enter easting of between 0.0 and 999.999 data miles.")
                             : Tr(u"Enter northing of between 0.0 and 999.999 data miles."),
                false);
            break;
        case 214:
        case 216:
            token = std::make_unique<CMultiWordEditToken_LeftInt>(
                code, 0, 999, 3,
                shape == 214 ? Tr(u"Enter easting of between 0.0 and 999.999 data miles.")
                             : Tr(u"Enter northing of between 0.0 and 999.999 data miles."),
                false);
            break;
        case 217:
        {
            const QString text = parts.GetCurrentPartText();
            token = std::make_unique<CToken_Punctuation>(text, GetSeparatorAlternatives(text));
            break;
        }
        // A part code without a case makes no token and is passed over.
        default:
            break;
        }
        if (token)
            AddToken(std::move(token));
    }
    if (m_showsDatum)
    {
        AddToken(std::make_unique<CToken_Punctuation>(QStringLiteral(" (")));
        auto datum = std::make_unique<CTokDatum>(DatumPart, *m_database, true, *this);
        // The plain pointer has to be taken before the move on the next line, which leaves the
        // unique_ptr empty.
        m_datumToken = datum.get();
        AddToken(std::move(datum));
        AddToken(std::make_unique<CToken_Punctuation>(QStringLiteral(")")));
    }
}

int CLatLonCtrl::GetLineBreakPart()
{
    return m_formatter->GetLongitudeFirstPartType();
}

void CLatLonCtrl::ZeroParts(std::initializer_list<int> parts, bool onlyUnset)
{
    // The callers list the parts of all formats together, so parts the current format lacks are
    // skipped here. With onlyUnset, numbers that were already entered are kept.
    for (const int part : parts)
        if (HasPart(part))
        {
            if (onlyUnset)
                SetPartIfUnset(part, 0);
            else
                SetPart(part, 0);
        }
}

// Makes a step up mean north or east whatever the hemisphere, so in the south or west the number
// goes down. Degrees are handled here because they can cross into the other hemisphere; the other
// parts go to StepPartWithCarry.
void CLatLonCtrl::StepPartBySpin(int partType, int delta)
{
    // An unset hemisphere counts as North or East here, and flipping it gives South or West.
    const auto sign = [this](int hemispherePart) { return GetPart(hemispherePart) == 1 ? -1 : 1; };
    const auto flip = [this](int hemispherePart) { SetPart(hemispherePart, GetPart(hemispherePart) == 1 ? 0 : 1); };
    int carry = 0;
    if (partType == 165 || partType == 166)
    {
        const int degrees = GetPart(partType);
        const int d = (degrees == Unset ? 0 : degrees) + sign(181) * delta;
        // Crossing the equator changes the hemisphere and leaves the number. From 0 North a step
        // of -1 gives 0 South, and the next -1 gives 1 South, because the sign is now turned
        // round. At the pole there is nothing beyond, so the number is held at 90 with a beep.
        if (d < 0)
            flip(181);
        else if (d > 90)
        {
            Beep();
            SetPart(partType, 90);
        }
        else
            SetPart(partType, d);
    }
    else if (IsLatitudeSmaller(partType))
        StepPartWithCarry(carry, partType, sign(181) * delta);
    else if (partType == 182 || partType == 183)
    {
        const int degrees = GetPart(partType);
        const int d = (degrees == Unset ? 0 : degrees) + sign(198) * delta;
        // Longitude goes round instead of stopping. From 180 East a step of +1 gives 181, so the
        // hemisphere becomes West and the number 179; the next +1 gives 178 West. Below 0 just the
        // hemisphere changes, as for latitude.
        if (d < 0 || d > 180)
        {
            flip(198);
            if (d > 180)
                SetPart(partType, 179);
        }
        else
            SetPart(partType, d);
    }
    else if (IsLongitudeSmaller(partType))
        StepPartWithCarry(carry, partType, sign(198) * delta);
    else
        StepPartWithCarry(carry, partType, delta);
}

// Keeps the words consistent after a change. At the limit of 90 or 180 degrees the smaller parts
// are forced to zero, and otherwise empty smaller parts are filled with zero once the larger part
// has a number.
void CLatLonCtrl::OnPartChanged(int partType)
{
    const auto degreesAre = [this](int a, int b, int limit)
    { return (HasPart(a) && GetPart(a) == limit) || (HasPart(b) && GetPart(b) == limit); };
    // Tested whichever part changed, so typing 30 minutes beside 90 degrees is undone too; the
    // position would otherwise lie beyond the pole.
    if (degreesAre(165, 166, 90))
        ZeroParts(kLatitudeSmaller, false);
    if (degreesAre(182, 183, 180))
        ZeroParts(kLongitudeSmaller, false);

    // Degrees come under two codes, and either may be the one in the current format.
    const auto anySet = [this](int a, int b) { return GetPart(a) != Unset || GetPart(b) != Unset; };
    switch (partType)
    {
    case 165:
    case 166:
        if (anySet(165, 166))
        {
            // Entering 51 as degrees is enough for a whole latitude: minutes, seconds and
            // fractions become 0 and the hemisphere becomes 0, North. Values already entered stay.
            ZeroParts(kLatitudeSmaller, true);
            ZeroParts({181}, true);
        }
        break;
    case 170:
        if (GetPart(170) != Unset)
            ZeroParts({171, 172, 173, 174, 175, 176}, true);
        break;
    case 177:
        if (GetPart(177) != Unset)
            ZeroParts({178, 179, 180}, true);
        break;
    case 182:
    case 183:
        if (anySet(182, 183))
        {
            ZeroParts(kLongitudeSmaller, true);
            ZeroParts({198}, true);
        }
        break;
    case 187:
        if (GetPart(187) != Unset)
            ZeroParts({188, 189, 190, 191, 192, 193}, true);
        break;
    case 194:
        if (GetPart(194) != Unset)
            ZeroParts({195, 196, 197}, true);
        break;
    case DatumPart:
        // The code is compared so that the label is looked up again just when another datum is
        // really selected.
        if (m_datumToken)
        {
            const QString code = m_datumToken->GetSelectedCode();
            if (code != m_datumCode)
            {
                m_datumCode = code;
                UpdateDatumLabel();
            }
        }
        // Returns before MarkStale: choosing a datum does not alter the position's numbers, so the
        // list of available datums is left as it is.
        m_edited = true;
        return;
    default:
        break;
    }
    if (m_datumToken)
        m_datumToken->MarkStale();
    m_edited = true;
}

void CLatLonCtrl::PreparePartPopup(int partType)
{
    // The datum list is filled each time it opens, since the available datums can change; the
    // other lists were filled in BuildTokens. Parts without a list return without showing
    // anything.
    mfcx::CMultiWordEditPopup* list = nullptr;
    switch (partType)
    {
    case 181:
        list = &m_northSouthList;
        break;
    case 198:
        list = &m_eastWestList;
        break;
    case 200:
        list = &m_meridianList;
        break;
    case 212:
        list = &m_quadrantList;
        break;
    case DatumPart:
        if (!m_datumToken)
            return;
        m_datumList.SetItems(m_datumToken->GetAvailableChoices());
        list = &m_datumList;
        break;
    default:
        return;
    }
    const int value = GetPart(partType);
    // The keys are the word values, so the current word is selected; an empty word selects key 0.
    list->SelectKey(value == Unset ? 0 : value);
    list->Show(1);
}

void CLatLonCtrl::UpdateDatumLabel()
{
    QString label;
    if (!m_datumCode.isEmpty())
        m_database->GetDatumName(label, *m_formatter, true);
    if (label == m_datumLabel)
        return;
    // Kept even when there is no label widget, because ValidateValue and AppendConversionMenu put
    // this text in their messages.
    m_datumLabel = label;
    if (m_label)
        m_label->setText(label);
}

void CLatLonCtrl::SetWordsFrom(const pvc::CGeoPoint& point, bool batch)
{
    CParts parts;
    m_formatter->ToParts(parts, point);
    // The datum word is the control's own addition and not a part of the formatter, so its value
    // is found separately and put in during the loop.
    const int datumIndex = m_datumToken ? m_datumToken->FindCode(m_datumCode) : Unset;
    CSetPartsIterator tokens(*this, batch);
    while (tokens.Next())
        tokens.SetValue(tokens.GetPart() == DatumPart ? datumIndex : parts.Get(tokens.GetPart()));
}

void CLatLonCtrl::SetValue(const pvc::CGeoPoint& point)
{
    // An invalid point empties all words, the datum included, and leaves format and datum code as
    // they are.
    if (!point.IsValid())
    {
        CSetPartsIterator tokens(*this, true);
        while (tokens.Next())
            tokens.SetValue(Unset);
        return;
    }
    pvc::CGeoPoint shown = point;
    // A format the user chose is kept as long as the point can be shown in its datum. If it
    // cannot, the choice is dropped and the block below lets the database choose.
    if (m_formatChosen && !m_database->ConvertToDatum(shown, point, m_datumCode))
        m_formatChosen = false;
    if (!m_formatChosen)
    {
        CLatLonFormatterDB::FormatterPtr formatter;
        // The database supplies the point to show, the datum code and the formatter. The tokens
        // are rebuilt before SetWordsFrom, as the old ones might lack parts the new format needs.
        m_database->ChooseDatum(shown, m_datumCode, formatter, point);
        if (formatter && formatter != m_formatter)
        {
            m_formatter = formatter;
            RebuildTokens();
        }
        UpdateDatumLabel();
    }
    SetWordsFrom(shown, true);
    // Keeps the point as it was given and not as shown, so an unedited value comes back exactly,
    // without rounding to the digits of the format. m_edited is cleared after the words are
    // written, because OnPartChanged sets it.
    m_valueLastSet = point;
    m_edited = false;
}

CParts CLatLonCtrl::ReadWords() const
{
    CParts parts;
    CGetPartsIterator tokens(*this);
    while (tokens.Next())
        if (tokens.GetPart() != DatumPart)
            parts.Set(tokens.GetPart(), tokens.GetValue());
    return parts;
}

// Reading can change the control: after an edit, the new position may call for another format, and
// then the words are rewritten. An invalid point means the words are incomplete, are not a
// position, or cannot be converted from their datum.
pvc::CGeoPoint CLatLonCtrl::GetValue()
{
    if (!IsValueValid())
        return pvc::CGeoPoint();
    if (!m_edited)
        return m_valueLastSet;
    pvc::CGeoPoint p;
    if (!m_formatter->FromParts(p, ReadWords()))
        return pvc::CGeoPoint();
    // With a fixed datum the value stays in that datum and is not converted.
    if (m_fixedDatum)
        return p;
    pvc::CGeoPoint r;
    if (!m_database->ConvertFromDatum(r, p, m_datumCode))
        return pvc::CGeoPoint();
    if (!m_formatChosen)
    {
        // Just the formatter matters here; the shown point and the code are thrown away, since
        // SetValue works them out again.
        pvc::CGeoPoint ignored;
        QString code;
        CLatLonFormatterDB::FormatterPtr formatter;
        m_database->ChooseDatum(ignored, code, formatter, r);
        if (formatter && formatter != m_formatter)
            SetValue(r);
    }
    return r;
}

QString CLatLonCtrl::FormatLocalDatumMessage(const QString& windowText, const QString& datumLabel,
                                             bool userChoosesDatum) const
{
    QString head;
    env::FormatString2(head, u"%1\n%2", reinterpret_cast<const char16_t*>(windowText.utf16()),
                       reinterpret_cast<const char16_t*>(datumLabel.utf16()));
    QString body = Tr(u"This position cannot be handled in this local datum because no %1 is loaded\nwhich covers "
                      u"this position adequately for this datum, and there is no built-in\ninformation which "
                      u"covers this position for this datum.")
                       .arg(pmx::GetChartTerm());
    // From Vista on, the line breaks inside the paragraph become spaces. This is done before the
    // parts are joined, so the blank lines between paragraphs remain.
    if (winx::CSystemVersion().IsVistaOrLater())
        body.replace(u'\n', u' ');
    return head + QStringLiteral("\n\n") + body + QStringLiteral("\n\n") +
           (userChoosesDatum ? Tr(u"The position will be assumed to be on the new datum you choose.")
                             : Tr(u"The position will be treated as WGS84."));
}

// Checks first that the words form a position and then that it can be converted from its datum.
// Messages appear only when interactive; without that, a failed check returns false and leaves the
// datum alone.
bool CLatLonCtrl::ValidateValue(bool interactive)
{
    if (m_datumToken)
    {
        const QString code = m_datumToken->GetSelectedCode();
        if (code != m_datumCode)
        {
            m_datumCode = code;
            UpdateDatumLabel();
        }
    }
    pvc::CGeoPoint q;
    if (!m_formatter->FromParts(q, ReadWords()))
    {
        if (interactive)
        {
            QString name, message;
            m_formatter->GetName(name);
            env::FormatString2(message,
                               env::TranslateText(u"%1\nThis is not a valid %2 position.\n\nPlease re-check the "
                                                  u"entered values.",
                                                  __FILE__, __LINE__),
                               reinterpret_cast<const char16_t*>(GetText().utf16()),
                               reinterpret_cast<const char16_t*>(name.utf16()));
            mfcx::GetInteraction().MessageBox(this, message, window()->windowTitle(), mfcx::MB_ICONINFORMATION);
        }
        return false;
    }
    pvc::CGeoPoint r;
    // The converted point is not used; the call just shows whether a conversion exists.
    if (m_database->ConvertFromDatum(r, q, m_datumCode))
        return true;
    if (!interactive)
        return false;
    mfcx::GetInteraction().MessageBox(this, FormatLocalDatumMessage(GetText(), m_datumLabel, m_fixedDatum),
                                      window()->windowTitle(), mfcx::MB_ICONINFORMATION);
    // A fixed datum cannot be given up, so the value is refused. Otherwise the same numbers are
    // kept but taken to be in the default datum, as the message has just told the user, and the
    // value is accepted.
    if (m_fixedDatum)
        return false;
    m_datumCode = pmx::GetTermText(0);
    UpdateDatumLabel();
    return true;
}

void CLatLonCtrl::SetPastedPoint(const pvc::CGeoPoint& point)
{
    // The words show the pasted numbers as they are, while s becomes the value to hand back. If
    // the user chose the format, the numbers are read as being in its datum and converted; with a
    // fixed datum they are kept unchanged.
    pvc::CGeoPoint s = point;
    if (!m_fixedDatum)
    {
        if (m_formatChosen && !m_database->ConvertFromDatum(s, point, m_datumCode))
            m_formatChosen = false;
        if (!m_formatChosen)
        {
            // Set again because the failed conversion above may have written to s. Without a
            // chosen format the numbers count as being in the default datum.
            s = point;
            m_datumCode = pmx::GetTermText(0);
            UpdateDatumLabel();
        }
    }
    SetWordsFrom(point, false);
    m_valueLastSet = s;
    m_edited = false;
}

void CLatLonCtrl::Paste()
{
    if (isReadOnly())
        return;
    const QString text = GetClipboardText();
    // With no text on the clipboard the base class decides what to do.
    if (text.isEmpty())
    {
        CMultiWordEdit::Paste();
        return;
    }
    try
    {
        // Text that reads as a whole position replaces all words at once, whatever format it is
        // in. Other text goes to the words as typed input would.
        pvc::CGeoPoint point;
        switch (ReadPastedText(point, text, m_database->GetSubstitutionTable()))
        {
        case EPastedText::Position:
            SetPastedPoint(point);
            break;
        case EPastedText::OutOfRange:
            Beep();
            break;
        case EPastedText::NotAPosition:
            OnPaste(text);
            break;
        }
    }
    catch (const win::CException&)
    {
        // A failed paste leaves the words as far as they got.
    }
}

std::vector<QString> CLatLonCtrl::GetAvailableDatumCodes() const
{
    std::vector<QString> codes, shortNames, longNames;
    m_database->ListDatums(codes, shortNames, longNames);
    return codes;
}

// Tells apart empty words, partly filled words and a full position. Partly filled words give an
// invalid point with allWordsEmpty false, on which AppendConversionMenu adds no items.
CLatLonCtrl::SReadPoint CLatLonCtrl::ReadEnteredPoint() const
{
    SReadPoint read;
    bool anyUnset = false;
    CGetPartsIterator tokens(*this);
    while (tokens.Next())
    {
        // A datum alone makes the words count as not empty, but a missing datum does not make the
        // position incomplete.
        if (tokens.GetValue() != Unset)
            read.allWordsEmpty = false;
        else if (tokens.GetPart() != DatumPart)
            anyUnset = true;
    }
    if (anyUnset || read.allWordsEmpty)
        return read;
    if (!m_edited)
    {
        read.point = m_valueLastSet;
        return read;
    }
    pvc::CGeoPoint q;
    // If the words form a position that cannot be converted, the point is kept in its own datum
    // and marked by inWGS84. If they form no position, the second call is not made and the point
    // is left unset.
    if (m_formatter->FromParts(q, ReadWords()) && !m_database->ConvertFromDatum(read.point, q, m_datumCode))
    {
        read.point = q;
        read.inWGS84 = false;
    }
    return read;
}

void CLatLonCtrl::AppendConversionMenu(QMenu* convertTo)
{
    const SReadPoint read = ReadEnteredPoint();
    if (read.point.IsValid() && !read.inWGS84)
        mfcx::GetInteraction().MessageBox(this, FormatLocalDatumMessage(GetText(), m_datumLabel, true),
                                          window()->windowTitle(), mfcx::MB_ICONINFORMATION);
    // Empty words still get the menu, since changing the format loses nothing then; half entered
    // ones would be lost.
    if (!read.point.IsValid() && !read.allWordsEmpty)
        return;
    std::vector<CLatLonFormatterDB::FormatterPtr> formatters;
    std::vector<QString> codes, labels;
    m_database->ListFormats(formatters, codes, labels);
    // The ids run from kFirstConversionId to kLastConversionId, so formats beyond that range get
    // no item.
    for (size_t i = 0; i < labels.size() && i < formatters.size() && i < codes.size() &&
                       int(i) <= kLastConversionId - kFirstConversionId;
         ++i)
    {
        if (m_fixedDatum && codes[i] != m_datumCode)
            continue;
        // The id holds the index in the full list, also when a fixed datum makes the loop skip
        // entries. OnConvertFormat lists the formats again and uses the same index, so the
        // database must give the same order both times.
        const int id = kFirstConversionId + int(i);
        QAction* item = convertTo->addAction(labels[i]);
        mfcx::CCommandManager::SetCommandId(item, id);
        // The format and datum in use stay visible but cannot be chosen.
        item->setEnabled(!(formatters[i] == m_formatter && codes[i] == m_datumCode));
        // The id is captured by value because the loop variable is gone when the item is chosen.
        // Passing the control as context ends the connection when the control is destroyed.
        connect(item, &QAction::triggered, this, [this, id] { OnConvertFormat(id); });
    }
}

void CLatLonCtrl::OnConvertFormat(int command)
{
    // The position is read before ApplyFormat, which rebuilds the tokens and with them the words.
    const SReadPoint read = ReadEnteredPoint();
    std::vector<CLatLonFormatterDB::FormatterPtr> formatters;
    std::vector<QString> codes, labels;
    m_database->ListFormats(formatters, codes, labels);
    const int i = command - kFirstConversionId;
    if (i >= 0 && i < int(labels.size()) && i < int(formatters.size()) && i < int(codes.size()))
        ApplyFormat(formatters[size_t(i)], codes[size_t(i)], read);
}

void CLatLonCtrl::ApplyFormat(const std::shared_ptr<CLatLonFormatter>& formatter, const QString& datumCode,
                              const SReadPoint& read)
{
    m_datumCode = datumCode;
    if (formatter && formatter != m_formatter)
    {
        m_formatChosen = true;
        m_formatter = formatter;
        RebuildTokens();
    }
    pvc::CGeoPoint shown;
    // With empty words, or a point that cannot be shown in the new datum, the new format stays but
    // no position is written and m_valueLastSet keeps its old value.
    if (read.point.IsValid() && m_database->ConvertToDatum(shown, read.point, datumCode))
    {
        SetWordsFrom(shown, read.inWGS84);
        m_valueLastSet = read.point;
        m_edited = false;
    }
    UpdateDatumLabel();
}

bool CLatLonCtrl::event(QEvent* event)
{
    if (event->type() == mfcx::CMessageEvent::EventType())
    {
        const auto* message = static_cast<const mfcx::CMessageEvent*>(event);
        // Zero means that the message came from none of the lists, and the event goes on to the
        // base class. The cast above relies on the event type having been checked.
        int part = 0;
        switch (message->m_message)
        {
        case kNorthSouthMessage:
            part = 181;
            break;
        case kEastWestMessage:
            part = 198;
            break;
        case kMeridianMessage:
            part = 200;
            break;
        case kQuadrantMessage:
            part = 212;
            break;
        case kDatumMessage:
            part = DatumPart;
            break;
        default:
            break;
        }
        if (part)
        {
            // The message carries the key of the chosen item, which equals the word value:
            // choosing South sends 1 and sets part 181 to 1.
            SetPart(part, int(message->m_wParam));
            return true;
        }
    }
    return CMultiWordEdit::event(event);
}
} // namespace pvcui
