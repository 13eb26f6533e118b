// Random text typed and pasted into a latitude-like token set over the fake surface: no crash; the
// surface shows exactly the token texts; the selection stays inside the text; every set part holds a
// value inside its token's range; the validity flag matches the font.
#include "mfcx/MultiWordEditTesting.h"
#include "pmx/LocaleProvider.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace
{
void Require(bool condition)
{
    if (!condition)
        std::abort();
}

void CheckInvariants(const mfcx::testing::CFakeSurface& surface, const mfcx::testing::CLatitudeEdit& edit)
{
    Require(surface.text == edit.GetText());
    Require(surface.start >= 0 && surface.start <= surface.end && surface.end <= surface.text.size());
    Require(surface.underlined == edit.IsValueValid());
    for (int i = 0; i < edit.GetTokenCount(); ++i)
    {
        const auto& token = edit.GetToken(i);
        if (token.IsPart() && token.m_value != mfcx::CMultiWordEditCore::Unset)
            Require(token.m_value >= token.GetMin() && token.m_value <= token.GetMax());
    }
}
} // namespace

// Byte 0 picks the operation per 3-byte step: 0-4 types the next UTF-16 unit, 5 pastes the rest of the
// input, 6 moves the selection, 7 Backspace, 8 Delete, 9 spin.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    pmx::CScopedLocaleProvider locale(pmx::CFixedLocaleProvider::EnglishUS());
    mfcx::testing::CFakeSurface surface;
    mfcx::testing::CLatitudeEdit edit(surface);
    edit.RebuildTokens();
    edit.OnFocusIn(false);
    for (size_t i = 0; i + 3 <= size; i += 3)
    {
        const uint8_t op = data[i] % 10;
        const char16_t unit = char16_t(data[i + 1] | (data[i + 2] << 8));
        if (op <= 4)
            edit.OnChar(unit);
        else if (op == 5)
        {
            QString text;
            for (size_t j = i + 1; j + 2 <= size; j += 2)
                text.append(QChar(char16_t(data[j] | (data[j + 1] << 8))));
            edit.OnPaste(text);
            CheckInvariants(surface, edit);
            break;
        }
        else if (op == 6)
            surface.SetSel(data[i + 1] % 16, data[i + 2] % 16);
        else if (op == 7)
            edit.OnChar(8);
        else if (op == 8)
            edit.OnKeyAfterDefault(mfcx::CMultiWordEditCore::Key::Delete);
        else
            edit.OnSpin(data[i + 1] & 1 ? 1 : -1);
        CheckInvariants(surface, edit);
    }
    return 0;
}
