// Arbitrary text as the saved toolbar layout: reading never fails, what reads writes and reads back to
// itself, and placing it makes exactly the user bars it names.
#include "otx/ToolBarState.h"

#include "testing/widgets/WidgetTest.h"

#include <QMainWindow>
#include <QToolBar>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace
{
// A record whose stored text is given.
class CTextRecord : public pmx::CProfileString
{
public:
    explicit CTextRecord(QString text) : m_text(std::move(text)) {}

protected:
    void Store(const QString& text) override { m_text = text; }
    QString Load() override { return m_text; }

private:
    QString m_text;
};

QStringList BarNames(const QMainWindow& frame)
{
    QStringList names;
    for (const QToolBar* bar : frame.findChildren<QToolBar*>(QString(), Qt::FindDirectChildrenOnly))
        names << bar->objectName();
    return names;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    zvtest::EnsureApplication();

    CTextRecord record(QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size)));
    const auto state = otx::ReadBarState(record);
    if (!state)
        return 0;
    CTextRecord again({});
    otx::WriteBarState(again, *state);
    again.Flush();
    if (otx::ReadBarState(again) != state)
        std::abort();

    QMainWindow frame;
    for (const char* name : {"Standard", "Chart"})
        frame.addToolBar(QString::fromLatin1(name))->setObjectName(QString::fromLatin1(name));
    QStringList expected = BarNames(frame);
    for (const otx::SBarPlace& bar : state->bars)
        if (bar.isNew && !expected.contains(bar.name))
            expected << bar.name;
    otx::SetBarState(frame, *state);
    if (BarNames(frame) != expected)
        std::abort();
    return 0;
}
