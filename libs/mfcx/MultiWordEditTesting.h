/*
 * Lets the edit logic run without a window: what the core writes to its surface lands in plain
 * public fields, which a test reads back or presets. The edit keeps a pointer to the surface it is
 * given, so the surface has to be declared first and outlive it. The constructor only connects the
 * two; RebuildTokens must run before there are parts to edit.
 */
#pragma once
// A fake edit surface and a latitude-like token set (degrees, minutes, hemisphere) for the headless
// tests, the fuzz target and the benchmark of the multi-part edit logic.

#include "mfcx/MultiWordEditCore.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace mfcx::testing
{
class CFakeSurface : public IMultiWordEditSurface
{
public:
    QString GetText() const override { return text; }
    // A new text drops the selection to 0, so a caret that should survive has to be set again
    // after the text.
    void SetText(const QString& t) override
    {
        text = t;
        start = end = 0;
        ++textSets;
    }
    void GetSel(int& s, int& e) const override
    {
        s = start;
        e = end;
    }
    // Takes the ends in either order and clamps both to the text. With nine characters, (6, 4) is
    // stored as 4..6 and (0, 100) as 0..9; (0, -1) gives an empty selection at 0, not the whole
    // text.
    void SetSel(int s, int e) override
    {
        start = std::clamp(std::min(s, e), 0, int(text.size()));
        end = std::clamp(std::max(s, e), 0, int(text.size()));
    }
    void SetUnderlined(bool u) override { underlined = u; }
    void Beep() override { ++beeps; }
    void ShowWarning(const QString& message) override { warnings.append(message); }
    bool IsReadOnly() const override { return readOnly; }
    void PostToOwner(UINT message, int wParam) override { posts.emplace_back(message, wParam); }
    void EnableElements(bool spin, bool dropDown) override
    {
        spinEnabled = spin;
        dropDownEnabled = dropDown;
    }
    bool IsSpinEnabled() const override { return spinEnabled; }
    bool HasRoomForTwoLines() const override { return twoLines; }

    QString text;
    int start = 0;
    int end = 0;
    bool underlined = false;
    int beeps = 0;
    int textSets = 0;
    QStringList warnings;
    // Kept in posting order and never emptied here, so a test clears it before the step it checks.
    std::vector<std::pair<UINT, int>> posts;
    bool readOnly = false;
    bool spinEnabled = false;
    bool dropDownEnabled = false;
    bool twoLines = false;
};

// Degrees 0-90 (two digits), "° " (also typed as * or d), minutes (left-aligned, two digits), "' ",
// hemisphere N or S.
enum LatitudePart
{
    kDegrees = 1,
    kMinutes = 2,
    kHemisphere = 3
};

// Separators are tokens too, so the parts of type 1, 2 and 3 sit at token indexes 0, 2 and 4.
inline void AddLatitudeTokens(CMultiWordEditCore& edit)
{
    edit.AddToken(std::make_unique<CMultiWordEditToken_IntValue>(QStringLiteral("Degrees %1 to %2"), 0, 90, true,
                                                           kDegrees, true, false, QStringLiteral("nn")));
    edit.AddToken(std::make_unique<CMultiWordEditCore::CToken_Punctuation>(QStringLiteral("\u00B0 "),
                                                  std::vector<QString>{QStringLiteral("\u00B0*d")}));
    edit.AddToken(std::make_unique<CMultiWordEditToken_LeftInt>(kMinutes, 0, 59, 2, QStringLiteral("Minutes %1-%2"),
                                                          false));
    edit.AddToken(std::make_unique<CMultiWordEditCore::CToken_Punctuation>(QStringLiteral("' ")));
    // The part's value is the position in this list, N being 0 and S being 1, so reordering the
    // words changes the values.
    edit.AddToken(std::make_unique<CMultiWordEditToken_WordList>(
        QStringLiteral("One of %1, %2"),
        std::vector<std::pair<QString, QString>>{{QStringLiteral("N"), QStringLiteral("N")},
                                                 {QStringLiteral("S"), QStringLiteral("S")}},
        true, kHemisphere, true, true, QStringLiteral("?")));
}

class CLatitudeEdit : public CMultiWordEditCore
{
public:
    static constexpr int Degrees = kDegrees;
    static constexpr int Minutes = kMinutes;
    static constexpr int Hemisphere = kHemisphere;
    static constexpr UINT kChange = 0x8064;
    static constexpr UINT kValidity = 0x8065;

    explicit CLatitudeEdit(CFakeSurface& surface)
    {
        SetSurface(&surface);
        SetNotifyMessages(kChange, kValidity);
    }

    void BuildTokens() override { AddLatitudeTokens(*this); }
    int GetLineBreakPart() override { return lineBreakPart; }
    // Notes the request, then steps. The carry is dropped: minutes going from 59 to 0 leave the
    // degrees alone.
    void StepPartBySpin(int partType, int delta) override
    {
        steps.emplace_back(partType, delta);
        int carry = 0;
        StepPartWithCarry(carry, partType, delta);
    }
    void PreparePartPopup(int partType) override { popups.push_back(partType); }

    // A part type, not a token index; -1 means no break. Call RebuildTokens after changing it.
    int lineBreakPart = -1;
    std::vector<std::pair<int, int>> steps;
    std::vector<int> popups;
};
} // namespace mfcx::testing
