#include "pmxui/ExceptionDlg.h"

#include "mfcx/CommandIds.h"
#include "mfcx/widgets/CmdTarget.h"
#include "mfcx/widgets/DlgPositioner.h"
#include "mfcx/widgets/IconWnd.h"
#include "mfcx/widgets/Interaction.h"
#include "mfcx/widgets/LogFontWnd.h"
#include "mfcx/widgets/SystemMetrics.h"
#include "mfcx/widgets/WindowFacts.h"
#include "mfcx/widgets/XRichEditCtrl.h"
#include "pmx/NumberText.h"
#include "winx/Ticker.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QTextDocument>
#include <QtMath>
#include <QVariant>

#include <algorithm>
#include <cwctype>
#include <exception>
#include <memory>

using namespace Qt::StringLiterals;

namespace pmxui
{
namespace
{
// A line grows past this many characters before a white space breaks it.
constexpr qsizetype kWrapColumn = 60;
// What a pane shows of a huge text: the report keeps everything, the panes stay quick to lay out.
constexpr qsizetype kMaxPaneLineChars = 2000;
constexpr qsizetype kMaxPaneLines = 2000;
// The icon's side, and the fatal banner's height, in pixels.
constexpr int kIconPixels = 32;
constexpr int kBannerPixels = 18;
// The technical pane ends at this many pixels from the client area's top; the description stops higher.
constexpr int kTechnicalLimit = 400;
constexpr int kDescriptionLimit = 200;
// The help prompt context of a message, as the main window's help keeps it.
constexpr UINT kHelpPromptBase = 0x30000;

QString Text(const char16_t* text, int line)
{
    return QString::fromUtf16(env::TranslateText(text, __FILE__, line));
}

bool IsBlank(const QString& line)
{
    return std::all_of(line.begin(), line.end(),
                       [](QChar c) { return std::iswspace(wint_t(c.unicode())) != 0; });
}

QString LeadingIndent(const QString& line)
{
    qsizetype n = 0;
    while (n < line.size() && (line[n] == u' ' || line[n] == u'\t'))
        ++n;
    return line.left(n);
}

// Appends lines to a pane, each cut to what a pane shows, and no more lines than that.
class CPaneWriter
{
public:
    explicit CPaneWriter(mfcx::CXRichEditCtrl* pane) : m_pane(pane) {}
    void Line(const QString& line)
    {
        if (!m_pane || m_lines > kMaxPaneLines)
            return;
        if (m_lines++ == kMaxPaneLines)
        {
            m_pane->AppendText(u"..."_s);
            return;
        }
        m_pane->AppendText(line.size() > kMaxPaneLineChars ? line.left(kMaxPaneLineChars) + u"..."_s : line);
    }
    void Wrapped(const QString& indent, const QString& text)
    {
        for (const QString& line : WrapText(text))
            Line(indent + line);
    }

private:
    mfcx::CXRichEditCtrl* m_pane;
    qsizetype m_lines = 0;
};

// A multi-line button's label broken at spaces so that each line fits the button.
QString BreakButtonLabel(const QString& label, const QFontMetrics& metrics, int width)
{
    QStringList lines;
    for (const QString& word : label.split(u' ', Qt::SkipEmptyParts))
    {
        if (!lines.isEmpty() && metrics.horizontalAdvance(lines.last() + u' ' + word) <= width)
            lines.last() += u' ' + word;
        else
            lines.append(word);
    }
    return lines.join(u'\n');
}

QSize Requested(const mfcx::CXRichEditCtrl* pane)
{
    if (!pane)
        return {};
    // Measured on a copy laid out whole and unwrapped: the pane lays a long text out in steps, and its
    // own size request may not have reached the last lines yet.
    const std::unique_ptr<QTextDocument> laidOut(pane->document()->clone());
    laidOut->setTextWidth(-1);
    const QSizeF size = laidOut->size();
    // The content and the pane's frame, so that the text fits without scroll bars; the pane scrolls
    // sideways by the caret's width beyond the text's.
    const int frame = 2 * pane->frameWidth();
    return {qCeil(size.width()) + frame + pane->cursorWidth(), qCeil(size.height()) + frame};
}
} // namespace

QStringList WrapText(const QString& text)
{
    QStringList lines{QString()};
    QString indent;
    bool indentTaken = false;
    bool firstParagraph = true;
    for (const QChar c : text)
    {
        if (c == u'\n')
        {
            lines.append(QString());
            indentTaken = false;
            firstParagraph = false;
            continue;
        }
        if (c == u'\r')
            continue;
        QString& last = lines.last();
        if (last.size() > kWrapColumn && std::iswspace(wint_t(c.unicode())))
        {
            if (IsBlank(last))
                continue;
            if (!indentTaken)
            {
                // The paragraph's first break happens on its first line.
                indent = firstParagraph ? QString() : LeadingIndent(last);
                indentTaken = true;
            }
            lines.append(indent);
            continue;
        }
        last.append(c);
    }
    if (lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

CExceptionDlg::CExceptionDlg(bool ask, const QString& description, const QString& problem,
                             const QString& report, const env::CContextList& contexts, UINT iconId,
                             CSupportAction* action, UINT helpId, QWidget* parent, bool fatal,
                             Callback callback)
    : CDynamicDialog(BuildTemplate(), parent), m_ask(ask), m_fatal(fatal), m_iconId(iconId), m_helpId(helpId),
      m_action(action)
{
    m_texts.description = description;
    m_texts.problem = problem;
    m_texts.report = report;
    AddContexts(contexts);
    if (callback)
        callback(m_texts);
    BindControls();
}

CExceptionDlg::CExceptionDlg(const env::CInformationAboutException& failure, UINT iconId,
                             CSupportAction* action, UINT helpId, QWidget* parent, Callback callback)
    : CDynamicDialog(BuildTemplate(), parent), m_iconId(iconId), m_helpId(helpId), m_action(action)
{
    m_texts.description = failure.GetDescription();
    m_texts.problem = failure.GetDescription();
    if (!failure.GetDetails().isEmpty())
        m_texts.problem += u" - "_s + failure.GetDetails();
    const env::SContext own{failure.GetDescription(), failure.GetDetails(), failure.GetSourceFile(),
                            failure.GetSourceLine()};
    m_texts.report = u"Problem: "_s + env::FormatContextLine(own);
    AddContexts(failure.GetContexts());
    if (callback)
        callback(m_texts);
    BindControls();
}

CExceptionDlg::~CExceptionDlg()
{
    winx::CTicker_Base::SuspendTicks(false);
}

void CExceptionDlg::AddContexts(const env::CContextList& contexts)
{
    m_texts.report += u"\n"_s + Text(u"Context:", __LINE__);
    if (contexts.empty())
        m_texts.report += u"\n    "_s + Text(kNoContext, __LINE__);
    for (const env::SContext& context : contexts)
    {
        m_texts.contextWhats.push_back(context.what);
        m_texts.contextLines.push_back(u"  "_s + context.sourceFile + u':' +
                                       pmx::FormatNumberWhole(context.line, LOCALE_USER_DEFAULT));
        QString whatLine = u"    "_s + context.what;
        if (!context.detail.isEmpty())
            whatLine += u" - "_s + context.detail;
        m_texts.contextLines.push_back(whatLine);
        m_texts.report += u"\n    "_s + env::FormatContextLine(context);
    }
    m_texts.report += u"\n\n"_s;
    // From here to the destructor: the destructor gives it back, whatever happens in between.
    winx::CTicker_Base::SuspendTicks(true);
}

mfcx::CDialogTemplate CExceptionDlg::BuildTemplate()
{
    using namespace mfcx;
    CDialogTemplate t(0, 0, 319, 186);
    constexpr DWORD ES_MULTILINE = 0x4, ES_AUTOVSCROLL = 0x40, ES_AUTOHSCROLL = 0x80, ES_READONLY = 0x800;
    constexpr DWORD WS_VSCROLL = 0x00200000, WS_HSCROLL = 0x00100000;
    constexpr DWORD kPane = WS_CHILD | WS_VISIBLE | ES_MULTILINE | ES_AUTOHSCROLL | ES_READONLY | WS_TABSTOP;
    const QString richEdit = u"RichEdit20A"_s;
    t.AddPushButton(Text(u"Yes", __LINE__), IDC_EXCEPTION_YES, 109, 165, 50, 14, 0, 0);
    t.AddPushButton(Text(u"Close", __LINE__), IDCANCEL, 173, 165, 50, 14, 0, 0);
    t.AddPushButton(Text(u"Help", __LINE__), IDC_EXCEPTION_HELP, 262, 92, 50, 14, 0, 0);
    t.AddControl(QString(), IDC_EXCEPTION_DESCRIPTION, richEdit, kPane | WS_HSCROLL, 39, 7, 181, 65, 0, 0);
    t.AddPushButton(Text(u"More >>", __LINE__), IDC_EXCEPTION_MORE, 262, 7, 50, 14, 0, 0);
    t.AddPushButton(Text(u"Copy / Send to Support", __LINE__), IDC_EXCEPTION_SUPPORT, 262, 28, 50, 24, 0, 0,
                    false, true);
    t.AddControl(QString(), IDC_EXCEPTION_TECHNICAL, richEdit,
                 kPane | ES_AUTOVSCROLL | WS_HSCROLL | WS_VSCROLL, 7, 81, 213, 14, 0, 0);
    t.AddControl(QString(), IDC_EXCEPTION_QUESTION, richEdit, kPane, 7, 114, 213, 14, 0, 0);
    t.AddIcon(IDC_EXCEPTION_ICON, 7, 7, 20, 20, 0, 0);
    t.AddStatic(QString(), IDC_EXCEPTION_BANNER, 39, 7, 181, 9, SS_LEFT, 0x800, 0, 0);
    return t;
}

void CExceptionDlg::BindControls()
{
    SetControlMaker(
        [](int id, const QString&, QWidget* dialog) -> QWidget*
        {
            switch (id)
            {
            case IDC_EXCEPTION_DESCRIPTION:
            case IDC_EXCEPTION_TECHNICAL:
            case IDC_EXCEPTION_QUESTION:
            {
                auto* pane = new mfcx::CXRichEditCtrl({}, dialog);
                pane->setReadOnly(true);
                pane->setUndoRedoEnabled(false);
                // The technical pane scrolls sideways: a line is as long as its text, and the pane asks
                // for that width. The description is the message itself: what does not fit the widest
                // dialog wraps at the pane's width (long names anywhere), so all of it shows.
                const bool description = id == IDC_EXCEPTION_DESCRIPTION;
                pane->setLineWrapMode(description ? QTextEdit::WidgetWidth : QTextEdit::NoWrap);
                pane->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
                pane->setVerticalScrollBarPolicy(id == IDC_EXCEPTION_QUESTION ? Qt::ScrollBarAlwaysOff
                                                                              : Qt::ScrollBarAsNeeded);
                pane->setHorizontalScrollBarPolicy(id == IDC_EXCEPTION_TECHNICAL ? Qt::ScrollBarAsNeeded
                                                                                 : Qt::ScrollBarAlwaysOff);
                return pane;
            }
            case IDC_EXCEPTION_ICON:
                return new mfcx::CIconWnd(dialog);
            case IDC_EXCEPTION_BANNER:
                return new mfcx::CBigBoldFontWnd(dialog);
            default:
                return nullptr;
            }
        });
    CreateControls();
    m_description = dynamic_cast<mfcx::CXRichEditCtrl*>(mfcx::GetDlgItem(this, IDC_EXCEPTION_DESCRIPTION));
    m_technical = dynamic_cast<mfcx::CXRichEditCtrl*>(mfcx::GetDlgItem(this, IDC_EXCEPTION_TECHNICAL));
    m_question = dynamic_cast<mfcx::CXRichEditCtrl*>(mfcx::GetDlgItem(this, IDC_EXCEPTION_QUESTION));
    m_icon = dynamic_cast<mfcx::CIconWnd*>(mfcx::GetDlgItem(this, IDC_EXCEPTION_ICON));
    m_banner = dynamic_cast<mfcx::CBigBoldFontWnd*>(mfcx::GetDlgItem(this, IDC_EXCEPTION_BANNER));
    m_yes = qobject_cast<QPushButton*>(mfcx::GetDlgItem(this, IDC_EXCEPTION_YES));
    m_close = qobject_cast<QPushButton*>(mfcx::GetDlgItem(this, mfcx::IDCANCEL));
    m_help = qobject_cast<QPushButton*>(mfcx::GetDlgItem(this, IDC_EXCEPTION_HELP));
    m_moreLess = qobject_cast<QPushButton*>(mfcx::GetDlgItem(this, IDC_EXCEPTION_MORE));
    m_support = qobject_cast<QPushButton*>(mfcx::GetDlgItem(this, IDC_EXCEPTION_SUPPORT));
    // No default button: Enter presses the button with the focus.
    for (QPushButton* button : findChildren<QPushButton*>())
    {
        button->setDefault(false);
        button->setAutoDefault(true);
    }
    if (m_yes)
        connect(m_yes, &QPushButton::clicked, this, [this] { OnYes(); });
    if (m_help)
        connect(m_help, &QPushButton::clicked, this, [this] { OnHelp(); });
    if (m_moreLess)
        connect(m_moreLess, &QPushButton::clicked, this, [this] { OnMoreLess(); });
    if (m_support)
    {
        const int room = m_support->width() - 2 * m_support->style()->pixelMetric(QStyle::PM_ButtonMargin);
        m_support->setText(BreakButtonLabel(m_support->text(), m_support->fontMetrics(), room));
        connect(m_support, &QPushButton::clicked, this, [this] { OnSupport(); });
    }
}

int CExceptionDlg::DoModal()
{
    QWidget* mainWindow = mfcx::CDlgMonitor::GetMainWindow();
    if (!m_helpId || !mainWindow)
        return RunModal();
    const QVariant previous = mainWindow->property(kHelpPromptProperty);
    mainWindow->setProperty(kHelpPromptProperty, QVariant::fromValue<uint>(m_helpId + kHelpPromptBase));
    struct SRestore
    {
        QPointer<QWidget> window;
        QVariant value;
        ~SRestore()
        {
            if (window)
                window->setProperty(kHelpPromptProperty, value);
        }
    } restore{mainWindow, previous};
    return RunModal();
}

void CExceptionDlg::OnYes()
{
    EndDialog(mfcx::IDYES);
}

void CExceptionDlg::OnCancel()
{
    EndDialog(mfcx::IDNO);
}

void CExceptionDlg::done(int result)
{
    // Close, No, Escape and the close box all come here as IDCANCEL.
    CDynamicDialog::done(result == mfcx::IDCANCEL ? mfcx::IDNO : result);
}

void CExceptionDlg::OnHelp()
{
    QWidget* mainWindow = mfcx::CDlgMonitor::GetMainWindow();
    auto* target = dynamic_cast<mfcx::CCmdTarget*>(mainWindow);
    if (!target)
        return;
    QPointer<QWidget> guard(mainWindow);
    QMetaObject::invokeMethod(
        mainWindow,
        [guard, target]
        {
            if (guard)
                target->OnCmdMsg(mfcx::ID_HELP, mfcx::ECmdCode::command, nullptr);
        },
        Qt::QueuedConnection);
}

void CExceptionDlg::OnSupport()
{
    if (!m_action)
        return;
    // The action runs inside a button's event handler, which no exception may leave.
    QString failure;
    try
    {
        m_action->Run(m_texts.report);
        return;
    }
    catch (const env::CExceptionBase& e)
    {
        failure = e.GetDescription();
        if (!e.GetDetails().isEmpty())
            failure += u"\n"_s + e.GetDetails();
    }
    catch (const std::exception& e)
    {
        failure = QString::fromLocal8Bit(e.what());
    }
    catch (...)
    {
        failure = Text(u"An unknown problem occurred", __LINE__);
    }
    mfcx::GetInteraction().MessageBox(this, failure, QApplication::applicationDisplayName(),
                                      mfcx::MB_OK | mfcx::MB_ICONERROR);
}

void CExceptionDlg::OnMoreLess()
{
    m_more = !m_more;
    Layout();
}

void CExceptionDlg::keyPressEvent(QKeyEvent* event)
{
    // Enter with no push button focused is the dialog's own OK.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        !qobject_cast<QPushButton*>(focusWidget()))
    {
        EndDialog(mfcx::IDOK);
        return;
    }
    CDynamicDialog::keyPressEvent(event);
}

bool CExceptionDlg::OnInitDialog()
{
    CDynamicDialog::OnInitDialog();
    if (QCoreApplication::instance())
        setWindowTitle(QApplication::applicationDisplayName());
    for (mfcx::CXRichEditCtrl* pane : {m_description.data(), m_technical.data(), m_question.data()})
        if (pane)
            pane->SetBackgroundSysColor(mfcx::COLOR_BTNFACE);

    const QString indent = u"    "_s;
    CPaneWriter description(m_description);
    description.Line(Text(u"There was a problem:", __LINE__));
    description.Wrapped(indent, m_texts.description);
    description.Line(QString());
    description.Line(Text(u"Context:", __LINE__));
    if (m_texts.contextWhats.empty())
        description.Line(indent + Text(kNoContext, __LINE__));
    for (std::size_t k = 0; k < m_texts.contextWhats.size(); ++k)
        description.Wrapped(QString(qsizetype(4 * (k + 1)), u' '), m_texts.contextWhats[k]);

    CPaneWriter technical(m_technical);
    technical.Line(Text(u"Problem:", __LINE__));
    technical.Wrapped(indent, m_texts.problem);
    technical.Line(QString());
    technical.Line(Text(u"Context:", __LINE__));
    for (const QString& line : m_texts.contextLines)
        technical.Wrapped(QString(), line);

    if (m_ask)
    {
        if (m_question)
            m_question->SetText(Text(u"Do you want to attempt the remaining operations?", __LINE__));
        if (m_close)
            m_close->setText(Text(u"No", __LINE__));
    }
    Layout();
    if (QPushButton* first = m_ask ? m_yes.data() : m_close.data())
        first->setFocus(Qt::OtherFocusReason);
    return true;
}

void CExceptionDlg::Layout()
{
    const QPoint margin = mfcx::DialogUnitsToPixels(font(), QPoint(7, 7));
    const int mx = margin.x(), my = margin.y();
    const QSize button = m_close ? m_close->size() : QSize();
    const int bw = button.width(), bh = button.height();
    const int column = bw + 2 * mx;
    QSize d = Requested(m_description);
    // Each context record is a line of the description: a long list would push the technical pane past
    // its limit and the dialog off the screen, so the description scrolls beyond this height.
    d.setHeight(std::min(d.height(), kDescriptionLimit));
    const QSize e = Requested(m_technical), q = Requested(m_question);
    const bool icon = m_iconId != 0;
    const int hscroll = mfcx::GetSystemMetrics(mfcx::SM_CYHSCROLL);
    const int vscroll = mfcx::GetSystemMetrics(mfcx::SM_CYVSCROLL);

    // 1, 2: the width.
    const int minimum = mfcx::DialogUnitsToPixels(font(), QPoint(205, 0)).x();
    int w1 = std::max({d.width(), e.width(), minimum}) + column + mx;
    if (icon)
        w1 = std::max(w1, d.width() + kIconPixels + 2 * mx + column);
    if (m_ask)
        w1 = std::max({w1, q.width() + 2 * mx, 3 * mx + 2 * bw});
    const int w = std::min(w1, mfcx::DialogUnitsToPixels(font(), QPoint(400, 0)).x());
    const int paneEdge = w - column;

    // 3, 4: the description.
    QRect r(QPoint(mx, my), QPoint(mx + d.width(), my + d.height()));
    if (m_fatal)
        r.translate(0, kIconPixels);
    if (icon)
        r.translate(mx + kIconPixels, 0);
    // Rectangles here run to just outside their right and bottom edges, as window rectangles do.
    int left = r.left(), top = r.top(), right = r.left() + d.width(), bottom = r.top() + d.height();
    if (m_description && right > paneEdge)
    {
        // Wider than the widest dialog: the description wraps at the pane's width, as tall as that makes it.
        const int frame = 2 * m_description->frameWidth();
        const std::unique_ptr<QTextDocument> laidOut(m_description->document()->clone());
        laidOut->setTextWidth(std::max(paneEdge - left - frame, 1));
        d.setHeight(std::min(qCeil(laidOut->size().height()) + frame, kDescriptionLimit));
        bottom = top + d.height();
    }
    right = paneEdge;
    const QRect descriptionRect(left, top, right - left, bottom - top);
    int y1 = bottom + my;
    if (icon)
        y1 = std::max(y1, 2 * my + kIconPixels);

    // 5, 6: the button column.
    const int x = w - mx - bw;
    QRect moreRect(x, my, bw, bh);
    int columnBottom = moreRect.bottom() + 1;
    QRect supportRect, helpRect;
    if (m_action && m_support)
    {
        supportRect = QRect(x, columnBottom + my, bw, m_support->height());
        columnBottom = supportRect.bottom() + 1;
    }
    if (m_helpId && m_help)
    {
        helpRect = QRect(x, columnBottom + my, bw, m_help->height());
        columnBottom = helpRect.bottom() + 1;
    }
    const int y2 = std::max(y1, columnBottom + my);

    // 7: the technical pane.
    QRect technicalRect;
    int y3 = y2;
    if (m_more && m_technical)
    {
        const int paneRight = w - mx - vscroll;
        int techRight = paneRight;
        int techBottom = y2 + e.height();
        if (e.width() + mx > paneRight)
            techBottom += hscroll;
        if (techBottom > kTechnicalLimit)
        {
            techBottom = kTechnicalLimit;
            techRight = w - mx;
        }
        technicalRect = QRect(mx, y2, techRight - mx, techBottom - y2);
        y3 = techBottom + my;
    }

    // 8: the question.
    QRect questionRect;
    int y4 = y3;
    if (m_ask)
    {
        questionRect = QRect((w - q.width()) / 2, y3, q.width(), q.height());
        y4 = questionRect.top() + q.height() + my;
    }

    // 9: Yes and No, or Close.
    QRect yesRect, closeRect;
    if (m_ask)
    {
        yesRect = QRect(w / 2 - mx / 2 - bw, y4, bw, bh);
        closeRect = QRect(yesRect.left() + bw + mx, y4, bw, bh);
    }
    else
        closeRect = QRect(w - mx - bw, y4, bw, bh);

    // 10: the dialog's client area.
    const int height = y4 + bh + my;
    setFixedSize(w, height);

    // 11: every control to its rectangle, hidden without one.
    const auto place = [](QWidget* control, const QRect& rect)
    {
        if (!control)
            return;
        if (rect.width() > 0 && rect.height() > 0)
        {
            control->setGeometry(rect);
            control->show();
        }
        else
            control->hide();
    };
    place(m_description, descriptionRect);
    place(m_technical, technicalRect);
    place(m_question, questionRect);
    place(m_yes, yesRect);
    place(m_close, closeRect);
    place(m_moreLess, moreRect);
    place(m_support, supportRect);
    place(m_help, helpRect);

    // 12: back to the first lines; the toggle's label.
    for (mfcx::CXRichEditCtrl* pane : {m_description.data(), m_technical.data()})
        if (pane)
        {
            pane->verticalScrollBar()->setValue(0);
            pane->horizontalScrollBar()->setValue(0);
        }
    if (m_moreLess)
        m_moreLess->setText(m_more ? Text(u"Less <<", __LINE__) : Text(u"More >>", __LINE__));

    // 13: the icon.
    if (m_icon)
    {
        if (icon)
        {
            m_icon->setGeometry(mx, my, kIconPixels, kIconPixels);
            m_icon->show();
            m_icon->SetIconResource(int(m_iconId), QSize(kIconPixels, kIconPixels));
        }
        else
            m_icon->hide();
    }

    // 14: the fatal banner.
    if (m_banner)
    {
        if (m_fatal)
        {
            m_banner->setGeometry(descriptionRect.left(), icon ? my + 7 : my, descriptionRect.width(),
                                  kBannerPixels);
            m_banner->show();
            m_banner->PreSubclassWindow();
            m_banner->SetWindowText(Text(u"The application must close due to an error", __LINE__));
        }
        else
            m_banner->hide();
    }

    // 15: centred on the parent; without one on the screen, as a message box without an owner opens,
    // not at the work area's corner.
    mfcx::CDlgPositioner(parentWidget() ? 6 : 1).PositionWindow(this, parentWidget(), false);
}

int RunExceptionDlg(const env::CInformationAboutException& failure, UINT iconId,
                    CExceptionDlg::CSupportAction* action, UINT helpId, QWidget* parent)
{
    CExceptionDlg dialog(failure, iconId, action, helpId, parent);
    return dialog.DoModal();
}
} // namespace pmxui
