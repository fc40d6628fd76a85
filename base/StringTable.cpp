#include "base/StringTable.h"
#include "base/BoundedRead.h"

#include <mutex>
#include <sstream>

namespace
{
std::mutex g_tableMutex;
std::map<unsigned, std::string> g_table;

std::string Unescape(const std::string& s)
{
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size(); ++i)
    {
        if (s[i] == '\\' && i + 1 < s.size())
        {
            char c = s[++i];
            out += c == 'n' ? '\n' : c == 't' ? '\t' : c;
        }
        else
            out += s[i];
    }
    return out;
}
} // namespace

std::map<unsigned, std::string> ParseStringTable(const std::string& strText)
{
    std::map<unsigned, std::string> table;
    std::istringstream in(strText);
    std::string line;
    while (std::getline(in, line))
    {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty() || line[0] == '#')
            continue;
        auto nTab = line.find('\t');
        if (nTab == std::string::npos || nTab == 0)
            continue;
        unsigned long nId = 0;
        bool bDigits = true;
        for (std::size_t i = 0; i < nTab; ++i)
        {
            if (line[i] < '0' || line[i] > '9' || nId > 0xFFFFFFu)
            {
                bDigits = false;
                break;
            }
            nId = nId * 10 + static_cast<unsigned>(line[i] - '0');
        }
        if (bDigits)
            table[static_cast<unsigned>(nId)] = Unescape(line.substr(nTab + 1));
    }
    return table;
}

void SetStringTable(std::map<unsigned, std::string> table)
{
    std::lock_guard<std::mutex> lock(g_tableMutex);
    g_table = std::move(table);
}

bool LoadStringTableFile(const std::string& strPath)
{
    std::string text;
    if (ReadBoundedFile(strPath, text) != EBoundedRead::Ok)
        return false;
    SetStringTable(ParseStringTable(text));
    return true;
}

std::string LoadResString(unsigned nId)
{
    std::lock_guard<std::mutex> lock(g_tableMutex);
    auto it = g_table.find(nId);
    return it == g_table.end() ? std::string() : it->second;
}
