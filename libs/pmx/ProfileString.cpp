#include "pmx/ProfileString.h"

#include "env/Numbers.h"

namespace pmx
{
namespace
{
constexpr QChar kQuote = u'"';
constexpr QChar kQuestionMark = u'?';
constexpr QChar kSpace = u' ';

// One token cut from the front of the unread text.
struct Cut
{
    QString token;
    qsizetype consumed = 0;
    bool closed = true; // false for a quoted token without its closing quote
};

Cut CutPlain(QStringView text, QChar separator)
{
    const qsizetype end = text.indexOf(separator);
    if (end < 0)
        return {text.toString(), text.size()};
    return {text.left(end).toString(), end + 1};
}

// The position of the opening quote when the token is quoted: the text holds a quote and only spaces
// come before the first one.
qsizetype OpeningQuote(QStringView text)
{
    qsizetype i = 0;
    while (i < text.size() && text[i] == kSpace)
        ++i;
    return i < text.size() && text[i] == kQuote ? i : -1;
}

// ?x stands for x inside the quotes. After the closing quote, spaces and one separator are skipped;
// anything else stays for the next token.
Cut CutQuestionMarkQuoted(QStringView text, qsizetype open, QChar separator)
{
    const qsizetype n = text.size();
    QString token;
    qsizetype i = open + 1;
    while (i < n)
    {
        const QChar c = text[i];
        if (c == kQuestionMark)
        {
            // A question mark at the very end has nothing to escape and stands for itself.
            token += i + 1 < n ? text[i + 1] : c;
            i += 2;
            continue;
        }
        if (c == kQuote)
        {
            ++i;
            while (i < n && text[i] == kSpace)
                ++i;
            if (i < n && text[i] == separator)
                ++i;
            return {token, i};
        }
        token += c;
        ++i;
    }
    return {{}, n, false};
}

// Nothing is escaped, so a quote closes the token only where the token can end: at the end of the text,
// or before the separator (spaces between allowed, though never up to the very end). A quote that does
// not close is kept together with the next quote after it.
Cut CutSeparatorOnlyQuoted(QStringView text, qsizetype open, QChar separator)
{
    const qsizetype n = text.size();
    QString token;
    bool pairOpen = false;
    for (qsizetype i = open + 1; i < n; ++i)
    {
        const QChar c = text[i];
        if (c == kQuote && !pairOpen)
        {
            if (i == n - 1)
                return {token, n};
            qsizetype j = i + 1;
            while (j < n - 1 && text[j] == kSpace)
                ++j;
            if (text[j] == separator)
                return {token, j + 1};
            pairOpen = true;
        }
        else if (c == kQuote)
        {
            pairOpen = false;
        }
        token += c;
    }
    return {{}, n, false};
}

// One pass with a quote counter: a separator ends the token outside quotes (count 0 or 2), a quote
// inside quotes that follows a closing one is a doubled quote and stands for one.
Cut CutDoubled(QStringView text, QChar separator)
{
    const qsizetype n = text.size();
    QString token;
    int quotes = 0;
    for (qsizetype i = 0; i < n; ++i)
    {
        const QChar c = text[i];
        if (c == kQuote)
        {
            if (++quotes == 3)
            {
                token += c;
                quotes = 1;
            }
            continue;
        }
        if (c == separator && quotes != 1)
            return {token, i + 1};
        token += c;
    }
    return {token, n};
}

bool ContainsAny(const QString& text, QChar a, QChar b, QChar c)
{
    for (const QChar ch : text)
    {
        if (ch == a || ch == b || ch == c)
            return true;
    }
    return false;
}
} // namespace

CProfileString::CProfileString() = default;

CProfileString::~CProfileString() = default;

void CProfileString::Flush()
{
    // The record starts afresh even when a store's Store throws, so it is never stored twice.
    struct Reset
    {
        CProfileString& record;
        ~Reset()
        {
            record.m_text.clear();
            record.m_readPos = 0;
            record.m_state = State::Idle;
            record.m_count = 0;
        }
    } reset{*this};
    if (m_state == State::Writing)
    {
        const QString text = Unread();
        Store(text);
    }
}

QChar CProfileString::GetSeparator() const
{
    return u',';
}

void CProfileString::Store(const QString& text)
{
    m_text = text;
    m_readPos = 0;
}

QString CProfileString::Load()
{
    return Unread();
}

QString CProfileString::Unread() const
{
    return m_readPos == 0 ? m_text : m_text.mid(m_readPos);
}

bool CProfileString::ReadToken(QString& token)
{
    if (m_state == State::Idle)
    {
        m_state = State::Reading;
        m_text = Load();
        m_readPos = 0;
    }
    const QStringView text = QStringView(m_text).mid(m_readPos);
    if (text.isEmpty())
        return false;

    const QChar separator = GetSeparator();
    Cut cut;
    if (m_quoting == Quoting::Doubled)
    {
        cut = CutDoubled(text, separator);
    }
    else
    {
        const qsizetype open = OpeningQuote(text);
        if (open < 0)
            cut = CutPlain(text, separator);
        else if (m_quoting == Quoting::QuestionMark)
            cut = CutQuestionMarkQuoted(text, open, separator);
        else
            cut = CutSeparatorOnlyQuoted(text, open, separator);
    }
    // Consumed text stays in the buffer until the flush: cutting it off per token would copy the rest
    // each time.
    m_readPos += cut.consumed;
    if (!cut.closed || cut.token.isEmpty())
        return false;
    token = std::move(cut.token);
    return true;
}

QString CProfileString::ReadString(const QString& defaultValue)
{
    QString token;
    return ReadToken(token) ? token : defaultValue;
}

int CProfileString::ReadInt(int defaultValue)
{
    QString token;
    if (!ReadToken(token))
        return defaultValue;
    return env::ParseInt<int>(env::TrimSpace(token)).value_or(defaultValue);
}

double CProfileString::ReadDouble(double defaultValue)
{
    QString token;
    if (!ReadToken(token))
        return defaultValue;
    // The NaN forms, "NAN" in any letter case among them, are numbers to ParseDouble.
    return env::ParseDouble(env::TrimSpace(token)).value_or(defaultValue);
}

bool CProfileString::ReadBool(bool defaultValue)
{
    switch (ReadInt(-1))
    {
    case 0:
        return false;
    case 1:
        return true;
    default:
        return defaultValue;
    }
}

void CProfileString::AppendQuoted(const QString& text)
{
    const QChar separator = GetSeparator();
    switch (m_quoting)
    {
    case Quoting::QuestionMark:
        if (!ContainsAny(text, separator, kQuestionMark, kQuote))
        {
            m_text += text;
            return;
        }
        m_text += kQuote;
        for (const QChar c : text)
        {
            if (c == kQuote || c == kQuestionMark)
                m_text += kQuestionMark;
            m_text += c;
        }
        m_text += kQuote;
        return;
    case Quoting::Doubled:
        if (!ContainsAny(text, separator, kQuote, kQuote))
        {
            m_text += text;
            return;
        }
        m_text += kQuote;
        for (const QChar c : text)
        {
            if (c == kQuote)
                m_text += kQuote;
            m_text += c;
        }
        m_text += kQuote;
        return;
    case Quoting::SeparatorOnly:
        if (!text.contains(separator))
        {
            m_text += text;
            return;
        }
        m_text += kQuote;
        m_text += text;
        m_text += kQuote;
        return;
    }
}

void CProfileString::WriteToken(const QString& text)
{
    if (m_state == State::Idle)
    {
        m_state = State::Writing;
        m_count = 0;
    }
    else if (m_count != 0)
    {
        m_text += GetSeparator();
    }
    ++m_count;
    AppendQuoted(text);
}

void CProfileString::WriteString(const QString& text)
{
    WriteToken(text);
}

void CProfileString::WriteInt(int value)
{
    WriteToken(env::FormatInt(value));
}

void CProfileString::WriteDouble(double value)
{
    WriteToken(env::FormatDouble(value, 18, env::DoubleStyle::General, env::NanText::Upper));
}

void CProfileString::WriteBool(bool value)
{
    WriteToken(value ? QStringLiteral("1") : QStringLiteral("0"));
}

void CProfileString::WriteByte(unsigned value)
{
    WriteToken(env::FormatInt(value & 0xFFu));
}

namespace
{
template <class T> T ReadUnsigned(CProfileString& record)
{
    const QString token = record.ReadString({});
    return env::ParseInt<T>(env::TrimSpace(token)).value_or(0);
}
} // namespace

CProfileString& operator>>(CProfileString& record, int& value)
{
    value = record.ReadInt(0);
    return record;
}

CProfileString& operator>>(CProfileString& record, unsigned int& value)
{
    value = ReadUnsigned<unsigned int>(record);
    return record;
}

CProfileString& operator>>(CProfileString& record, unsigned long& value)
{
    value = ReadUnsigned<unsigned long>(record);
    return record;
}

CProfileString& operator>>(CProfileString& record, double& value)
{
    value = record.ReadDouble(0.0);
    return record;
}

CProfileString& operator>>(CProfileString& record, QString& value)
{
    value = record.ReadString({});
    return record;
}

CProfileString& operator>>(CProfileString& record, bool& value)
{
    value = record.ReadInt(-1) == 1;
    return record;
}

CProfileString& operator>>(CProfileString& record, CPoint& value)
{
    value.x = record.ReadInt(0);
    value.y = record.ReadInt(0);
    return record;
}

CProfileString& operator>>(CProfileString& record, CRect& value)
{
    value.left = record.ReadInt(0);
    value.top = record.ReadInt(0);
    value.right = record.ReadInt(0);
    value.bottom = record.ReadInt(0);
    return record;
}

CProfileString& operator<<(CProfileString& record, int value)
{
    record.WriteInt(value);
    return record;
}

CProfileString& operator<<(CProfileString& record, unsigned int value)
{
    record.WriteToken(env::FormatInt(value));
    return record;
}

CProfileString& operator<<(CProfileString& record, unsigned long value)
{
    record.WriteToken(env::FormatInt(value));
    return record;
}

CProfileString& operator<<(CProfileString& record, double value)
{
    record.WriteDouble(value);
    return record;
}

CProfileString& operator<<(CProfileString& record, const QString& value)
{
    record.WriteString(value);
    return record;
}

CProfileString& operator<<(CProfileString& record, bool value)
{
    record.WriteBool(value);
    return record;
}

CProfileString& operator<<(CProfileString& record, const CPoint& value)
{
    record.WriteInt(value.x);
    record.WriteInt(value.y);
    return record;
}

CProfileString& operator<<(CProfileString& record, const CRect& value)
{
    record.WriteInt(value.left);
    record.WriteInt(value.top);
    record.WriteInt(value.right);
    record.WriteInt(value.bottom);
    return record;
}
} // namespace pmx
