// The library's three progress dialog templates, built in code (dialog units of the template font).

#include "pmxui/ProgressMonitorDlg.h"

#include "env/ContextScope.h"
#include "mfcx/CommandIds.h"
#include "mfcx/widgets/Resources.h"

namespace pmxui
{
namespace
{
// The same bit values as the Win32 styles of these names, defined here so that the templates can
// be written without the Windows headers.
constexpr DWORD WS_VSCROLL = 0x00200000;
constexpr DWORD WS_BORDER = 0x00800000;
constexpr DWORD ES_MULTILINE = 0x0004;
constexpr DWORD ES_AUTOVSCROLL = 0x0040;
constexpr DWORD ES_READONLY = 0x0800;
constexpr DWORD SS_RIGHT = 0x0002;
constexpr DWORD PBS_SMOOTH = 0x0001;

// Anchor codes of the layout.
constexpr int kFixed = 0;
// Each control takes two of these codes, the horizontal one first and then the vertical one.
constexpr int kStretch = 1;
constexpr int kMove = 2;
constexpr int kMoveHalf = 3;

// The caller passes its own __LINE__, because the macro used in here would give the same line for
// every text.
QString TemplateText(const char16_t* text, int line)
{
    return QString::fromUtf16(env::TranslateText(text, __FILE__, line));
}

const QString kRichEditClass = QStringLiteral("RichEdit20W");
const QString kProgressClass = QStringLiteral("msctls_progress32");

mfcx::CDialogTemplate MakeTemplate(int width, int height)
{
    mfcx::CDialogTemplate t(0, 0, width, height);
    t.SetCaption(TemplateText(u"Progress", __LINE__));
    return t;
}

// Caption, then the task and overall bars with their percentages to the right; y below the caption.
void AddBarsWithPercentages(mfcx::CDialogTemplate& t, int width)
{
    // Takes off 7 units of margin on each side and 30 for the percentage. At width 300 the bar is
    // 256 wide and ends at 263, and the percentage runs from 267 to 293.
    const int barWidth = width - 14 - 30;
    t.AddText(QString(), IDC_PROGRESS_CAPTION, 7, 7, width - 14, 8, kStretch, kFixed);
    t.AddControl(QString(), IDC_PROGRESS_TASK_BAR, kProgressClass, PBS_SMOOTH, 7, 19, barWidth, 10, kStretch,
                 kFixed);
    t.AddStatic(TemplateText(u"00%", __LINE__), IDC_PROGRESS_TASK_PERCENT, width - 33, 20, 26, 8, SS_RIGHT, 0, kMove,
                kFixed);
    t.AddControl(QString(), IDC_PROGRESS_OVERALL_BAR, kProgressClass, PBS_SMOOTH, 7, 33, barWidth, 10,
                 kStretch, kFixed);
    t.AddStatic(TemplateText(u"00%", __LINE__), IDC_PROGRESS_OVERALL_PERCENT, width - 33, 34, 26, 8, SS_RIGHT, 0,
                kMove, kFixed);
}

// The pane starts at 49, below the second bar, which ends at 43. The caller picks the height: 114
// ends at 163, 7 above the bottom of the 170 high template.
void AddLogPane(mfcx::CDialogTemplate& t, int width, int height)
{
    t.AddControl(QString(), IDC_PROGRESS_LOG, kRichEditClass,
                 WS_BORDER | WS_VSCROLL | ES_MULTILINE | ES_AUTOVSCROLL | ES_READONLY, 7, 49, width - 14,
                 height, kStretch, kStretch);
}

mfcx::CDialogTemplate LogTemplate()
{
    mfcx::CDialogTemplate t = MakeTemplate(300, 170);
    AddBarsWithPercentages(t, 300);
    AddLogPane(t, 300, 114);
    return t;
}

// The button is centred: (240 - 50) / 2 = 95.
mfcx::CDialogTemplate SimpleTemplate()
{
    mfcx::CDialogTemplate t = MakeTemplate(240, 56);
    t.AddText(QString(), IDC_PROGRESS_CAPTION, 7, 7, 226, 8, kFixed, kFixed);
    t.AddControl(QString(), IDC_PROGRESS_TASK_BAR, kProgressClass, PBS_SMOOTH, 7, 19, 226, 10, kFixed,
                 kFixed);
    t.AddPushButton(TemplateText(u"Cancel", __LINE__), mfcx::IDCANCEL, 95, 35, 50, 14, kMoveHalf, kFixed);
    return t;
}

mfcx::CDialogTemplate FullTemplate()
{
    mfcx::CDialogTemplate t = MakeTemplate(300, 188);
    AddBarsWithPercentages(t, 300);
    // Three units lower than in the log template's pane would not fit: 111 ends at 160, which
    // leaves 7 units above the button at 167.
    AddLogPane(t, 300, 111);
    t.AddPushButton(TemplateText(u"Cancel", __LINE__), mfcx::IDCANCEL, 243, 167, 50, 14, kMove, kMove);
    return t;
}
} // namespace

// An id that already has a template is skipped, so one set earlier by the application stays, and
// calling this again changes nothing.
void RegisterProgressMonitorTemplates()
{
    mfcx::CResourceRegistry& registry = mfcx::CResourceRegistry::Instance();
    // Holds functions rather than finished templates, so a template is built, and its texts
    // translated, only when it is about to be registered.
    const std::pair<int, mfcx::CDialogTemplate (*)()> templates[] = {{IDD_PROGRESS_LOG, LogTemplate},
                                                                     {IDD_PROGRESS_SIMPLE, SimpleTemplate},
                                                                     {IDD_PROGRESS_FULL, FullTemplate}};
    for (const auto& [id, make] : templates)
        if (!registry.FindDialog(id))
            registry.SetDialog(id, make());
}
} // namespace pmxui
