#pragma once
// Every message about a file says which file and why, in words the user can
// act on: the program's own message, the path, and the reason.
#include <string>

// The reason for a system error number: the system's own text, except for
// ENODEV, which the program itself uses for what is not a regular file.
std::string FileErrorReason(int nError);

// strMessage, a blank line, the path, and on the next line the reason.
std::string FileMessageText(const std::string& strMessage, const std::string& strPath,
                            const std::string& strReason);

// The program's message that a file cannot be opened or created (string
// 40025), with the path and the reason.
std::string CantOpenFileText(const std::string& strPath, const std::string& strReason);
std::string CantOpenFileText(const std::string& strPath, int nError);

// The reason for a file that holds something the program cannot read at a
// given line.
std::string DamagedAtLineReason(std::size_t nLine);
