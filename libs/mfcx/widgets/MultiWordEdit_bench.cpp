// Typing and pasting through the widget, where every change sets the plain-text edit's whole text:
// 200 typed characters (target under 1 ms a keystroke) and a 60-character paste into a latitude control
// with its border and elements.
#include "mfcx/MultiWordEditTesting.h"
#include "mfcx/widgets/MultiWordEdit.h"
#include "pmx/LocaleProvider.h"
#include "testing/widgets/WidgetTest.h"

#include <QCoreApplication>
#include <QKeyEvent>

#include <benchmark/benchmark.h>

namespace
{
class CLatitudeWidget : public mfcx::CMultiWordEdit
{
public:
    // The same three parts as in the tests: degrees, minutes and hemisphere.
    void BuildTokens() override { mfcx::testing::AddLatitudeTokens(*this); }
};

void Attach(QWidget& dialog, CLatitudeWidget& edit)
{
    edit.CreateEditWindow(&dialog, QRect(10, 10, 180, 24), 1000);
    edit.Attach(true, true);
    edit.RebuildTokens();
    dialog.show();
    // Focus comes after showing, and the pending events are handled here so that they do not fall
    // into the timed loop.
    edit.setFocus(Qt::TabFocusReason);
    QCoreApplication::processEvents();
}

void BM_WidgetType200(benchmark::State& state)
{
    zvtest::EnsureApplication();
    pmx::CScopedLocaleProvider locale(pmx::CFixedLocaleProvider::EnglishUS());
    // The pattern has 17 characters, three of them backspaces; twelve repeats give 204, cut to
    // 200.
    const QString keys = QStringLiteral("45\u00B030N 12 34 S\b\b\b").repeated(12).left(200);
    QWidget dialog;
    CLatitudeWidget edit;
    Attach(dialog, edit);
    for (auto _ : state)
    {
        for (const QChar c : keys)
        {
            // Backspace is recognised by its key code, while the other characters arrive as the
            // event's text.
            const int key = c == u'\b' ? int(Qt::Key_Backspace) : int(Qt::Key_unknown);
            QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(c));
            QCoreApplication::sendEvent(&edit, &press);
        }
        benchmark::DoNotOptimize(edit.GetText());
    }
    // Reports keystrokes per second, 200 for each round.
    state.SetItemsProcessed(state.iterations() * 200);
}
BENCHMARK(BM_WidgetType200)->Unit(benchmark::kMillisecond);

void BM_WidgetPaste60(benchmark::State& state)
{
    zvtest::EnsureApplication();
    pmx::CScopedLocaleProvider locale(pmx::CFixedLocaleProvider::EnglishUS());
    // Ten characters, repeated six times, are exactly 60.
    const QString text = QStringLiteral("12\u00B0 34' S ").repeated(6).left(60);
    QWidget dialog;
    CLatitudeWidget edit;
    Attach(dialog, edit);
    for (auto _ : state)
    {
        // Gives each paste the whole text as its selection instead of the caret the previous round
        // left.
        edit.selectAll();
        // Called directly, so the time for reading the clipboard is not measured.
        edit.OnPaste(text);
        benchmark::DoNotOptimize(edit.GetText());
    }
}
BENCHMARK(BM_WidgetPaste60)->Unit(benchmark::kMicrosecond);
} // namespace
