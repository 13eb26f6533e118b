#pragma once
// The page set-up entry of a profile section written and read back as its raw record text, for the
// print tests of this folder.

#include "pmx/ProfileMapOrPrivate.h"

#include <QString>
#include <QStringList>

namespace mfcx::testing
{
inline void WritePageEntry(const QString& section, const QString& record)
{
    pmx::CProfileMapOrPrivate profile(nullptr, section);
    profile.SetEntry(QStringLiteral("Page"));
    for (const QString& token : record.split(u','))
        profile.WriteToken(token);
    if (record.isEmpty())
        profile.WriteToken(QString());
    profile.Flush();
}

inline QString ReadPageEntry(const QString& section)
{
    pmx::CProfileMapOrPrivate profile(nullptr, section);
    profile.SetEntry(QStringLiteral("Page"));
    QStringList tokens;
    for (QString token = profile.ReadString(QString()); !token.isEmpty();
         token = profile.ReadString(QString()))
        tokens << token;
    return tokens.join(u',');
}
} // namespace mfcx::testing
