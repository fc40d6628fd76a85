#include "base/FileMessage.h"

#include "base/StringTable.h"

#include <cctype>
#include <cerrno>
#include <cstring>

namespace
{
constexpr unsigned IDS_CANT_OPEN_FILE = 40025;
}

std::string FileErrorReason(int nError)
{
    switch (nError)
    {
    case 0:
        return "unknown error";
    case ENODEV:
        return "not a regular file";
    default:
        break;
    }
    std::string s = std::strerror(nError);
    // The system's texts begin a sentence; here they follow the path.
    if (!s.empty() && std::isupper(static_cast<unsigned char>(s[0])) &&
        !(s.size() > 1 && std::isupper(static_cast<unsigned char>(s[1]))))
        s[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(s[0])));
    return s;
}

std::string FileMessageText(const std::string& strMessage, const std::string& strPath,
                            const std::string& strReason)
{
    return strMessage + "\n\n" + strPath + "\n" + strReason;
}

std::string CantOpenFileText(const std::string& strPath, const std::string& strReason)
{
    std::string strMessage = LoadResString(IDS_CANT_OPEN_FILE);
    if (strMessage.empty())
        strMessage = "Can't open file.";
    return FileMessageText(strMessage, strPath, strReason);
}

std::string CantOpenFileText(const std::string& strPath, int nError)
{
    return CantOpenFileText(strPath, FileErrorReason(nError));
}

std::string DamagedAtLineReason(std::size_t nLine)
{
    return "the file is damaged at line " + std::to_string(nLine);
}
