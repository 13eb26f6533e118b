/*
 * Puts text, CSV and pictures on the Qt clipboard and reads text and rich text back. A setter
 * stores its value in the object and calls Publish, which offers the stored values together; a
 * picture first goes through its packed bitmap form and back. The getters ask Offered for the
 * current content on each call and store nothing. Setters and getters return false unless m_open,
 * settled once in the constructor, is true.
 */
#include "winx/widgets/Clipboard.h"

#include "win/CodePage.h"
#include "winx/draw/DIBSection.h"
#include "winx/draw/DibImage.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QStringDecoder>
#include <QThread>

using namespace Qt::StringLiterals;

namespace winx
{
namespace
{
// 256 MiB at 4 bytes a pixel: 67,108,864 pixels. A 1-bit bitmap within the byte limit can hold far
// more pixels than that, so bytes alone do not bound the image.
constexpr std::int64_t kMaxPicturePixels = CClipboard::kMaxPictureBytes / 4;

QClipboard* Clipboard()
{
    return QGuiApplication::clipboard();
}

std::optional<QString> DecodeUtf8(const QByteArray& bytes)
{
    // Stateless makes a sequence cut off at the end an error; otherwise the decoder would wait for
    // the rest and report none.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}
} // namespace

CClipboard::CClipboard(bool forReading)
{
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    m_open = app && app->thread() == QThread::currentThread();
    if (m_open && !forReading)
        Clipboard()->clear();
}

bool CClipboard::SetText(const QString& text)
{
    if (!m_open)
        return false;
    m_text = QString(text).remove(u'\r');
    return Publish();
}

bool CClipboard::SetCsv(const QString& text)
{
    if (!m_open)
        return false;
    m_csv = text.toUtf8();
    return Publish();
}

bool CClipboard::SetBitmap(const QImage& image)
{
    return m_open && PlacePicture(PackImage(image, kMaxPictureBytes));
}

bool CClipboard::SetBitmap(const CDIBSection& section)
{
    return m_open && section.IsSection() && PlacePicture(PackDib(section.GetView(), kMaxPictureBytes));
}

bool CClipboard::PlacePicture(const QByteArray& packed)
{
    const QImage picture = ImageFromPackedDib(
        {reinterpret_cast<const std::uint8_t*>(packed.constData()), std::size_t(packed.size())},
        kMaxPicturePixels);
    // Returning before the assignment keeps an earlier picture.
    if (picture.isNull())
        return false;
    m_picture = picture;
    return Publish();
}

// setMimeData replaces the whole content, so each call builds the set anew from the members;
// offering just the newest value would drop the others.
bool CClipboard::Publish()
{
    auto* data = new QMimeData; // the clipboard takes it
    if (m_text)
        data->setText(*m_text);
    if (m_csv)
        data->setData(u"text/csv"_s, *m_csv);
    if (!m_picture.isNull())
        data->setImageData(m_picture);
    Clipboard()->setMimeData(data);
    return true;
}

const QMimeData* CClipboard::Offered() const
{
    return m_open ? Clipboard()->mimeData() : nullptr;
}

bool CClipboard::GetText(QString& text) const
{
    text.clear();
    const QMimeData* data = Offered();
    if (!data)
        return false;
    // Declared UTF-8 that fails to decode falls through to plain text, while an oversized text
    // ends the search at once.
    for (const QString& format : {u"text/plain;charset=utf-8"_s, u"text/plain"_s})
    {
        if (!data->hasFormat(format))
            continue;
        const QByteArray bytes = data->data(format);
        if (bytes.size() > kMaxTextBytes)
            return false;
        if (auto utf8 = DecodeUtf8(bytes))
        {
            text = std::move(*utf8);
            return true;
        }
        // Undeclared bytes that are not UTF-8 come from an 8-bit program.
        if (format == u"text/plain")
        {
            text = win::DecodeCp1252(bytes.constData(), std::size_t(bytes.size()));
            return true;
        }
    }
    return false;
}

bool CClipboard::GetRichText(QByteArray& rtf) const
{
    const QMimeData* data = Offered();
    if (!data)
        return false;
    for (const QString& format : {u"text/rtf"_s, u"application/rtf"_s})
    {
        if (data->hasFormat(format))
        {
            rtf = data->data(format);
            return true;
        }
    }
    return false;
}

QString NormalizeLineEnds(const QString& text)
{
    QString out;
    // Each line feed adds at most one character, so "a\nb" reserves 3 + 1 and the loop never
    // reallocates.
    out.reserve(text.size() + text.count(u'\n'));
    for (const QChar c : text)
    {
        if (c == u'\r')
            continue;
        if (c == u'\n')
            out.append(u'\r');
        out.append(c);
    }
    return out;
}
} // namespace winx
