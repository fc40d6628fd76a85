#pragma once
// The shell's "open" of a program: the file is started as a program of its
// own, with no parameters, in our working folder. It is run directly from
// an argument vector, never through a command line, so no character of its
// path has a meaning of its own. There is no association of documents with
// programs: a file that is missing or not executable fails to start.
#include <string>

namespace pf
{
// Results as the shell reports them: above 32 the program started, 32 or
// less is the reason it did not.
constexpr int SHELL_OK = 42;
constexpr int SHELL_ERR_FILE_NOT_FOUND = 2;
constexpr int SHELL_ERR_PATH_NOT_FOUND = 3;
constexpr int SHELL_ERR_ACCESS_DENIED = 5;
constexpr int SHELL_ERR_OUT_OF_MEMORY = 8;
constexpr int SHELL_ERR_BAD_FORMAT = 11;
constexpr int SHELL_ERR_NO_ASSOCIATION = 31;

// Starts the file and returns at once; the started program is not waited
// for (it is reaped in the background when it ends).
int ShellOpen(const std::string& strFile);
} // namespace pf
