#pragma once
// The settings record: every setting of the program is one text value holding a row of typed tokens
// separated by commas. A record is built token by token and read back token by token; the stores derive
// from it and only say where the whole text is loaded from (Load) and stored to (Store). The token grammar
// below is the format of every stored setting, so it must not change.
//
// Writing: tokens are appended with the separator between them; an empty token appends nothing (so 5, ""
// and 7 give "5,,7"). A token holding the separator (or, by the quoting mode, a quote or a question mark)
// is put in quotes. Flush stores the record when something was written and starts a new one.
// Reading: the first read loads the record; each read cuts one token from the front of what is left. An
// empty or missing token, an unterminated quoted token or a token that is no number gives the reader's
// default: reads never fail. Numeric readers trim white space (QChar::isSpace) from both ends first.
// Numbers are written and read without the locale (env/Numbers.h): ints "%i", doubles "%.18g" or "NAN".

#include <QPoint>
#include <QRect>
#include <QString>

namespace pmx
{
// A point as settings records store it: x then y.
struct CPoint
{
    int x = 0;
    int y = 0;

    static CPoint FromQPoint(const QPoint& p) { return {p.x(), p.y()}; }
    QPoint ToQPoint() const { return {x, y}; }
    friend bool operator==(const CPoint&, const CPoint&) = default;
};

// A rectangle as settings records store it: left, top, right, bottom, with right and bottom just outside
// the rectangle (QRect's right() and bottom() are the last pixel inside, hence the conversions).
struct CRect
{
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    static CRect FromQRect(const QRect& r)
    {
        return {r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
    }
    QRect ToQRect() const { return QRect(QPoint(left, top), QSize(right - left, bottom - top)); }
    friend bool operator==(const CRect&, const CRect&) = default;
};

class CProfileString
{
public:
    // How a token holding the separator (or a quote) is written; the reader undoes the same mode.
    enum class Quoting
    {
        // Quoted when the token holds the separator, a quote or a question mark; inside the quotes a quote
        // is written ?" and a question mark ??. Every record of the program uses this mode.
        QuestionMark = 0,
        // Quoted when the token holds the separator or a quote; inside the quotes a quote is doubled.
        Doubled = 1,
        // Quoted only when the token holds the separator; nothing is escaped. A token that begins with a
        // quote (after any white space) is written bare and reads back changed, so this mode suits only
        // records without such tokens; no record of the program uses it.
        SeparatorOnly = 2,
    };

    CProfileString();
    // Does not flush: the stores flush in their own destructors, while Store can still be called.
    virtual ~CProfileString();

    CProfileString(const CProfileString&) = delete;
    CProfileString& operator=(const CProfileString&) = delete;

    Quoting GetQuoting() const { return m_quoting; }
    void SetQuoting(Quoting quoting) { m_quoting = quoting; }

    // Stores the record when tokens were written since the last flush, then starts a new record (reading
    // or writing). Unread tokens are dropped. The quoting mode stays.
    void Flush();

    // The next token as written (no trimming), or the default.
    QString ReadString(const QString& defaultValue);
    // The next token as a base-10 int with an optional sign filling the trimmed token, or the default.
    int ReadInt(int defaultValue);
    // The next token as a decimal (or hexadecimal, "inf", "nan") double filling the trimmed token, or the
    // default. "NAN" in any letter case gives a NaN.
    double ReadDouble(double defaultValue);
    // The next token as 0 (false) or 1 (true), or the default for anything else.
    bool ReadBool(bool defaultValue);

    // Appends one token, quoted as the quoting mode says; every writer goes through it.
    void WriteToken(const QString& text);
    void WriteString(const QString& text);
    void WriteInt(int value);
    // "%.18g" (enough digits to read back the same double), a NaN as "NAN".
    void WriteDouble(double value);
    void WriteBool(bool value);
    // The low 8 bits of the value.
    void WriteByte(unsigned value);

    // The token separator, the comma.
    virtual QChar GetSeparator() const;

protected:
    // Hands the whole record text to the store. Here: keeps it as the record's own text.
    virtual void Store(const QString& text);
    // The whole record text from the store. Here: the record's own text.
    virtual QString Load();

private:
    enum class State
    {
        Idle,
        Writing,
        Reading
    };

    // Cuts the next token from the front of the text; false when there is none or it is empty.
    bool ReadToken(QString& token);
    // The record's text: while writing, what was written; while reading, what is not yet consumed.
    QString Unread() const;
    void AppendQuoted(const QString& text);

    State m_state = State::Idle;
    // While writing: the record so far. While reading: the loaded record, consumed up to m_readPos.
    QString m_text;
    qsizetype m_readPos = 0;
    // Tokens written since the record began: decides whether a separator goes first.
    int m_count = 0;
    Quoting m_quoting = Quoting::QuestionMark;
};

// Streaming a record token by token, as in "store >> width >> height;". A missing or unreadable token
// reads as 0, 0.0, false or the empty text.
CProfileString& operator>>(CProfileString& record, int& value);
// The token as an unsigned decimal number filling the trimmed token (a leading '-' is refused), else 0.
CProfileString& operator>>(CProfileString& record, unsigned int& value);
CProfileString& operator>>(CProfileString& record, unsigned long& value);
CProfileString& operator>>(CProfileString& record, double& value);
CProfileString& operator>>(CProfileString& record, QString& value);
// True exactly for the token 1.
CProfileString& operator>>(CProfileString& record, bool& value);
// x then y.
CProfileString& operator>>(CProfileString& record, CPoint& value);
// left, top, right, bottom.
CProfileString& operator>>(CProfileString& record, CRect& value);

CProfileString& operator<<(CProfileString& record, int value);
CProfileString& operator<<(CProfileString& record, unsigned int value);
CProfileString& operator<<(CProfileString& record, unsigned long value);
CProfileString& operator<<(CProfileString& record, double value);
CProfileString& operator<<(CProfileString& record, const QString& value);
CProfileString& operator<<(CProfileString& record, bool value);
CProfileString& operator<<(CProfileString& record, const CPoint& value);
CProfileString& operator<<(CProfileString& record, const CRect& value);
// A character pointer would silently become a bool token: write a QString instead.
template <class T> CProfileString& operator<<(CProfileString& record, const T* value) = delete;
} // namespace pmx
