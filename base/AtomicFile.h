#pragma once
// Files the user keeps (traces, statistics, protocols, the settings) are
// written whole or not at all: a temporary file beside the target, flushed
// to the disk, then renamed over it. A failure leaves the old file as it was.
#include <string>

// False on failure with errno's value in nError; pbCreateFailed (optional)
// tells that not even the temporary file could be made (a folder that is
// missing or not writable).
bool WriteFileAtomically(const std::string& strPath, const std::string& strContent, int& nError,
                         bool* pbCreateFailed = nullptr);
