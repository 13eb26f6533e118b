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
    // Every line feed ends a line on disk as CR LF, as the records' line ends do.
    QString onDisk = text;
    onDisk.replace(u"\n"_s, u"\r\n"_s);
    Write(onDisk.toUtf8());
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
    const QString line = m_text.mid(m_pos, end - m_pos);
    m_pos = next;
    return line;
}
} // namespace pmx
