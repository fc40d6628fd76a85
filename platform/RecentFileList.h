#pragma once
// A recent-file list kept in the profile: entries "<format>" numbered from 1
// in a section, shown in a menu from a first command id on.
#include <functional>
#include <string>
#include <vector>

class QAction;
class QMenu;

namespace pf
{
class RecentFileList
{
public:
    RecentFileList(unsigned nStart, const std::string& section, const std::string& entryFormat, int nSize,
                   int nMaxDisplayLength);

    void ReadList();
    // False when the profile could not be written.
    bool WriteList() const;
    // Puts a path first (moving it when it is already in the list).
    void Add(const std::string& path);
    void Remove(int nIndex);
    int GetSize() const { return static_cast<int>(m_paths.size()); }
    const std::string& operator[](int nIndex) const { return m_paths[static_cast<std::size_t>(nIndex)]; }
    // The text shown in the menu: the path shortened to the display length.
    std::string GetDisplayName(int nIndex) const;
    // Rewrites the recent-file items of a menu: the item with the first id
    // becomes entry 1, items made by makeAction(id) for the following entries
    // follow it up to the first empty one; with an empty list the first item
    // stays, disabled, with its own text.
    void UpdateMenu(QMenu* pMenu, unsigned nFirstId, const std::function<QAction*(unsigned)>& makeAction) const;

private:
    std::string EntryName(int nIndex) const;

    unsigned m_nStart;
    std::string m_section;
    std::string m_format;
    int m_nMaxDisplay;
    std::vector<std::string> m_paths; // always nSize entries, empty ones allowed
};
} // namespace pf
