#pragma once
// The dialog-order block and the modal-dialog scope. The block is 8 zeroed bytes that every module of
// the process shares: the count of open modal dialogs and the address of the top one's window member,
// both left 0 by this program. The scope and the owner query do nothing: the dialog bases call them
// round their modal loops, and the stack they were made for is never in use.

#include <cstdint>

class QWidget;

namespace mfcx
{
struct SDialogOrderBlock
{
    std::int32_t openModalDialogs;
    std::uint32_t topDialogWindow;
};
static_assert(sizeof(SDialogOrderBlock) == 8);

// The process's block, zero from static initialisation on.
SDialogOrderBlock& GetDialogOrderBlock() noexcept;

// Taken on the stack just before a dialog's modal loop and destroyed when the loop ends; it changes
// neither the block nor any window.
class CDialogZOrder_ScopedDisableWindows
{
public:
    CDialogZOrder_ScopedDisableWindows(QWidget* /*dialog*/, QWidget* /*parent*/) noexcept {}
    ~CDialogZOrder_ScopedDisableWindows() = default;
    CDialogZOrder_ScopedDisableWindows(const CDialogZOrder_ScopedDisableWindows&) = delete;
    CDialogZOrder_ScopedDisableWindows& operator=(const CDialogZOrder_ScopedDisableWindows&) = delete;
};

// The owner of a new modal dialog: the proposed window, unchanged (null stays null).
QWidget* GetModalDialogOwner(QWidget* proposed) noexcept;
} // namespace mfcx
