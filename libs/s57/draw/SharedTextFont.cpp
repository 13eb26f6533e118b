#include "s57/draw/SharedTextFont.h"

#include "s57/SharedTextFontRef.h"

#include <QtMath>

#include <optional>

namespace s57
{
namespace
{
// Read and written with the holder count's mutex held.
struct SFont
{
    std::optional<QFont> font;
    float emSize = 0;

    SFont() { CSharedTextFontRef::SetReleaseHook(&Release); }
    // Symbols that outlive this (static ones) must not reach it through the hook.
    ~SFont() { CSharedTextFontRef::SetReleaseHook(nullptr); }

    static SFont& Instance();
    static void Release() { Instance().font.reset(); }
};

SFont& SFont::Instance()
{
    static SFont font;
    return font;
}
} // namespace

QFont CSharedTextFont::Get(float emSize)
{
    // Made before the lock is taken: installing the hook takes the lock too.
    SFont& shared = SFont::Instance();
    std::lock_guard lock(CSharedTextFontRef::GetMutex());
    if (!shared.font || shared.emSize != emSize)
    {
        shared.emSize = emSize;
        QFont font(QStringLiteral("Liberation Sans"));
        font.setStyleHint(QFont::SansSerif);
        font.setPixelSize(qMax(1, qRound(emSize)));
        shared.font = font;
    }
    return *shared.font;
}

bool CSharedTextFont::Exists()
{
    SFont& shared = SFont::Instance();
    std::lock_guard lock(CSharedTextFontRef::GetMutex());
    return shared.font.has_value();
}
} // namespace s57
