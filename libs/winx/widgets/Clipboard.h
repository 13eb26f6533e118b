#pragma once
// Scoped access to the desktop clipboard: an object opened for writing empties the clipboard and then
// owns its content; each setter publishes everything placed so far through the object as one set of
// formats, so a setter that fails loses nothing placed before it. Formats: plain text ("text/plain",
// UTF-8, LF line ends), the comma-separated text ("text/csv", UTF-8, no terminator), a picture (an
// image made from the packed device-independent bitmap) and, read only, rich text ("text/rtf" or
// "application/rtf", as it is).
//
// Outside data is bounded: a text of more than kMaxTextBytes or a picture of more than kMaxPictureBytes
// is refused (false), never decoded.

#include <QByteArray>
#include <QImage>
#include <QString>

#include <cstdint>
#include <optional>

class QMimeData;

namespace winx
{
class CDIBSection;

class CClipboard
{
public:
    static constexpr std::int64_t kMaxTextBytes = std::int64_t(64) << 20;
    static constexpr std::int64_t kMaxPictureBytes = std::int64_t(256) << 20;

    // Open only inside a QGuiApplication, on its thread; opened for writing it empties the clipboard.
    explicit CClipboard(bool forReading = false);
    CClipboard(const CClipboard&) = delete;
    CClipboard& operator=(const CClipboard&) = delete;

    bool IsOpen() const { return m_open; }

    // Carriage returns are dropped: lines end in LF, the desktop's line end.
    bool SetText(const QString& text);
    bool SetCsv(const QString& text);
    // The picture as its packed bitmap carries it: an image of any format (formats a DIB lacks become
    // 32 bits), or a section of any depth. False for an empty or oversized picture.
    bool SetBitmap(const QImage& image);
    bool SetBitmap(const CDIBSection& section);

    // The clipboard's text: declared UTF-8 first, else plain text, read as UTF-8 when it is valid UTF-8
    // and in the 8-bit code page otherwise. False, with an empty text, when not open, without text, or
    // for an oversized text.
    bool GetText(QString& text) const;
    // The rich text as it is; false, with rtf unchanged, when there is none.
    bool GetRichText(QByteArray& rtf) const;

private:
    bool PlacePicture(const QByteArray& packed);
    // What the clipboard holds; null when not open or empty.
    const QMimeData* Offered() const;
    bool Publish();

    bool m_open = false;
    std::optional<QString> m_text;
    std::optional<QByteArray> m_csv;
    QImage m_picture;
};

// Every line feed becomes CR LF and every carriage return is dropped (CR LF stays CR LF, a lone CR goes).
QString NormalizeLineEnds(const QString& text);
} // namespace winx
