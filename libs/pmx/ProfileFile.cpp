#include "pmx/ProfileFile.h"

#include "pmx/TextEncoding.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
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
        return;
    if (mode == kRead)
    {
        QFile file(filePath);
        if (!file.open(QIODevice::ReadOnly))
            return;
        m_text = DecodeFile(file.readAll());
        m_ok = file.error() == QFileDevice::NoError;
        return;
    }
    m_out = std::make_unique<QSaveFile>(filePath);
    m_ok = m_out->open(QIODevice::WriteOnly);
}

CProfileFile::~CProfileFile()
{
    if (m_mode != kWrite || !m_out)
        return;
    Flush();
    if (m_ok)
        m_out->commit(); // on failure the old file stays; settings writes report nothing
}

bool CProfileFile::NextRecord()
{
    if (!m_ok)
        return false;
    Flush();
    if (m_mode == kWrite)
    {
        if (m_ok)
            m_out->write("\r\n");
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
    m_out->write(onDisk.toUtf8());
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
