#include "base/FileMessage.h"

#include "base/StringTable.h"

#include <cctype>
#include <cerrno>
#include <cstring>

namespace
{
constexpr unsigned IDS_CANT_OPEN_FILE = 40025;
constexpr unsigned IDS_NOT_A_REGULAR_FILE = 40422;
constexpr unsigned IDS_DAMAGED_AT_LINE = 40423;

// The program's own text, or its English wording while no string table is
// loaded (the window-free tests).
std::string OwnText(unsigned nId, const char* pszEnglish)
{
    std::string s = LoadResString(nId);
    return s.empty() ? std::string(pszEnglish) : s;
}
} // namespace

std::string FileErrorReason(int nError)
{
    switch (nError)
    {
    case 0:
        return "unknown error";
    case ENODEV:
        return OwnText(IDS_NOT_A_REGULAR_FILE, "not a regular file");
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
    return FileMessageText(OwnText(IDS_CANT_OPEN_FILE, "Can't open file."), strPath, strReason);
}

std::string CantOpenFileText(const std::string& strPath, int nError)
{
    return CantOpenFileText(strPath, FileErrorReason(nError));
}

std::string DamagedAtLineReason(std::size_t nLine)
{
    std::string s = OwnText(IDS_DAMAGED_AT_LINE, "the file is damaged at line %u");
    const std::size_t nAt = s.find("%u");
    if (nAt != std::string::npos)
        s.replace(nAt, 2, std::to_string(nLine));
    return s;
}
