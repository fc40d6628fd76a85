#include "platform/ShellOpen.h"

#include <cerrno>
#include <csignal>
#include <spawn.h>
#include <sys/wait.h>
#include <system_error>
#include <thread>
#include <vector>

extern char** environ;

namespace pf
{
namespace
{
int ResultOf(int nError)
{
    switch (nError)
    {
    case ENOENT:
        return SHELL_ERR_FILE_NOT_FOUND;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
        return SHELL_ERR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case ETXTBSY:
        return SHELL_ERR_ACCESS_DENIED;
    case ENOMEM:
    case EAGAIN:
        return SHELL_ERR_OUT_OF_MEMORY;
    case ENOEXEC:
        return SHELL_ERR_BAD_FORMAT;
    default:
        return SHELL_ERR_NO_ASSOCIATION;
    }
}
} // namespace

int ShellOpen(const std::string& strFile)
{
    if (strFile.empty())
        return SHELL_ERR_FILE_NOT_FOUND;

    // The started program begins with a clean signal state, not with
    // whatever this process blocks or ignores.
    posix_spawnattr_t attr;
    if (posix_spawnattr_init(&attr) != 0)
        return SHELL_ERR_OUT_OF_MEMORY;
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &all);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    std::vector<char*> argv = {const_cast<char*>(strFile.c_str()), nullptr};
    pid_t pid = -1;
    int nError = posix_spawn(&pid, strFile.c_str(), nullptr, &attr, argv.data(), environ);
    posix_spawnattr_destroy(&attr);
    if (nError != 0)
        return ResultOf(nError);

    try
    {
        std::thread(
            [pid]
            {
                while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR)
                {
                }
            })
            .detach();
    }
    catch (const std::system_error&)
    {
        // No thread to spare: the ended program stays a zombie until we end.
    }
    return SHELL_OK;
}
} // namespace pf
