// A main window with the frame's furniture, for looking at: `--classic` draws menus the classic way,
// `--screenshot FILE` opens the File menu, runs a progress, shows a splash and saves the screen.

#include "dockbase/MenuBar.h"
#include "mfcx/widgets/Resources.h"
#include "mfcx/widgets/Splash.h"
#include "mfcx/widgets/SplitterBar.h"
#include "mfcx/widgets/WindowFacts.h"
#include "mfcx/widgets/XStatusBar.h"
#include "otx/CustomizeDialog.h"
#include "otx/ToolBarState.h"
#include "otx/WndBtnBase.h"

#include <QActionGroup>
#include <QApplication>
#include <QLineEdit>
#include <QMainWindow>
#include <QToolBar>
#include <QMenu>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScreen>
#include <QStyleFactory>
#include <QTimer>

namespace
{
// A toolbar button hosting a search field.
class CSearchButton : public otx::CWndBtnBase
{
public:
    // The edit field is a child of the button, which places and deletes it; its rectangle and font
    // come from the base class, so it follows the button's own measures.
    bool CreateControls() override
    {
        auto* edit = new QLineEdit(this);
        edit->setGeometry(GetControlRect());
        edit->setFont(GetControlFont());
        edit->setPlaceholderText(QStringLiteral("Station"));
        return true;
    }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        // The base class paints first, as it would otherwise draw over the border added below.
        otx::CWndBtnBase::paintEvent(event);
        if (!GetLastPaintFlag())
        {
            QPainter painter(this);
            // The border goes just outside the edit field, which as a child widget would cover
            // anything painted beneath it. A field spanning x 10 to 109 gets a border rectangle
            // from 8 to 110.
            DrawBorder(painter, GetControlRect().adjusted(-2, -2, 1, 1));
        }
    }
};
} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    // The style is chosen before the first widget exists, so everything below is built with it.
    if (QApplication::arguments().contains(QStringLiteral("--classic")))
        QApplication::setStyle(QStyleFactory::create(QStringLiteral("windows")));
    // Registers the picture under 234, the number that the status bar's count pane asks for
    // further down.
    mfcx::CResourceRegistry::Instance().SetImage(234, QStringLiteral(ZV_FRAME_ICON_FILE));

    QMainWindow frame;
    auto* feature = new dockbase::CXMenuBarFeature(&frame, 0, 0);
    (void)feature;
    QMenu* file = frame.menuBar()->addMenu(QStringLiteral("&File"));
    // The text after the tab is shown in the menu's shortcut column but sets no working shortcut.
    // As the default action this item is drawn with emphasis.
    file->setDefaultAction(file->addAction(QStringLiteral("&Open...\tCtrl+O")));
    // Disabled so that the menu has a greyed item to look at.
    file->addAction(QStringLiteral("&Save\tCtrl+S"))->setEnabled(false);
    file->addSeparator();
    QAction* grid = file->addAction(QStringLiteral("Show &grid"));
    grid->setCheckable(true);
    grid->setChecked(true);
    // An action group is exclusive unless told otherwise, so Metres and Feet behave as radio
    // items: checking one clears the other.
    auto* units = new QActionGroup(file);
    for (const char* name : {"&Metres", "&Feet"})
    {
        QAction* unit = file->addAction(QString::fromLatin1(name));
        unit->setCheckable(true);
        units->addAction(unit);
    }
    units->actions().at(0)->setChecked(true);
    file->addMenu(QStringLiteral("&Recent"))->addAction(QStringLiteral("tides.tcd"));
    file->addAction(QStringLiteral("E&xit"));
    frame.menuBar()->addMenu(QStringLiteral("&View"));
    QToolBar* standard = frame.addToolBar(QStringLiteral("Standard"));
    mfcx::SetDlgCtrlID(standard, otx::AFX_IDW_TOOLBAR);
    standard->addAction(QStringLiteral("Open"));
    QAction* gridButton = standard->addAction(QStringLiteral("Grid"));
    gridButton->setCheckable(true);
    gridButton->setChecked(true);
    // Created without a parent; the toolbar takes ownership when the widget is added.
    auto* search = new CSearchButton;
    search->setFixedSize(130, 24);
    standard->addWidget(search);
    frame.addToolBar(QStringLiteral("Chart"))->addAction(QStringLiteral("Zoom"));

    auto* central = new QWidget(&frame);
    auto* find = new mfcx::CComboBoxHistory(central, 1300, true);
    find->setGeometry(8, 8, 200, 24);
    for (const char* text : {"Dover", "Calais", "Brest"})
        find->AddToHistory(QString::fromLatin1(text));
    auto* top = new QPlainTextEdit(QStringLiteral("Notices above the bar"), central);
    top->setGeometry(8, 40, 300, 90);
    // The splitter bar is given its neighbours by these numbers, so 1265 and 1266 must match the
    // lists passed to it below.
    mfcx::SetDlgCtrlID(top, 1265);
    auto* bottom = new QPlainTextEdit(QStringLiteral("Details below the bar"), central);
    bottom->setGeometry(8, 136, 300, 60);
    mfcx::SetDlgCtrlID(bottom, 1266);
    auto* splitter = new mfcx::CSplitterBar(nullptr, 0, {1265}, {1266}, central);
    // Fills the gap between the two texts exactly: the upper one ends at 40 + 90 = 130, the bar is
    // 6 high, and the lower one begins at 136. Moving one of them means moving the others.
    splitter->setGeometry(8, 130, 300, 6);
    frame.setCentralWidget(central);

    auto* bar = new mfcx::CXStatusBar(&frame);
    frame.setStatusBar(bar);
    // Some calls below address a pane by its position and others by its number from this list.
    // Position 2 and 32793 are the same pane, so reordering the list would separate the "Offline"
    // text from its fitted width.
    bar->SetIndicators({0xE700, 32774, 32793});
    bar->SetPaneText(0, QStringLiteral("Ready"));
    bar->SetCountPane(32774, 234);
    bar->SetFoundCount(3, 12);
    bar->SetPaneText(2, QStringLiteral("Offline"));
    bar->FitPaneToText(32793, QStringLiteral("Offline"));
    bar->SetPaneOwnerDrawn(32793, true);

    frame.resize(460, 300);
    frame.move(10, 10);
    frame.show();

    const QStringList args = QApplication::arguments();
    const qsizetype at = args.indexOf(QStringLiteral("--screenshot"));
    std::unique_ptr<mfcx::CSplashWindows> splash;
    // The switch counts only with a file name after it; otherwise the window simply stays open.
    if (at >= 0 && at + 1 < args.size())
    {
        const QString out = args[at + 1];
        // Waits until the event loop is running and the frame is on the screen, so the menu
        // position below is a real one. Capturing by reference works because the lambda uses
        // variables of main itself, which live until the event loop ends.
        QTimer::singleShot(
            300,
            [&]
            {
                bar->BeginProgress(QStringLiteral("Loading\tstations"), 0, 100, 10);
                // 60 on a range from 0 to 100, so the photograph shows a progress bar a little
                // over half full.
                bar->SetProgressPos(60);
                // A splash picture of our own drawing, bottom right of the screen.
                QImage picture(260, 90, QImage::Format_RGB32);
                picture.fill(QColor(0x9f, 0xc8, 0xe8));
                // Darkens the upper 45 of the 90 rows. The temporary painter ends with this
                // statement, before the picture is copied for the splash.
                QPainter(&picture).fillRect(0, 0, 260, 45, QColor(0x2a, 0x5d, 0x8a));
                // The splash gets a shared copy of the picture, as the local one is gone when this
                // lambda returns.
                auto* shown = mfcx::CSplash::Create(std::make_shared<const QImage>(picture), 0, 60.0 / 86400,
                                                    QStringLiteral("Zelvane 6.10.0.2"), -1, -1, 2, 0);
                // The frame was sized to end near x = 470 and y = 310, so this place is clear of
                // it, as is the dialog at x = 480.
                shown->move(560, 380);
                QToolBar* mine = otx::AddNewToolBar(frame, QStringLiteral("Mine"));
                mine->addAction(QStringLiteral("Tides"));
                mine->addAction(QStringLiteral("Currents"));
                otx::FloatToolBar(frame, *mine, QPoint(200, 350)); // clear of the open menu and the frame
                auto* customise = new otx::CCustomizeDialog(&frame);
                customise->move(480, 10);
                customise->show();
                // popup returns at once, whereas exec would wait for the menu to close and hold up
                // the line after it. The point is the lower left corner of the menu bar in screen
                // coordinates.
                file->popup(frame.mapToGlobal(QPoint(0, frame.menuBar()->height())));
                // Highlights the first item, Open, as if the pointer were on it.
                file->setActiveAction(file->actions().at(0));
            });
        // Fires about 1200 ms after the other timer, when the menu, splash and dialog have had
        // time to paint. It takes the file name by value, since that variable belongs to the
        // block.
        QTimer::singleShot(1500,
                           [out]
                           {
                               QGuiApplication::primaryScreen()->grabWindow(0).save(out);
                               QApplication::quit();
                           });
    }
    return app.exec();
}
