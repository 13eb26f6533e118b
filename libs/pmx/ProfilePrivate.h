#pragma once
// The application's own per-user profile: almost every setting of the program lives here, one record per
// entry of a section. Once the application has set its maker and product (pmx::SetApplicationProfile),
// which it does at start-up, a section is the registry key
// HKEY_CURRENT_USER\Software\<maker>\<product>\<section> and each entry a REG_SZ value of it. Before that
// the profile is an INI file, <XDG config folder>/<product>.ini (the program's file name while the product
// is not set either).
//
// Use a store on the stack: construct it for a section, read or write entries, and let the destructor
// store what is pending. Reads never fail: a missing section or entry reads as empty, so every typed read
// gives its default. A write the registry refuses is told once per run (pmx::NoteProfileWrite).

#include "pmx/ProfileRegistry.h"

#include <QString>

namespace pmx
{
class CProfilePrivate : public CProfileRegistry
{
public:
    explicit CProfilePrivate(const QString& section);
    // Stores a pending record.
    ~CProfilePrivate() override;

    const QString& GetSection() const { return m_section; }

protected:
    void Store(const QString& text) override;
    QString Load() override;

private:
    QString m_section;
};

// The "Debug" section of the profile.
class CProfilePrivateDebug : public CProfilePrivate
{
public:
    CProfilePrivateDebug();
};
} // namespace pmx
