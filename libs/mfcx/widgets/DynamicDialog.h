#pragma once
// A dialog that runs from an in-memory template: its controls are made from the template's items
// (button, static, combo box and rich-edit classes; anything else a plain window), placed in dialog
// units of the template's font, and their anchors go into the dialog's layout before the modal loop,
// so a stretching template gets its grip and anchoring.

#include "mfcx/widgets/DialogTemplate.h"
#include "mfcx/widgets/XDialog.h"

#include <QByteArrayView>

#include <functional>

namespace mfcx
{
// Makes a template item's control (a child of the dialog) in place of the built-in kinds, as a dialog binds
// its own control classes to the ids it knows; null leaves the item to the built-in kinds. className is empty
// for the predefined classes (button, static, combo box).
using ControlMaker = std::function<QWidget*(int id, const QString& className, QWidget* dialog)>;

class CDynamicDialog : public CXDialog
{
public:
    CDynamicDialog(const CDialogTemplate& dialogTemplate, QWidget* parent = nullptr);

    // Makes the controls (once), adds the layout items and runs the modal loop.
    int DoModal() override;
    // Makes the controls once; DoModal does it too.
    void CreateControls();

    const CDialogTemplate& GetDialogTemplate() const { return m_template; }

protected:
    // The dialog's own control classes at the ids it binds; set before the controls are made.
    void SetControlMaker(ControlMaker maker) { m_maker = std::move(maker); }

private:
    CDialogTemplate m_template;
    ControlMaker m_maker;
    bool m_created = false;
};

// Makes the controls of template bytes as children of the dialog, sizes it and sets its caption; false
// (and nothing made) when the bytes are no extended template or end early.
bool CreateFromTemplate(QByteArrayView bytes, QWidget* dialog, const ControlMaker& maker = {});
// Pixels of dialog units in the font: x = du * average character width / 4, y = du * height / 8.
QSize DialogUnitsToPixels(const QFont& font, QSize dialogUnits);
QPoint DialogUnitsToPixels(const QFont& font, QPoint dialogUnits);
} // namespace mfcx
