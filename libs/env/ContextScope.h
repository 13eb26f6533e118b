#pragma once
// Context scopes: what the program was doing when a failure happened. A scope records nothing while
// things go well; only when an exception unwinds through it does it append a line to its thread's list,
// which the boundary that reports the failure takes.

#include <QString>

#include <cstddef>
#include <exception>
#include <list>

namespace env
{
struct SContext
{
    QString what;
    QString detail;
    QString sourceFile;
    int line = 0;
};

class CContextList : public std::list<SContext>
{
public:
    // Failures handled locally never take their records; keeping only the newest ones stops a long
    // session from growing the list without end.
    static constexpr std::size_t kMaxRecords = 100;

    // The records, oldest first; the list is empty afterwards.
    CContextList TakeAll();
    // Appends a record, dropping the oldest beyond kMaxRecords.
    void Append(SContext context);
};

// The calling thread's list, created empty on first use.
CContextList& GetThreadContexts();

// The number of exceptions in flight on this thread, as CountUncaughtExceptions() counts them, read
// straight from the thread's exception-handling record of the C++ ABI: the library call costs more than
// the rest of a scope together, and scopes are everywhere.
int CountUncaughtExceptions() noexcept;

class CContextScope
{
public:
    // Texts by pointer are not copied: they must outlive the scope (literals). QStrings are shared.
    CContextScope(const char16_t* what, const char16_t* detail, const char* sourceFile, int line) noexcept
        : m_what(what), m_detail(detail), m_sourceFile(sourceFile), m_line(line),
          m_uncaught(CountUncaughtExceptions())
    {
    }
    CContextScope(const char16_t* what, const QString& detail, const char* sourceFile, int line) noexcept
        : m_detailStore(detail), m_what(what), m_detail(nullptr), m_sourceFile(sourceFile), m_line(line),
          m_uncaught(CountUncaughtExceptions()), m_detailStored(true)
    {
    }
    CContextScope(const QString& what, const QString& detail, const char* sourceFile, int line) noexcept
        : m_whatStore(what), m_detailStore(detail), m_what(nullptr), m_detail(nullptr),
          m_sourceFile(sourceFile), m_line(line), m_uncaught(CountUncaughtExceptions()), m_whatStored(true),
          m_detailStored(true)
    {
    }
    CContextScope(const QString& what, const char16_t* detail, const char* sourceFile, int line) noexcept
        : m_whatStore(what), m_what(nullptr), m_detail(detail), m_sourceFile(sourceFile), m_line(line),
          m_uncaught(CountUncaughtExceptions()), m_whatStored(true)
    {
    }

    CContextScope(const CContextScope&) = delete;
    CContextScope& operator=(const CContextScope&) = delete;

    ~CContextScope()
    {
        // More exceptions in flight than at construction: this scope is being left by unwinding.
        // A scope made during an unwinding and left during the same one sees no change and records nothing.
        if (CountUncaughtExceptions() > m_uncaught)
            Record();
    }

    // Appends this scope's record to the thread's list.
    void Record() const noexcept;

private:
    QString m_whatStore;
    QString m_detailStore;
    const char16_t* m_what;
    const char16_t* m_detail;
    const char* m_sourceFile;
    int m_line;
    int m_uncaught;
    bool m_whatStored = false;
    bool m_detailStored = false;
};

// "File(12): what - detail"; the dash and detail only when there is a detail.
QString FormatContextLine(const SContext& context);

// Every user-visible text of the libraries passes through here with the place where it stands.
// No translation takes place: the text itself comes back.
inline const char16_t* TranslateText(const char16_t* text, const char* /*sourceFile*/, int /*line*/) noexcept
{
    return text;
}
} // namespace env
