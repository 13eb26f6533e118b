#pragma once
// Settings of views kept in a map shared in memory: the views of one window share their settings without
// touching the registry, for as long as the map's owner keeps the map. Without a map the store is an
// ordinary store on the application profile.

#include "pmx/NaturalSort.h"
#include "pmx/ProfilePrivate.h"

#include <QString>

#include <map>
#include <memory>

namespace pmx
{
class CProfileMapOrPrivate : public CProfilePrivate
{
public:
    // Names that compare equal in natural order (other letter case, leading zeros in digit runs) are one key.
    struct CNaturalLess
    {
        bool operator()(const QString& a, const QString& b) const { return CompareNatural(a, b) < 0; }
    };

    // Entry name to record text.
    class CMapOfEntries : public std::map<QString, QString, CNaturalLess>
    {
    public:
        // The entry's record; empty when there is none.
        QString GetValue(const QString& name) const;
        // Inserts or replaces.
        void SetValue(const QString& name, const QString& text);
    };

    // Section name to its entries; the owner holds it by shared pointer and hands it to each store.
    class CMapOfSections : public std::map<QString, std::shared_ptr<CMapOfEntries>, CNaturalLess>
    {
    public:
        // The section's entries, added empty when the section is new.
        std::shared_ptr<CMapOfEntries> GetSection(const QString& section);
    };

    // With a map the records live in its section; with none (null) in the application profile.
    CProfileMapOrPrivate(const std::shared_ptr<CMapOfSections>& map, const QString& section);
    // Stores a pending record.
    ~CProfileMapOrPrivate() override;

protected:
    void Store(const QString& text) override;
    QString Load() override;

private:
    std::shared_ptr<CMapOfEntries> m_entries;
};
} // namespace pmx
