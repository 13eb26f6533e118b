#pragma once
// The base of every property page: a refresh cycle from the model, a modified flag reported once to
// the sheet, a read-only mode applied to the page's controls, an anchored layout and a tab icon.
// A page lives only inside a CXPropSheet, which calls it directly.

#include "mfcx/widgets/CmdTarget.h"
#include "mfcx/widgets/ControlLayout.h"
#include "mfcx/widgets/DataExchange.h"
#include "mfcx/widgets/SizedIcon.h"

#include <QString>
#include <QWidget>

#include <span>

namespace mfcx
{
class CXPropSheet;

// The control id of the page's hidden placeholder label.
inline constexpr int kPagePlaceholderId = 0xFFFF;
// The message a page's controls post to report a changed value.
inline constexpr unsigned WM_VALUECHANGED = 0x8064;

// Derived pages register handlers for the commands of the sheet's accelerators.
class CXPropPage : public QWidget, public CDataExchangeHost, public CCmdTarget
{
public:
    explicit CXPropPage(std::span<const SLayoutItem> layout = {}, const QString& caption = {},
                        bool okIsDefault = true);
    ~CXPropPage() override;

    virtual CSizedIcon GetPageIcon();
    virtual void OnInitPage() {}
    virtual void RefreshFromModel() {}
    // False refuses: the page stays modified.
    virtual bool StoreToModel() { return true; }
    virtual void OnSheetActivate(bool /*active*/, QWidget* /*other*/) {}
    virtual void ApplyReadOnly();
    virtual int GetPageIconId() const { return 0; }
    // Asked before a modeless sheet closes; false keeps it open.
    virtual bool OnQueryCancel() { return true; }
    // Only buttons that show an icon have a tooltip: their text.
    bool OnToolTipNeedText(int controlId, QString* text) const;

    // The model changed.
    void RequestRefresh();
    // Validates the controls and stores the page; false when either fails.
    bool Apply();
    bool IsModified() const { return m_modified; }
    void ClearModified() { m_modified = false; }
    // A value changed: the first change after a store or discard marks the page and tells the sheet.
    void OnValueChanged();
    // The command handler derived pages bind to their plain controls' change signals.
    void OnChangeCommand() { OnValueChanged(); }

    // Called by the sheet.
    bool OnSetActive();
    bool OnKillActive();
    void SetReadOnlyFlag(bool readOnly) { m_readOnly = readOnly; }
    bool IsReadOnlyFlag() const { return m_readOnly; }
    bool IsActive() const { return m_active; }
    bool IsRefreshRequested() const { return m_refreshRequested; }
    const QString& GetCaption() const { return m_caption; }
    CControlLayout& GetLayout() { return m_layout; }
    // Runs OnInitDialog once (the sheet calls it before the page is first shown).
    void EnsureInitialised();
    bool IsInitialised() const { return m_initialised; }
    // At least the size the page was made at (its template's), so the sheet opens with room for it.
    QSize sizeHint() const override;

protected:
    virtual bool OnInitDialog();
    void DoDataExchange(CDataExchange& /*dx*/) override {}
    QWidget* GetExchangeWindow() override { return this; }
    CXPropSheet* GetSheet() const { return m_sheet; }

    void resizeEvent(QResizeEvent* event) override;
    // The value-changed message (WM_APP+100) reports a change like OnChangeCommand.
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend class CXPropSheet;
    void RefreshNow();
    void DemotePageDefault();

    CXPropSheet* m_sheet = nullptr;
    CControlLayout m_layout;
    bool m_refreshRequested = false;
    bool m_active = false;
    bool m_modified = false;
    bool m_ignoreChanges = true;
    bool m_okIsDefault;
    bool m_readOnly = false;
    bool m_initialised = false;
    QString m_caption;
    // The size given to the page before the sheet took it; none when it was not sized.
    QSize m_madeSize;
};
} // namespace mfcx
