#pragma once
// Files the user keeps (traces, statistics, protocols, the settings) are
// written whole or not at all: a temporary file beside the target, flushed
// to the disk, then renamed over it. A failure leaves the old file as it was.
//
// - A symbolic link is followed: the file it points to is replaced, the
//   link stays.
// - A target the user may not write (a write-protected file, a folder that
//   is not writable, something that is not a regular file) is refused before
//   anything is written; so is one whose folder is missing.
// - The new file keeps the permission bits of the file it replaces.
// - The temporary file is named after the target, ATOMIC_TEMP_INFIX and six
//   characters; what a killed save left of that pattern is removed by the
//   next save of the same target.
#include <cstddef>
#include <functional>
#include <string>

constexpr const char* ATOMIC_TEMP_INFIX = ".korvane-save.";

// False on failure with errno's value in nError; pbCreateFailed (optional)
// tells that nothing was written at all: the target was refused or not even
// the temporary file could be made. Otherwise the write itself failed (a
// full disk).
bool WriteFileAtomically(const std::string& strPath, const std::string& strContent, int& nError,
                         bool* pbCreateFailed = nullptr);

// The same for content made piece by piece (large exports need not be held
// whole in memory): fnProduce hands each piece to the function it gets,
// which returns false once writing has failed; fnProduce may stop then.
using FileWriteFn = std::function<bool(const char* p, std::size_t n)>;
bool WriteFileAtomically(const std::string& strPath, const std::function<void(const FileWriteFn&)>& fnProduce,
                         int& nError, bool* pbCreateFailed = nullptr);

// Whether the user may write an existing file or folder as the writer sees
// it: the system allows it, and, for the superuser too, it is not
// write-protected (some write permission bit is set).
bool UserMayWrite(const std::string& strPath);

// Tests only: while set (not 0), every write of the content fails with this
// error number, as on a full disk.
void SetAtomicWriteFailureForTests(int nError);
