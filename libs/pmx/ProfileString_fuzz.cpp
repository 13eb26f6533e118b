// Arbitrary text as a settings record in each quoting mode: no crash, and the tokens read from it,
// written again in the same mode, read back as themselves.
#include "pmx/ProfileString.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace
{
class CMemoryRecord : public pmx::CProfileString
{
public:
    CMemoryRecord(Quoting quoting, QString text) : m_text(std::move(text)) { SetQuoting(quoting); }
    const QString& Text() const { return m_text; }

protected:
    void Store(const QString& text) override { m_text = text; }
    QString Load() override { return m_text; }

private:
    QString m_text;
};

// A token this mode cannot write so that it reads back (see Quoting::SeparatorOnly).
bool Unwritable(pmx::CProfileString::Quoting quoting, const QString& token)
{
    return quoting == pmx::CProfileString::Quoting::SeparatorOnly && token.trimmed().startsWith(u'"');
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    using Quoting = pmx::CProfileString::Quoting;
    const auto quoting = static_cast<Quoting>(data[0] % 3);
    const QString text =
        QString::fromUtf8(reinterpret_cast<const char*>(data + 1), static_cast<qsizetype>(size - 1));
    const QString missing = QStringLiteral("\x01missing");

    // Every token, however the record is cut: a read consumes at least one character or fails.
    CMemoryRecord record(quoting, text);
    std::vector<QString> tokens;
    for (qsizetype i = 0; i <= text.size(); ++i)
    {
        const QString token = record.ReadString(missing);
        if (token.isEmpty())
            std::abort(); // an empty token is a failed read
        if (token != missing && !Unwritable(quoting, token))
            tokens.push_back(token);
    }

    CMemoryRecord written(quoting, QString());
    for (const QString& token : tokens)
        written.WriteString(token);
    written.Flush();
    CMemoryRecord reread(quoting, written.Text());
    for (const QString& token : tokens)
    {
        if (reread.ReadString(missing) != token)
            std::abort();
    }

    // Numbers read from the record write and read back as the same value.
    CMemoryRecord numbers(quoting, text);
    const double value = numbers.ReadDouble(0.5);
    CMemoryRecord number(quoting, QString());
    number.WriteDouble(value);
    number.Flush();
    CMemoryRecord numberAgain(quoting, number.Text());
    const double again = numberAgain.ReadDouble(0.25);
    if (std::isnan(value) ? !std::isnan(again) : std::memcmp(&value, &again, sizeof value) != 0)
        std::abort();
    return 0;
}
