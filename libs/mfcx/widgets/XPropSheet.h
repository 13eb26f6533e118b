#pragma once
// The base of every property sheet and wizard: it owns its pages, keeps OK, Cancel and Apply in step
// with the pages' modified flags, applies and discards their changes, switches them to read-only,
// refreshes them from the model, shows tab icons and optional header and footer windows, and keeps
// OK the default button. Qt's layouts place the tabs, page, header, footer and buttons.

#include "mfcx/widgets/CmdTarget.h"
#include "mfcx/widgets/SizedIcon.h"
#include "mfcx/widgets/XPropPage.h"
#include "pmx/DisplayPalette.h"

#include <QDialog>

#include <QPointer>

#include <memory>
#include <vector>

class QFrame;
class QPushButton;
class QStackedWidget;
class QTabWidget;
class QVBoxLayout;

namespace mfcx
{
class CCommandManager;

inline constexpr int kSheetTabId = 12320;
inline constexpr int kWizardLineId = 12326;
inline constexpr int kSheetHeaderId = 100;
inline constexpr int kSheetFooterId = 102;

// Wizard button flags.
inline constexpr int PSWIZB_BACK = 1;
inline constexpr int PSWIZB_NEXT = 2;
inline constexpr int PSWIZB_FINISH = 4;
inline constexpr int PSWIZB_DISABLEDFINISH = 8;

// The palette of a window that follows the display palette: at twilight and night (types 3 to 5) the
// display palette's background (colour 18) and text (colour 0), with dimmed highlights and links; in
// daylight an empty palette, so the window shows what it inherits.
QPalette MakeDisplayPaletteWindowPalette();

class CXPropSheet : public QDialog,
                    public pmx::CInterestObserver<pmx::CInterestSubject_DisplayPaletteInterface>,
                    public CCmdTarget
{
public:
    explicit CXPropSheet(QWidget* parent = nullptr, bool deleteOnDestroy = false, bool wizard = false,
                         const QString& caption = {});
    ~CXPropSheet() override;

    virtual void RefreshPages();
    virtual bool ApplyChanges();
    virtual void SetReadOnly(bool readOnly);
    virtual void OnRefreshSheet() {}
    virtual int GetIconId() const { return 0; }
    virtual void OnPageKillActive(int /*index*/) {}
    virtual void OnPageSetActive(int /*index*/) {}
    virtual QWidget* GetHeaderWnd() { return nullptr; }
    virtual QWidget* GetFooterWnd() { return nullptr; }

    void AddSharedPage(const std::shared_ptr<CXPropPage>& page);
    void RemoveSharedPage(const std::shared_ptr<CXPropPage>& page);
    void SetActivePage(const std::shared_ptr<CXPropPage>& page);
    // False when the active page refuses to be left or the index is out of range.
    bool SetActivePage(int index);
    int GetActiveIndex() const { return m_activeIndex; }
    CXPropPage* GetActivePage() const;
    int GetPageCount() const { return int(m_pages.size()); }
    // Null for an index out of range.
    CXPropPage* GetPage(int index) const
    {
        return index >= 0 && index < GetPageCount() ? m_pages[std::size_t(index)].get() : nullptr;
    }
    void SetIcons(int resourceId);
    // The keys of the accelerator table with that id send their commands through the sheet (read when
    // the sheet is first shown).
    void SetAcceleratorId(int id) { m_acceleratorId = id; }
    int GetAcceleratorId() const { return m_acceleratorId; }
    void SetWizardButtonsEx(int flags, bool hideCancel);
    bool AnyPageModified() const;
    bool IsWizard() const { return m_wizard; }
    bool IsReadOnly() const { return m_readOnly; }

    // Calls from the pages.
    void MovePageToArea(CXPropPage* /*page*/) {}
    void OnPageChanged(CXPropPage* page);
    // Makes OK the default button; force also demotes a page's own default button.
    void MakeOkDefault(bool force);

    // Runs the modal loop and answers IDOK, IDCANCEL or ID_WIZFINISH.
    virtual int DoModal();
    // Makes the sheet modeless, mirrored when the process lays its windows out right to left, and shows
    // it; or, for a caller that places and shows it itself, initialises it and gives it its size.
    void Create(bool show = true);
    bool IsModeless() const { return m_modeless; }
    // Hides the sheet and removes its pages; a sheet made to delete itself goes with the event loop.
    void DestroyWindow();
    // The buttons' commands (also reachable from outside, as the platform's command messages were).
    virtual void OnCommand(int id);
    // Routes through the active page, then the sheet, then the owner's window and the main window; the
    // print commands stop at the page.
    bool OnCmdMsg(int id, ECmdCode code, CCmdUI* ui) override;
    // The owner the sheet goes back to when it is restored after a minimise; null while attached.
    QWidget* GetSavedOwner() const { return m_savedOwner; }

    void OnInterestChanged(void* hint) override;
    void setVisible(bool visible) override;
    // Wide enough for every tab's label.
    QSize sizeHint() const override;
    void reject() override { OnCommand(2); }

protected:
    using CCmdTarget::OnCommand;
    virtual bool OnInitDialog();
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void UpdateButtons();
    void ApplyPalette();
    void OnTabChanged(int index);
    QPushButton* AddButton(int id, const QString& text);

    std::vector<std::shared_ptr<CXPropPage>> m_pages;
    CSizedIcon m_smallIcon;
    CSizedIcon m_bigIcon;
    QVBoxLayout* m_layout = nullptr;
    QTabWidget* m_tabs = nullptr;
    QStackedWidget* m_stack = nullptr;
    QFrame* m_line = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_cancel = nullptr;
    QPushButton* m_apply = nullptr;
    QPushButton* m_back = nullptr;
    QPushButton* m_next = nullptr;
    QPushButton* m_finish = nullptr;
    int m_activeIndex = -1;
    int m_acceleratorId = 0;
    bool m_wizard;
    bool m_readOnly = false;
    bool m_closeConfirmed = false;
    bool m_deleteOnDestroy;
    bool m_modeless = false;
    bool m_initialised = false;
    bool m_switching = false;
    CCommandManager* m_commands = nullptr;
    QPointer<QWidget> m_savedOwner;
};
} // namespace mfcx
