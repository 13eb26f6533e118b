// Typing a whole date-time and a whole position into their controls, key by key through the widget
// (target under 1 ms a keystroke): every word change recomputes the calendar or position rules and sets
// the edit's whole text.
#include "pmx/LocaleProvider.h"
#include "pvcui/widgets/DateTimeCtrl.h"
#include "pvcui/widgets/LatLonCtrl.h"
#include "testing/widgets/WidgetTest.h"

#include <QCoreApplication>
#include <QKeyEvent>

#include <benchmark/benchmark.h>

namespace
{
// Sends one synchronous key press for each character, so the edit has finished handling a key
// before the next one arrives. No key releases are sent.
void TypeAll(mfcx::CMultiWordEdit& edit, const QString& keys)
{
    edit.SelectPart(0, false, false, false);
    for (const QChar c : keys)
    {
        // The character travels in the event's text, since Key_unknown names no key.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QCoreApplication::sendEvent(&edit, &press);
    }
}

// Times a full entry of 22 keystrokes, with the widget shown and focused before the loop so that
// set-up is not measured.
void BM_TypeDateTime(benchmark::State& state)
{
    zvtest::EnsureApplication();
    // The keys are in US order, month first with a PM mark, so the locale is fixed rather than
    // taken from the machine.
    pmx::CScopedLocaleProvider locale(pmx::CFixedLocaleProvider::EnglishUS());
    QWidget dialog;
    pvcui::CDateTimeCtrl control;
    control.Create(std::make_shared<pvcui::CDateTimeFormatterDB>(), 1, 3, &dialog, QRect(10, 10, 300, 24), 1000);
    dialog.show();
    control.setFocus(Qt::TabFocusReason);
    QCoreApplication::processEvents();
    const QString keys = QStringLiteral("12/31/2023 11:59:58 PM");
    for (auto _ : state)
    {
        // Each round starts again from a default value, so no round types over the previous one's
        // result. This reset is part of the measured time.
        control.SetValue(pvc::CDateTime());
        TypeAll(control, keys);
        benchmark::DoNotOptimize(control.GetValue());
    }
    // Checks the value left by the last round, so that keys the control refused are not reported
    // as a good timing.
    if (!control.IsValueValid())
        state.SkipWithError("the typed date-time did not make a value");
    // Counts keystrokes, not rounds: 10 rounds give 220 items, and the items rate reads as keys
    // per second.
    state.SetItemsProcessed(state.iterations() * keys.size());
}
BENCHMARK(BM_TypeDateTime)->Unit(benchmark::kMillisecond);

// The same measurement for a position of 26 characters, with latitude and longitude typed in one
// go and spaces between the words.
void BM_TypePosition(benchmark::State& state)
{
    zvtest::EnsureApplication();
    pmx::CScopedLocaleProvider locale(pmx::CFixedLocaleProvider::EnglishUS());
    QWidget dialog;
    auto database = std::make_shared<pvcui::CLatLonFormatterDB>(
        std::vector<std::pair<int, pvcui::CLatLonFormatterDB::FormatterPtr>>{
            {0, std::make_shared<pvcui::CLatLonFmtGeodeticDMMSS_SS>(u'.', u'\'', u'"', false)}});
    database->SetCurrentIndex(0);
    // As the toolbar has it: no datum word.
    pvcui::CLatLonCtrl control(false, false);
    control.Create(nullptr, database, &dialog, QRect(10, 10, 360, 24), 1000);
    dialog.show();
    control.setFocus(Qt::TabFocusReason);
    QCoreApplication::processEvents();
    const QString keys = QStringLiteral("50 30 15.25 N 1 15 30.50 W");
    for (auto _ : state)
    {
        control.SetValue(pvc::CGeoPoint());
        TypeAll(control, keys);
        benchmark::DoNotOptimize(control.GetValue());
    }
    // The message includes the text left in the control, which shows where the typing went astray.
    if (!control.IsValueValid())
        state.SkipWithError(("the typed position did not make a value: " + control.GetText().toStdString()).c_str());
    state.SetItemsProcessed(state.iterations() * keys.size());
}
BENCHMARK(BM_TypePosition)->Unit(benchmark::kMillisecond);
} // namespace
