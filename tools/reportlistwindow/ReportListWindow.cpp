// A report list of 300 stations, sorted by zone then name, the sort arrow on, three rows selected. With
// --screenshot FILE it photographs the whole screen and quits; with --columns as well it shows the
// columns dialog over the list first.
#include "pmxui/ReportListTesting.h"
#include "pmxui/ReportListViewColumnsDlg.h"

#include <QApplication>
#include <QGuiApplication>
#include <QListWidget>
#include <QPixmap>
#include <QRandomGenerator>
#include <QScreen>
#include <QTimer>

using namespace Qt::StringLiterals;

// The order of steps matters: the stations are added, then sorted, then selected by row, so the
// selection falls on places in the sorted list. Without --screenshot the windows stay up until the
// user closes them.
int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    pmxui::testing::CStationList list;
    list.setWindowTitle(u"Stations"_s);
    list.SetShowSortMark(true);
    list.Initialise(false, nullptr);
    const char* places[] = {"Aberdeen", "Brest",   "Cherbourg",    "Dover",     "Esbjerg",
                            "Falmouth", "Galway",  "Harwich",      "Immingham", "Jersey",
                            "Kinsale",  "Lerwick", "Milford Haven"};
    const char* countries[] = {"GB", "FR", "IE", "DK"};
    // The fixed seed gives the same 300 stations on every run, so one picture can be compared with
    // another.
    QRandomGenerator random(3);
    for (int i = 0; i < 300; ++i)
    {
        // Each ninth name, from i = 0 on, is long and has no number, so it overflows a narrow
        // column and may occur twice; 1000 + i still tells such stations apart.
        const QString name = QString::fromLatin1(places[random.bounded(13)]) +
                             (i % 9 == 0 ? u" Harbour Entrance (Outer Breakwater)"_s : u" %1"_s.arg(i));
        // A braced list is evaluated left to right, so the country is drawn before the last
        // number. That number runs from -2 to 2, as bounded leaves out its upper end.
        list.AppendItem(list.Add(
            {name, 1000 + i, QString::fromLatin1(countries[random.bounded(4)]), int(random.bounded(-2, 3))}));
    }
    list.OnSortByColumn(pmxui::ID_REPORT_SORT_BY_FIRST + 2);
    for (int row : {2, 3, 7})
        list.SelectItem(list.GetItemData(row));
    list.resize(520, 420);
    list.move(20, 20);
    list.show();
    list.setFocus();

    // Built on every run but shown only with --columns; show() does not block, so main goes on to
    // the screenshot option.
    pmxui::CReportListViewColumnsDlg dialog(pmxui::IDD_REPORT_COLUMNS, false, nullptr);
    const QStringList args = QCoreApplication::arguments();
    if (args.contains(u"--columns"_s))
    {
        for (const auto& info : list.GetColumns())
            if (info.available)
                dialog.AddName(info.name);
        for (UINT choice : {0u, 1u, 3u})
            dialog.AddChosen(choice);
        dialog.move(560, 40);
        dialog.show();
        // This is the second entry. QListWidget::item gives null for a row that does not exist, so
        // the displayed list needs at least two entries by now.
        dialog.GetDisplayedList()->item(1)->setSelected(true);
    }
    // A --screenshot given as the last argument has no file name after it and is ignored.
    const qsizetype at = args.indexOf(u"--screenshot"_s);
    if (at >= 0 && at + 1 < args.size())
    {
        const QString file = args[at + 1];
        QTimer::singleShot(800,
                           [&]
                           {
                               QGuiApplication::primaryScreen()->grabWindow(0).save(file);
                               QApplication::quit();
                           });
    }
    return app.exec();
}
