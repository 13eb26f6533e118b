#include "mfcx/DialogZOrder.h"

namespace mfcx
{
namespace
{
// Process-local: no other process can plant or read it.
SDialogOrderBlock g_block{};
} // namespace

SDialogOrderBlock& GetDialogOrderBlock() noexcept
{
    return g_block;
}

QWidget* GetModalDialogOwner(QWidget* proposed) noexcept
{
    return proposed;
}
} // namespace mfcx
