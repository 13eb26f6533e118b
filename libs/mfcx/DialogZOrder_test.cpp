/*
 * Checks that the dialog-order block is one object whose fields read 0 inside nested scopes, that
 * its count is still 0 after they end, and that the owner query returns the pointer it was given,
 * null included.
 */
#include "mfcx/DialogZOrder.h"

#include <gtest/gtest.h>

using namespace mfcx;

namespace
{
TEST(DialogZOrder, BlockStaysZeroThroughNestedScopesAndOwnerIsTheProposedWindow)
{
    const SDialogOrderBlock& block = GetDialogOrderBlock();
    EXPECT_EQ(&block, &GetDialogOrderBlock()) << "one block for the process";
    auto* fakeParent = reinterpret_cast<QWidget*>(std::uintptr_t(0x1000)); // never dereferenced
    {
        CDialogZOrder_ScopedDisableWindows outer(nullptr, fakeParent);
        CDialogZOrder_ScopedDisableWindows inner(nullptr, nullptr);
        EXPECT_EQ(block.openModalDialogs, 0);
        EXPECT_EQ(block.topDialogWindow, 0u);
    }
    EXPECT_EQ(block.openModalDialogs, 0);
    EXPECT_EQ(GetModalDialogOwner(fakeParent), fakeParent);
    EXPECT_EQ(GetModalDialogOwner(nullptr), nullptr);
}
} // namespace
