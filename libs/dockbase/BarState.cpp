/*
 * Stores the frame's state bytes as a version number followed by base64 text, and reads them back
 * in the same order.
 */
#include "dockbase/BarState.h"

namespace dockbase
{
void WriteBarState(pmx::CProfileString& record, const QByteArray& state)
{
    record << kBarStateVersion;
    record.WriteString(QString::fromLatin1(state.toBase64()));
}

std::optional<QByteArray> ReadBarState(pmx::CProfileString& record)
{
    if (record.ReadInt(0) != kBarStateVersion)
        return std::nullopt;
    const QString text = record.ReadString(QString());
    // Padded base64 comes in groups of four characters, so text cut short elsewhere is refused
    // here.
    if (text.isEmpty() || text.size() % 4 != 0)
        return std::nullopt;
    auto decoded = QByteArray::fromBase64Encoding(text.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.isEmpty())
        return std::nullopt;
    return decoded.decoded;
}
} // namespace dockbase
