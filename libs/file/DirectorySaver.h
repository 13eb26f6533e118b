#pragma once
// Keeps the current directory of the process and makes it current again when the saver goes out of scope
// (file dialogs and document loading change it on the way).

#include <QString>

namespace file
{
class CDirectorySaver
{
public:
    // Remembers the current directory, then changes to folder when one is given.
    explicit CDirectorySaver(const QString& folder = QString());
    // Changes back to the remembered directory, when there is one.
    ~CDirectorySaver();

    CDirectorySaver(const CDirectorySaver&) = delete;
    CDirectorySaver& operator=(const CDirectorySaver&) = delete;

    const QString& GetSaved() const { return m_saved; }

private:
    QString m_saved;
};
} // namespace file
