#pragma once
// The colour registry of the presentation library: S-52 colour tokens ("CHBLK") and the colour indices
// that draw objects and palettes use for them. One registry serves the whole program. It starts with
// the 81 fixed tokens 20-100 and only grows; the palettes and the station layer register further
// tokens while the drawing is being set up, before any drawing looks them up, so it takes no lock.

#include <QString>
#include <QStringView>

#include <map>

namespace s57
{
class CColourTokens
{
public:
    // The fixed tokens: TRNSP 20 … tidia 100.
    CColourTokens();

    // The program's one registry.
    static CColourTokens& Instance();

    // The index of a token (case matters); -1 when unknown.
    int Find(QStringView token) const;
    // The first token, in token order, bound to the index; "Unknown" when none is.
    QString GetName(int index) const;
    // True when the token now stands for the index: already bound to it, or new while the index is free.
    // A known token bound elsewhere, or a new token for a taken index, is refused and nothing changes.
    bool Register(int index, const QString& token);

private:
    // Ordered by UTF-16 code units, as the token order of GetName needs.
    std::map<QString, int, std::less<>> m_tokens;
};

// Thin names over CColourTokens::Instance().
int FindColourToken(QStringView token);
int GetColourNumber(QStringView token);
QString GetColourTokenName(int index);
bool RegisterColourToken(int index, const QString& token);
} // namespace s57
