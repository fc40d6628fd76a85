#include "platform/Resources.h"
#include "base/BoundedRead.h"

#include <QFile>
#include <QUiLoader>
#include <QWidget>
#include <cstring>
#include <dlfcn.h>
#include <elf.h>
#include <link.h>
#include <sstream>
#include <sys/stat.h>

namespace pf
{
namespace
{
void* g_hLibrary = nullptr;
std::string g_strRoot = ":/own";

using RootFn = const char* (*)();

std::vector<std::string> SplitTabs(const std::string& line)
{
    std::vector<std::string> fields;
    std::size_t start = 0;
    while (true)
    {
        auto nTab = line.find('\t', start);
        if (nTab == std::string::npos)
        {
            fields.push_back(line.substr(start));
            return fields;
        }
        fields.push_back(line.substr(start, nTab - start));
        start = nTab + 1;
    }
}

std::string Unescape(const std::string& s)
{
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i)
    {
        if (s[i] == '\\' && i + 1 < s.size())
        {
            char c = s[++i];
            out += c == 't' ? '\t' : c == 'n' ? '\n' : c;
        }
        else
            out += s[i];
    }
    return out;
}

unsigned ToId(const std::string& s)
{
    try
    {
        return static_cast<unsigned>(std::stoul(s));
    }
    catch (...)
    {
        return 0;
    }
}

// The lines of menus.txt, without comments and blank lines, tab-split.
std::vector<std::vector<std::string>> MenuFileLines()
{
    std::vector<std::vector<std::string>> lines;
    std::istringstream in(ReadResourceFile("menus.txt"));
    std::string line;
    while (std::getline(in, line))
    {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        auto nFirst = line.find_first_not_of(" \t");
        if (nFirst == std::string::npos || line[nFirst] == '#')
            continue;
        lines.push_back(SplitTabs(line.substr(nFirst)));
    }
    return lines;
}

// The body lines of the block "<keyword> <id>" up to its END (nesting counted).
std::vector<std::vector<std::string>> Block(const std::string& keyword, unsigned nId)
{
    auto lines = MenuFileLines();
    for (std::size_t i = 0; i < lines.size(); ++i)
    {
        if (lines[i][0] == keyword && lines[i].size() > 1 && ToId(lines[i][1]) == nId)
        {
            std::vector<std::vector<std::string>> body;
            int depth = 1;
            for (std::size_t j = i + 1; j < lines.size(); ++j)
            {
                const auto& f = lines[j];
                if (f[0] == "END" && --depth == 0)
                    return body;
                if (f[0] == "POPUP")
                    ++depth;
                body.push_back(f);
            }
            return body;
        }
    }
    return {};
}

std::vector<MenuEntry> ParseMenu(const std::vector<std::vector<std::string>>& body, std::size_t& i)
{
    std::vector<MenuEntry> entries;
    while (i < body.size())
    {
        const auto& f = body[i++];
        if (f[0] == "END")
            return entries;
        MenuEntry e;
        if (f[0] == "SEPARATOR")
            e.kind = MenuEntry::Separator;
        else if (f[0] == "POPUP")
        {
            e.kind = MenuEntry::Popup;
            e.text = f.size() > 1 ? Unescape(f[1]) : "";
            e.children = ParseMenu(body, i);
        }
        else if (f[0] == "ITEM" && f.size() > 2)
        {
            e.nId = ToId(f[1]);
            // The text may itself hold a tab before its shortcut.
            std::string text = f[2];
            for (std::size_t k = 3; k < f.size(); ++k)
                text += "\t" + f[k];
            e.text = Unescape(text);
        }
        else
            continue;
        entries.push_back(std::move(e));
    }
    return entries;
}

void LoadStringsOfRoot()
{
    SetStringTable(ParseStringTable(ReadResourceFile("strings.txt")));
}

// Whether [nOffset, nOffset + nSize) lies inside a file of nFile bytes.
bool Inside(uint64_t nOffset, uint64_t nSize, uint64_t nFile)
{
    return nOffset <= nFile && nSize <= nFile - nOffset;
}

// The loader maps a library's segments straight from the file: one that was
// cut short (a broken copy) would fault inside the loader when a page past
// its end is touched. So its headers are checked first: a shared object of
// this machine whose headers and segments all lie inside the file.
bool IsCompleteLibrary(const std::string& b, std::string& strWhy)
{
    using Ehdr = ElfW(Ehdr);
    using Phdr = ElfW(Phdr);
    using Shdr = ElfW(Shdr);
    auto refuse = [&](const char* pszWhy)
    {
        strWhy = pszWhy;
        return false;
    };
    Ehdr eh{};
    if (b.size() < sizeof eh)
        return refuse("too short to be a library");
    std::memcpy(&eh, b.data(), sizeof eh);
    const bool bNative =
        eh.e_ident[EI_CLASS] == (sizeof(void*) == 8 ? ELFCLASS64 : ELFCLASS32) &&
        eh.e_ident[EI_DATA] == (__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__ ? ELFDATA2LSB : ELFDATA2MSB);
    if (std::memcmp(eh.e_ident, ELFMAG, SELFMAG) != 0 || !bNative || eh.e_type != ET_DYN)
        return refuse("not a library of this system");
    const uint64_t nFile = b.size();
    if (eh.e_phentsize != sizeof(Phdr) || !Inside(eh.e_phoff, uint64_t(eh.e_phnum) * sizeof(Phdr), nFile))
        return refuse("its program headers lie outside the file");
    for (unsigned i = 0; i < eh.e_phnum; ++i)
    {
        Phdr ph{};
        std::memcpy(&ph, b.data() + eh.e_phoff + i * sizeof ph, sizeof ph);
        if (ph.p_type != PT_NULL && !Inside(ph.p_offset, ph.p_filesz, nFile))
            return refuse("a segment lies outside the file (the file is cut short)");
    }
    if (eh.e_shoff != 0 &&
        (eh.e_shentsize != sizeof(Shdr) || !Inside(eh.e_shoff, uint64_t(eh.e_shnum) * sizeof(Shdr), nFile)))
        return refuse("its section headers lie outside the file (the file is cut short)");
    return true;
}
} // namespace

std::string ReadResourceFile(const std::string& strRelativePath)
{
    QFile file(QString::fromStdString(g_strRoot + "/" + strRelativePath));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QByteArray bytes = file.readAll();
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

bool LoadLanguageLibrary(const std::string& strPath, std::string* pstrError)
{
    auto fail = [&](const std::string& why) {
        if (pstrError)
            *pstrError = why;
        return false;
    };
    struct stat st{};
    if (stat(strPath.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return fail("not found: " + strPath);
    std::string strBytes;
    if (ReadBoundedFile(strPath, strBytes) != EBoundedRead::Ok)
        return fail("cannot be read: " + strPath);
    if (std::string strWhy; !IsCompleteLibrary(strBytes, strWhy))
        return fail(strWhy + ": " + strPath);
    strBytes = {};
    FreeLanguageLibrary();
    void* h = dlopen(strPath.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!h)
    {
        const char* err = dlerror();
        return fail(err ? err : "cannot be loaded");
    }
    auto root = reinterpret_cast<RootFn>(dlsym(h, "korvane_language_library"));
    if (!root || !root())
    {
        dlclose(h);
        return fail("not a language library: " + strPath);
    }
    g_hLibrary = h;
    g_strRoot = root();
    if (!QFile::exists(QString::fromStdString(g_strRoot + "/strings.txt")))
    {
        FreeLanguageLibrary();
        return fail("the language library carries no string table");
    }
    LoadStringsOfRoot();
    return true;
}

void FreeLanguageLibrary()
{
    if (g_hLibrary)
    {
        dlclose(g_hLibrary);
        g_hLibrary = nullptr;
    }
    UseOwnResources();
}

bool LanguageLibraryLoaded()
{
    return g_hLibrary != nullptr;
}

void UseOwnResources()
{
    g_strRoot = ":/own";
    LoadStringsOfRoot();
}

std::string ResourceRoot()
{
    return g_strRoot;
}

std::vector<MenuEntry> LoadMenuResource(unsigned nId)
{
    auto body = Block("MENU", nId);
    std::size_t i = 0;
    return ParseMenu(body, i);
}

std::vector<AccelEntry> LoadAcceleratorResource(unsigned nId)
{
    std::vector<AccelEntry> accels;
    for (const auto& f : Block("ACCELERATORS", nId))
        if (f.size() >= 2)
            accels.push_back({ToId(f[0]), f[1]});
    return accels;
}

std::vector<ToolButtonEntry> LoadToolBarResource(unsigned nId)
{
    std::vector<ToolButtonEntry> buttons;
    for (const auto& f : Block("TOOLBAR", nId))
    {
        ToolButtonEntry b;
        if (f[0] == "SEPARATOR")
            b.bSeparator = true;
        else
        {
            b.nId = ToId(f[0]);
            b.icon = f.size() > 1 ? f[1] : "";
            b.tip = f.size() > 2 ? Unescape(f[2]) : "";
        }
        buttons.push_back(b);
    }
    return buttons;
}

QIcon LoadIconResource(const std::string& strName)
{
    return QIcon(QString::fromStdString(g_strRoot + "/icons/" + strName));
}

QWidget* LoadDialogTemplate(unsigned nId, QWidget* pParent)
{
    QFile file(QString::fromStdString(g_strRoot + "/dialogs/" + std::to_string(nId) + ".ui"));
    if (!file.open(QIODevice::ReadOnly))
        return nullptr;
    QUiLoader loader;
    return loader.load(&file, pParent);
}
} // namespace pf
