#include "pmx/ProfileFile.h"

#include "pmx/TextEncoding.h"

#include "win/AtomicFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

using namespace Qt::StringLiterals;

namespace pmx
{
namespace
{
// A line break inside a record would end it early on disk, so line feeds and carriage returns inside a
// record are escaped with DLE, which no text of the program holds: DLE "n" is a line feed, DLE "r" a
// carriage return and DLE DLE the escape itself. Files written before hold no escapes.
constexpr char16_t kEscape = u'\x10';

QString Escape(const QString& text)
{
    QString escaped;
    escaped.reserve(text.size());
    for (const QChar c : text)
    {
        switch (c.unicode())
        {
        case u'\n':
            escaped += kEscape;
            escaped += u'n';
            break;
        case u'\r':
            escaped += kEscape;
            escaped += u'r';
            break;
        case kEscape:
            escaped += kEscape;
            escaped += kEscape;
            break;
        default:
            escaped += c;
        }
    }
    return escaped;
}

// Any other use of DLE stays as it stands.
QString Unescape(QStringView line)
{
    if (!line.contains(kEscape))
        return line.toString();
    QString text;
    text.reserve(line.size());
    for (qsizetype i = 0; i < line.size(); ++i)
    {
        const QChar next = i + 1 < line.size() ? line.at(i + 1) : QChar();
        if (line.at(i) != kEscape || (next != u'n' && next != u'r' && next != kEscape))
        {
            text += line.at(i);
            continue;
        }
        text += next == u'n' ? QChar(u'\n') : next == u'r' ? QChar(u'\r') : QChar(kEscape);
        ++i;
    }
    return text;
}

QString DecodeFile(const QByteArray& bytes)
{
    // Our own files are UTF-8; anything else is an older file in a code page, or UTF-16 with its mark.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(bytes);
    if (!utf8.hasError())
        return text;
    return DecodeText(bytes.constData(), static_cast<unsigned>(bytes.size()));
}
} // namespace

CProfileFile::CProfileFile(const QString& path, int mode) : m_mode(mode)
{
    if (mode != kRead && mode != kWrite)
        return;
    QString filePath = path;
    filePath.replace(u'\\', u'/');
    const QString folder = QFileInfo(filePath).absolutePath();
    if (!QFileInfo(folder).isDir() && !QDir().mkpath(folder))
    {
        m_error = u"Cannot create the folder %1"_s.arg(folder);
        return;
    }
    if (mode == kRead)
    {
        QFile file(filePath);
        if (!file.open(QIODevice::ReadOnly))
        {
            m_error = file.errorString();
            return;
        }
        m_text = DecodeFile(file.readAll());
        m_ok = file.error() == QFileDevice::NoError;
        if (!m_ok)
            m_error = file.errorString();
        return;
    }
    m_out = std::make_unique<win::CAtomicFile>(filePath);
    m_ok = m_out->Open();
    if (!m_ok)
        m_error = m_out->ErrorText();
}

CProfileFile::~CProfileFile()
{
    Close(); // a destructor reports nothing; on failure the old file stays
}

bool CProfileFile::Close()
{
    if (m_mode != kWrite)
        return m_error.isEmpty();
    if (!m_out)
        return false;
    Flush();
    const bool ok = m_ok && m_out->Commit();
    if (!ok && m_error.isEmpty())
        m_error = m_out->ErrorText();
    m_out.reset();
    m_ok = false;
    return ok;
}

bool CProfileFile::NextRecord()
{
    if (!m_ok)
        return false;
    Flush();
    if (m_mode == kWrite)
    {
        Write("\r\n");
        return true;
    }
    if (m_pos >= m_text.size())
    {
        m_ok = false;
        return false;
    }
    return true;
}

void CProfileFile::Store(const QString& text)
{
    if (!m_ok || m_mode != kWrite)
        return;
    // A reader takes a byte-order mark at the start of the file for the encoding's: a record that
    // begins with that character there gets a mark of its own before it.
    if (m_out->Size() == 0 && text.startsWith(QChar::ByteOrderMark))
        Write("\xEF\xBB\xBF");
    Write(Escape(text).toUtf8());
}

void CProfileFile::Write(const QByteArray& bytes)
{
    // After a failed write the file is never put in place, so nothing more needs writing.
    if (m_ok && !m_out->Write(bytes))
        m_ok = false;
}

QString CProfileFile::Load()
{
    if (!m_ok || m_mode != kRead)
        return QString();
    if (m_pos >= m_text.size())
    {
        m_ok = false;
        return QString();
    }
    qsizetype end = m_text.indexOf(u'\n', m_pos);
    const qsizetype next = end < 0 ? m_text.size() : end + 1;
    if (end < 0)
        end = m_text.size();
    else if (end > m_pos && m_text.at(end - 1) == u'\r')
        --end;
    const QString line = Unescape(QStringView(m_text).mid(m_pos, end - m_pos));
    m_pos = next;
    return line;
}
} // namespace pmx
