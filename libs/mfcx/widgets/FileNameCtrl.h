#pragma once
// An edit for the path of a file to open or to save (see CPathNameCtrl for the check cycle and its
// messages). The text reads back as typed. In the save mode that asks before overwriting, an existing
// file makes the control invalid until the user agrees or the text changes; a new disk under an
// unchanged path on removable media counts as a change.

#include "mfcx/widgets/FileDialogCore.h"
#include "mfcx/widgets/PathNameCtrl.h"

namespace mfcx
{
class CDataExchange;

class CFileNameCtrl : public CPathNameCtrl
{
public:
    enum EMode
    {
        kOpen = 0,              // an existing file
        kSave = 1,              // a file to write
        kSaveAskOverwrite = 2,  // a file to write, asking before an existing one is replaced
    };

    // Null texts take the mode's defaults. filter: "desc|pat;pat|...||".
    CFileNameCtrl(int mode, bool useDirectoryMap, PathDetailsProvider detailsProvider, const QString& confirmLabel,
                  const QString& title, const QString& filter, int kind, UINT statusMessage, UINT changedMessage,
                  bool allowEmpty, QWidget* parent = nullptr);
    ~CFileNameCtrl() override;

    bool CheckPath(bool interactive) override;
    // The reason the text is no acceptable file path (%1 the path, %2%3 its folder); empty when it is one.
    QString ValidatePath(const QString& text, bool interactive);
    void SetDefaultFile();
    QString GetPath() const { return text(); }
    DWORD GetFlags() const { return m_flags; }
    const QString& GetTitle() const { return m_title; }
    // The first pattern's extension with its dot (".xml"); empty when there is none.
    QString DefaultExtensionFromFilter() const;

protected:
    QString CurrentText() const override { return text(); }
    void FillEmptyText() override;
    void Browse() override;
    QString JobPath() const override;
    bool JobWantsFolder() const override { return false; }

private:
    // What a check learnt of the path besides its verdict.
    struct SPathState
    {
        EPathKind kind = EPathKind::Missing;
        std::uint64_t removableSerial = 0;
    };
    // ValidatePath, telling what it learnt when state is given.
    QString Validate(const QString& text, bool interactive, SPathState* state);

    QString m_confirmLabel;
    QString m_filter;
    DWORD m_flags;
    std::uint64_t m_removableSerial = 0;
    bool m_allowEmpty;
    bool m_overwritePending = false;
    bool m_overwriteRefused = false;
};

void DDX_FileNameControl(CDataExchange& dx, int id, CFileNameCtrl& control);
// Loads the path (or, with the directory map, the remembered file) or saves it after a check; an
// invalid path fails the exchange. A disabled or read-only control is not saved.
void DDX_FileName(CDataExchange& dx, int id, QString& path, bool interactive);
} // namespace mfcx
