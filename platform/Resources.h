#pragma once
// The resource source of the program: the language library beside the
// program (a loadable module whose embedded resources hold the string table,
// menus, accelerators, toolbars, dialog templates and icons), or the
// program's own English copy.
#include "base/StringTable.h"

#include <QIcon>
#include <string>
#include <vector>

class QWidget;

namespace pf
{
// Loads the language library at strPath and makes it the resource source.
// False (with a reason) when the file is missing, cannot be loaded, is not a
// language library, or carries no string table.
bool LoadLanguageLibrary(const std::string& strPath, std::string* pstrError = nullptr);
// Frees the library and returns to the program's own resources.
void FreeLanguageLibrary();
bool LanguageLibraryLoaded();
// Makes the program's own copy the resource source (loads its string table).
void UseOwnResources();
// ":/lang" or ":/own".
std::string ResourceRoot();

inline std::string LoadString(unsigned nId)
{
    return LoadResString(nId);
}

struct MenuEntry
{
    enum Kind
    {
        Item,
        Popup,
        Separator
    } kind = Item;
    unsigned nId = 0;
    std::string text; // "&File", or "Online &Statistics\tCtrl+S"
    std::vector<MenuEntry> children;
};

struct AccelEntry
{
    unsigned nId = 0;
    std::string keys; // portable key sequence text, "Ctrl+S"
};

struct ToolButtonEntry
{
    bool bSeparator = false;
    unsigned nId = 0;
    std::string icon;
    std::string tip;
};

// Menu bar nId; empty when the resource has none.
std::vector<MenuEntry> LoadMenuResource(unsigned nId);
std::vector<AccelEntry> LoadAcceleratorResource(unsigned nId);
std::vector<ToolButtonEntry> LoadToolBarResource(unsigned nId);
// An icon file of the resource's icons folder ("new.svg").
QIcon LoadIconResource(const std::string& strName);
// A dialog template: the Designer form "dialogs/<nId>.ui" of the resource,
// loaded into a widget; null when missing.
QWidget* LoadDialogTemplate(unsigned nId, QWidget* pParent);
// Raw bytes of a resource file below the root; empty when missing.
std::string ReadResourceFile(const std::string& strRelativePath);
} // namespace pf
