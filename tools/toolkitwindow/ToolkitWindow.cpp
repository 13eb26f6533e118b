// The toolkit's test window: a frame with a menu, two toolbars showing the same commands, a document
// with a view, handlers at each level, a big bold title, a path label, an icon window and an icon
// button, and beside it a dialog made from an in-memory template, placed by the positioner and shown
// stretched so that its anchors and grip can be checked. With --screenshot FILE it opens the Edit menu,
// photographs the whole screen and quits, so a person can look at the result.
#include "mfcx/CommandIds.h"
#include "mfcx/widgets/CommandManager.h"
#include "mfcx/widgets/DlgPositioner.h"
#include "mfcx/widgets/Document.h"
#include "mfcx/widgets/DynamicDialog.h"
#include "mfcx/widgets/IconWnd.h"
#include "mfcx/widgets/LogFontWnd.h"
#include "mfcx/widgets/MenuTools.h"
#include "mfcx/widgets/Message.h"
#include "mfcx/widgets/Resources.h"
#include "mfcx/widgets/XButton.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

using namespace mfcx;

namespace
{
// The two unit commands must stay adjacent, as the document handles them as one range from kMetres
// to kFeet. An id placed between them would be taken for a unit as well.
constexpr int kMetres = 40201;
constexpr int kFeet = 40202;
constexpr int kStationIcon = 40301;
// WM_APP starts the range Windows leaves to applications for their own messages, so this number
// cannot collide with a system message.
constexpr UINT kShowStatus = WM_APP + 1;

// Holds the chosen unit as the id of its command. Storing the id itself lets one handler serve the
// whole range and lets the menu mark be found by a plain comparison.
class CStationDoc : public CDocument
{
public:
    CStationDoc()
    {
        OnCommandRange(kMetres, kFeet,
                       [this](int id)
                       {
                           m_units = id;
                           // A null sender names no view to be passed over in the update.
                           UpdateAllViews(nullptr);
                       });
        // Runs for each command of the range: with kFeet stored, Feet gets the radio mark and
        // Metres loses it.
        OnUpdateCommandUIRange(kMetres, kFeet, [this](CCmdUI& ui) { ui.SetRadio(ui.m_nID == m_units); });
    }
    // Metres is the unit marked until the user picks another.
    int m_units = kMetres;
};

// Widget and command target in one: it builds the window's content and handles the edit commands
// that concern its own text field.
class CStationView : public QWidget, public CView
{
public:
    CStationView()
    {
        auto* layout = new QVBoxLayout(this);
        m_title = new CBigBoldFontWnd(this);
        m_title->setText(QStringLiteral("Southampton, Dock Head"));
        m_title->setFixedHeight(28);
        m_path = new CLogFontWnd(CLogFontWnd::fitPath, 0, this);
        m_path->setText(QStringLiteral("/home/pilot/tides/stations/europe/england/Southampton.tcd"));
        m_edit = new QLineEdit(QStringLiteral("High water 05:32, 4.4 m"), this);
        layout->addWidget(m_title);
        layout->addWidget(m_path);
        layout->addWidget(m_edit);
        // An icon window and an icon button that follow the palette.
        auto* icons = new QHBoxLayout;
        // The image is registered under its id before the icon window and the button ask for that
        // id at their two sizes, 32 and 16 pixels.
        CResourceRegistry::Instance().SetImage(kStationIcon, QStringLiteral(ZV_TOOLKIT_ICON_FILE));
        auto* iconWindow = new CIconWnd(this);
        iconWindow->setFixedSize(40, 40);
        iconWindow->SetIconResource(kStationIcon, QSize(32, 32));
        m_button = new CXButton(this);
        m_button->setText(QStringLiteral("Station"));
        m_button->SetIconResource(kStationIcon, QSize(16, 16));
        icons->addWidget(iconWindow);
        icons->addWidget(m_button);
        icons->addStretch();
        layout->addLayout(icons);
        layout->addStretch();
        OnCommand(ID_EDIT_COPY, [this](int) { m_edit->copy(); });
        // Copy is available only while text is selected in the field, so the menu item and the
        // toolbar buttons are grey at other times.
        OnUpdateCommandUI(ID_EDIT_COPY, [this](CCmdUI& ui) { ui.Enable(m_edit->hasSelectedText()); });
        OnCommand(ID_EDIT_SELECT_ALL, [this](int) { m_edit->selectAll(); });
    }
    QWidget* GetViewWidget() override { return this; }

private:
    CBigBoldFontWnd* m_title;
    CLogFontWnd* m_path;
    QLineEdit* m_edit;
    CXButton* m_button;
};

// Ties the parts together: commands enter through OnCmdMsg and go along the chain, while posted
// messages enter through event and go to the message table. The Help command uses both ways,
// because its handler posts a message that then sets the status bar text.
class CFrame : public QMainWindow, public CCmdTarget
{
public:
    CFrame() : m_chain(this), m_commands(this, this)
    {
        m_doc.AddView(&m_view);
        // The view comes before the frame in the chain. The document is not listed; it is
        // connected to the view by AddView above.
        m_chain.SetTargets({&m_view, this});
        // The view is a member, not a heap object. Members are destroyed before the QMainWindow
        // base, and a dying widget leaves its parent, so the window does not delete it a second
        // time.
        setCentralWidget(&m_view);
        OnCommand(ID_HELP, [this](int)
                  { PostMessage(this, kShowStatus, 0, 0, QStringLiteral("Help was asked for")); });
        m_messages.OnMessage(kShowStatus,
                             [this](const CMessageEvent& m)
                             {
                                 // The payload must be a QString, as the Help handler posts it;
                                 // any other type makes any_cast throw std::bad_any_cast.
                                 statusBar()->showMessage(std::any_cast<QString>(m.m_payload));
                                 return LRESULT(1);
                             });

        CResourceRegistry& resources = CResourceRegistry::Instance();
        // Each string has two parts split by a newline, the MFC form: the long prompt first, then
        // the short tip.
        resources.SetString(ID_EDIT_COPY, QStringLiteral("Copy the selection to the clipboard\nCopy"));
        resources.SetString(ID_EDIT_PASTE, QStringLiteral("Insert the clipboard\nPaste"));
        resources.SetString(ID_HELP, QStringLiteral("Show the help\nHelp"));
        // The table is stored under the number 128 and takes effect through SetAcceleratorId
        // below, which must name the same number.
        resources.SetAccelerators(
            128, {{QKeySequence(Qt::CTRL | Qt::Key_C), ID_EDIT_COPY}, {QKeySequence(Qt::Key_F1), ID_HELP}});

        // Fetches a command's action by id and gives it text and icon. The toolbars below fetch
        // theirs by the same ids without setting either, so the menu is built first.
        auto action = [this](int id, const QString& text)
        {
            QAction* a = m_commands.Action(id);
            a->setText(text);
            a->setIcon(CResourceRegistry::Instance().LoadIcon(id));
            return a;
        };
        m_edit = menuBar()->addMenu(QStringLiteral("&Edit"));
        m_edit->addAction(action(ID_EDIT_COPY, QStringLiteral("&Copy")));
        // Paste has a string and a menu entry, but neither the view, the document nor the frame
        // registers a handler for it here.
        m_edit->addAction(action(ID_EDIT_PASTE, QStringLiteral("&Paste")));
        m_edit->addAction(action(ID_EDIT_SELECT_ALL, QStringLiteral("Select &All")));
        QMenu* units = m_edit->addMenu(QStringLiteral("&Units"));
        units->addAction(action(kMetres, QStringLiteral("&Metres")));
        units->addAction(action(kFeet, QStringLiteral("&Feet")));
        menuBar()
            ->addMenu(QStringLiteral("&Help"))
            ->addAction(action(ID_HELP, QStringLiteral("&Help Topics")));
        SetMenuDefaultItem(m_edit, ID_EDIT_SELECT_ALL);
        // Called once the menu and its Units submenu are filled.
        m_commands.WatchMenu(m_edit);
        for (const QString& name : {QStringLiteral("Standard"), QStringLiteral("Edit")})
        {
            QToolBar* bar = addToolBar(name);
            bar->addAction(m_commands.Action(ID_EDIT_COPY));
            bar->addAction(m_commands.Action(ID_EDIT_PASTE));
            bar->addAction(m_commands.Action(ID_HELP));
        }
        SetAcceleratorId(m_commands, 128);
        statusBar()->showMessage(QStringLiteral("Ready"));
        setWindowTitle(QStringLiteral("Toolkit test window"));
    }
    // Replaces the frame's own lookup with the chain, which has the frame as its last target, so
    // the handlers registered on the frame are still reached.
    bool OnCmdMsg(int id, ECmdCode code, CCmdUI* ui) override { return m_chain.Route(id, code, ui); }
    // The message table sees each event first. Only what it does not handle goes on to
    // QMainWindow, which therefore still gets the ordinary paint, resize and close events.
    bool event(QEvent* e) override { return m_messages.Dispatch(e) || QMainWindow::event(e); }

    // Public because main opens this menu for the screenshot.
    QMenu* m_edit;
    CCommandManager& Commands() { return m_commands; }

private:
    // Members are built in this order and destroyed in reverse, so the document and the view
    // outlast the chain and the command manager.
    CStationDoc m_doc;
    CStationView m_view;
    CCommandChain m_chain;
    CCommandManager m_commands;
    CMessageTable m_messages;
};
} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    CFrame frame;
    frame.resize(330, 270);
    frame.move(340, 20); // the dialog beside it, at the screen's left edge
    frame.show();

    // The controls keep a margin of 7 units in the 160 by 90 template: the text ends at 32 + 121 =
    // 153 and the buttons at 69 + 14 = 83.
    CDialogTemplate description(0, 0, 160, 90);
    description.SetCaption(QStringLiteral("Dynamic dialog"));
    description.AddIcon(1001, 7, 7, 21, 20, 0, 0);
    description.AddText(QStringLiteral("Anchored text that stretches with the dialog."), 1002, 32, 7, 121, 20,
                        1, 0);
    description.AddControl(QStringLiteral("Details"), 1003, QStringLiteral("RichEdit20A"), 0, 7, 30, 146, 34,
                           1, 1);
    // The ids 1 and 2 are the standard IDOK and IDCANCEL.
    description.AddDefPushButton(QStringLiteral("OK"), 1, 49, 69, 50, 14, 2, 2);
    description.AddPushButton(QStringLiteral("Cancel"), 2, 103, 69, 50, 14, 2, 2);
    CDynamicDialog dialog(description, &frame);
    dialog.CreateControls();
    // The layout items come from the template but are handed to the dialog separately, after its
    // controls have been created.
    for (const SLayoutItem& item : description.GetLayoutItems())
        dialog.AddLayoutItem(item);
    CDlgPositioner(4).PositionWindow(&dialog, &frame, false);
    // Grown only after it has been placed, by 40 pixels in width and 30 in height, so that the
    // result shows how the controls follow a change of size.
    dialog.resize(dialog.size() + QSize(40, 30));

    const QStringList args = QApplication::arguments();
    const qsizetype at = args.indexOf(QStringLiteral("--screenshot"));
    if (at >= 0 && at + 1 < args.size())
    {
        const QString file = args[at + 1];
        // Help is executed first so that its posted text has reached the status bar by the time of
        // the photograph. popup() returns at once, unlike exec(), so the menu stays open beside
        // the frame without holding up this callback.
        QTimer::singleShot(500,
                           [&frame]
                           {
                               frame.Commands().Execute(ID_HELP);
                               frame.m_edit->popup(frame.mapToGlobal(QPoint(frame.width() + 10, 0)));
                           });
        // Both timers count from here, so the picture is taken one second after the menu opens.
        QTimer::singleShot(1500,
                           [file]
                           {
                               QGuiApplication::primaryScreen()->grabWindow(0).save(file);
                               QApplication::quit();
                           });
    }
    return app.exec();
}
