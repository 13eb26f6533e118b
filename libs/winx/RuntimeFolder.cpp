/*
 * Settles on a runtime folder and publishes it in XDG_RUNTIME_DIR. A value already set wins;
 * otherwise a name is built from the temporary folder and the user, and the folder is used only if
 * it passes the ownership check, else a fresh one is made. The variable is written last, so
 * failures leave it untouched.
 */
#include "winx/RuntimeFolder.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

namespace winx
{
namespace
{
std::string RuntimeUserName()
{
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    // getpwuid_r also returns 0 when the user has no entry, leaving found null; the numeric id
    // then serves as the name.
    if (::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found &&
        found->pw_name && *found->pw_name)
        return found->pw_name;
    return std::to_string(::geteuid());
}

// A folder of ours, not a link, private to us (made so when only its mode was wrong).
bool IsOwnPrivateFolder(const std::string& path)
{
    struct stat facts
    {
    };
    // lstat looks at a link itself, so a link to a folder fails the directory test.
    if (::lstat(path.c_str(), &facts) != 0 || !S_ISDIR(facts.st_mode) || facts.st_uid != ::geteuid())
        return false;
    return (facts.st_mode & 0777) == 0700 || ::chmod(path.c_str(), 0700) == 0;
}
} // namespace

std::string EnsureRuntimeFolder()
{
    if (const char* set = std::getenv("XDG_RUNTIME_DIR"); set && *set)
        return set;
    const char* temporary = std::getenv("TMPDIR");
    std::string base = temporary && *temporary == '/' ? temporary : "/tmp";
    while (base.size() > 1 && base.back() == '/')
        base.pop_back();
    std::string folder = base + "/runtime-" + RuntimeUserName();
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        return {};
    if (!IsOwnPrivateFolder(folder))
    {
        std::string pattern = folder + "-XXXXXX";
        // mkdtemp fills in the X's in place and creates the folder with mode 0700.
        if (!::mkdtemp(pattern.data()))
            return {};
        folder = pattern;
    }
    ::setenv("XDG_RUNTIME_DIR", folder.c_str(), 1);
    return folder;
}
} // namespace winx
