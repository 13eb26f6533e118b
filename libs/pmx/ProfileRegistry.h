#pragma once
// A settings record with a name: the entry under which a store keeps it, and reads and writes of single
// values by name. A store selects an entry with SetEntry and streams its tokens, or uses the Get/Set
// helpers; whatever was written reaches the store at the next flush (the next SetEntry, get or set, or
// the store's destructor).

#include "pmx/ProfileString.h"

#include <QString>

namespace pmx
{
class CProfileRegistry : public CProfileString
{
public:
    CProfileRegistry();
    ~CProfileRegistry() override;

    // Flushes, then selects the entry that the following reads and writes use.
    void SetEntry(const QString& name);
    const QString& GetEntry() const { return m_entry; }

    // The first token of the entry, or the default. With writeBack the value returned becomes the
    // entry's only token at the next flush: a missing entry is created with its default, and a record
    // of several tokens is cut down to its first.
    QString GetString(const QString& name, const QString& defaultValue, bool writeBack);
    int GetInt(const QString& name, int defaultValue, bool writeBack);
    double GetDouble(const QString& name, double defaultValue, bool writeBack);
    bool GetBool(const QString& name, bool defaultValue, bool writeBack);

    // The entry becomes the one token; stored at the next flush. Text goes through SetEntry and <<.
    void SetInt(const QString& name, int value);
    void SetDouble(const QString& name, double value);
    void SetBool(const QString& name, bool value);

private:
    QString m_entry;
};
} // namespace pmx
