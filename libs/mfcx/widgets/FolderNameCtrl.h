#pragma once
// An edit for a folder path (see CPathNameCtrl for the check cycle and its messages). Every reading of
// the value ends in "/". A missing folder can be created on request.

#include "mfcx/widgets/PathNameCtrl.h"

namespace mfcx
{
class CDataExchange;

class CFolderNameCtrl : public CPathNameCtrl
{
public:
    // kind: the directory map's kind (negative: none). Messages 0: not posted.
    CFolderNameCtrl(bool createMissing, bool useDirectoryMap, PathDetailsProvider detailsProvider,
                    const QString& title, int kind, UINT statusMessage, UINT changedMessage,
                    QWidget* parent = nullptr);
    ~CFolderNameCtrl() override;

    bool CheckPath(bool interactive) override;
    // The reason the text is no folder path ("%1" stands for the path); empty when it is one.
    QString ValidatePath(const QString& text, bool interactive);
    void SetDefaultFolder();
    // The text with a trailing "/".
    QString GetFolderText() const;
    // Sets the text from code: no changed message follows.
    void SetFolderText(const QString& text) { SetTextFromCode(text); }

protected:
    QString CurrentText() const override { return GetFolderText(); }
    void FillEmptyText() override;
    void Browse() override;
    QString JobPath() const override;
    bool JobWantsFolder() const override { return true; }

private:
    // ValidatePath, taking the folder's stamp when it is valid and stamp is given.
    QString Validate(const QString& text, bool interactive, SFolderStamp* stamp);

    SFolderStamp m_stamp;
    bool m_createMissing;
};

// Attaches the control to the dialog item on the first exchange; the item must be the control.
void DDX_FolderNameControl(CDataExchange& dx, int id, CFolderNameCtrl& control);
// Loads the folder (or, with the directory map, the remembered one) or saves it after a check; an
// invalid path fails the exchange. A disabled or read-only control is not saved.
void DDX_FolderName(CDataExchange& dx, int id, QString& folder, bool interactive);
} // namespace mfcx
