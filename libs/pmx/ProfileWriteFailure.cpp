/*
 * Lets through the first failed write of the user's settings per run and sends its message to a
 * callback guarded by a mutex, while an atomic flag records that the telling is done.
 */
#include "pmx/ProfileWriteFailure.h"

#include "env/ErrorText.h"

#include <atomic>
#include <cstdio>
#include <mutex>
#include <utility>

using namespace Qt::StringLiterals;

namespace pmx
{
namespace
{
std::mutex g_profileNoticeMutex;
ProfileWriteNotice g_profileNotice;
std::atomic<bool> g_profileWriteTold{false};
} // namespace

QString ProfileWriteFailureMessage(const QString& file, DWORD status)
{
    QString reason = env::GetSystemErrorText(status);
    if (reason.endsWith(u'.'))
        reason.chop(1);
    if (reason.isEmpty())
        reason = u"error %1"_s.arg(status);
    return u"Your settings cannot be saved in %1 (%2). The program goes on with the settings it has, but "
           u"what you change in this run is lost when it ends.\n\nMake that file and its folder writable, or "
           u"free space on its disk, then start the program again."_s.arg(file, reason);
}

ProfileWriteNotice SetProfileWriteNotice(ProfileWriteNotice notice)
{
    std::lock_guard lock(g_profileNoticeMutex);
    g_profileWriteTold = false;
    return std::exchange(g_profileNotice, std::move(notice));
}

void NoteProfileWrite(reg::HKEY root, DWORD status)
{
    // The exchange stands last, so successes and machine-wide writes return without using up the
    // flag; when several threads fail at once, just one of them sees false and goes on.
    if (status == ERROR_SUCCESS || root == reg::HKEY_LOCAL_MACHINE || g_profileWriteTold.exchange(true))
        return;
    const QString text = ProfileWriteFailureMessage(reg::HiveFile(root), status);
    ProfileWriteNotice notice;
    {
        // Copied under the lock and called after it, so a callback that itself calls
        // SetProfileWriteNotice does not deadlock on the mutex.
        std::lock_guard lock(g_profileNoticeMutex);
        notice = g_profileNotice;
    }
    if (notice)
        notice(text);
    else
        std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
}
} // namespace pmx
