// Arbitrary bytes as the notices file: no crash; a refused file leaves the notices as they were and tells
// nobody; a loaded one tells each subscriber once and holds only trimmed names, each found again whatever
// the case of its ASCII letters.
#include "doc/Notices.h"

#include "env/Exception.h"

#include <QFile>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace
{
void Check(bool condition)
{
    if (!condition)
        std::abort();
}

bool IsCSpace(QChar c)
{
    return c == u' ' || (c >= u'\t' && c <= u'\r');
}

QString SwapAsciiCase(QString text)
{
    for (QChar& c : text)
    {
        if (c >= u'a' && c <= u'z')
            c = QChar(c.unicode() - 32);
        else if (c >= u'A' && c <= u'Z')
            c = QChar(c.unicode() + 32);
    }
    return text;
}

class CCountingSubscriber : public pmx::CSubscriber<CNotices>
{
public:
    void OnPublished(CNotices&) override { ++told; }
    int told = 0;
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Notices.xml"));
    {
        QFile file(path);
        Check(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size));
    }

    CNotices notices;
    notices.SetNotice(QStringLiteral("Marker"), QStringLiteral("Before"));
    CCountingSubscriber subscriber;
    notices.Subscribe(&subscriber);
    try
    {
        notices.Load(path);
    }
    catch (const env::CExceptionBase&)
    {
        Check(subscriber.told == 0);
        Check(notices.GetPortNotices().size() == 1 &&
              notices.GetNotice(QStringLiteral("marker")) == u"Before");
        Check(!notices.IsLoaded());
        notices.Unsubscribe(&subscriber);
        return 0;
    }
    Check(subscriber.told == 1);
    for (const auto& [name, notice] : notices.GetPortNotices())
    {
        Check(name.isEmpty() || (!IsCSpace(name.front()) && !IsCSpace(name.back())));
        Check(notice.isEmpty() || (!IsCSpace(notice.front()) && !IsCSpace(notice.back())));
        Check(notices.GetNotice(SwapAsciiCase(name)) == notice);
        Check(notices.HasNotice(name) == !notice.isEmpty());
    }
    notices.Unsubscribe(&subscriber);
    return 0;
}
