#pragma once
// Files the user keeps (traces, statistics, protocols, the settings) are
// written whole or not at all: a temporary file beside the target, flushed
// to the disk, then renamed over it. A failure leaves the old file as it was.
#include <cstddef>
#include <functional>
#include <string>

// False on failure with errno's value in nError; pbCreateFailed (optional)
// tells that not even the temporary file could be made (a folder that is
// missing or not writable).
bool WriteFileAtomically(const std::string& strPath, const std::string& strContent, int& nError,
                         bool* pbCreateFailed = nullptr);

// The same for content made piece by piece (large exports need not be held
// whole in memory): fnProduce hands each piece to the function it gets,
// which returns false once writing has failed; fnProduce may stop then.
using FileWriteFn = std::function<bool(const char* p, std::size_t n)>;
bool WriteFileAtomically(const std::string& strPath, const std::function<void(const FileWriteFn&)>& fnProduce,
                         int& nError, bool* pbCreateFailed = nullptr);
