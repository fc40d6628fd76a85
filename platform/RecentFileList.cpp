#include "platform/RecentFileList.h"
#include "platform/Profile.h"

#include <QAction>
#include <QMenu>
#include <cstdio>

namespace pf
{
RecentFileList::RecentFileList(unsigned nStart, const std::string& section, const std::string& entryFormat,
                               int nSize, int nMaxDisplayLength)
    : m_nStart(nStart), m_section(section), m_format(entryFormat), m_nMaxDisplay(nMaxDisplayLength),
      m_paths(static_cast<std::size_t>(nSize > 0 ? nSize : 0))
{
}

std::string RecentFileList::EntryName(int nIndex) const
{
    char sz[64];
    std::snprintf(sz, sizeof(sz), m_format.c_str(), nIndex + 1);
    return sz;
}

void RecentFileList::ReadList()
{
    for (std::size_t i = 0; i < m_paths.size(); ++i)
        m_paths[i] = Profile::GetString(m_section, EntryName(static_cast<int>(i)));
}

bool RecentFileList::WriteList() const
{
    for (std::size_t i = 0; i < m_paths.size(); ++i)
        Profile::WriteString(m_section, EntryName(static_cast<int>(i)), m_paths[i]);
    return Profile::Sync();
}

void RecentFileList::Add(const std::string& path)
{
    if (m_paths.empty() || path.empty())
        return;
    std::size_t nFound = m_paths.size() - 1;
    for (std::size_t i = 0; i < m_paths.size(); ++i)
        if (m_paths[i] == path)
        {
            nFound = i;
            break;
        }
    for (std::size_t i = nFound; i > 0; --i)
        m_paths[i] = m_paths[i - 1];
    m_paths[0] = path;
}

void RecentFileList::Remove(int nIndex)
{
    if (nIndex < 0 || nIndex >= GetSize())
        return;
    m_paths.erase(m_paths.begin() + nIndex);
    m_paths.push_back({});
}

std::string RecentFileList::GetDisplayName(int nIndex) const
{
    const std::string& path = (*this)[nIndex];
    if (static_cast<int>(path.size()) <= m_nMaxDisplay)
        return path;
    // Keep the file name whole and as much of the start as fits.
    auto nSlash = path.rfind('/');
    std::string name = nSlash == std::string::npos ? path : path.substr(nSlash + 1);
    if (static_cast<int>(name.size()) + 4 >= m_nMaxDisplay)
        return name;
    std::size_t nHead = static_cast<std::size_t>(m_nMaxDisplay) - name.size() - 4;
    return path.substr(0, nHead) + ".../" + name;
}

void RecentFileList::UpdateMenu(QMenu* pMenu, unsigned nFirstId,
                                const std::function<QAction*(unsigned)>& makeAction) const
{
    if (!pMenu)
        return;
    QAction* first = nullptr;
    for (QAction* a : pMenu->actions())
    {
        if (a->property("recentExtra").toBool())
        {
            pMenu->removeAction(a);
            a->deleteLater();
        }
        else if (a->property("cmdId").toUInt() == nFirstId)
            first = a;
    }
    if (!first)
        return;
    if (!first->property("originalText").isValid())
        first->setProperty("originalText", first->text());
    if (m_paths.empty() || m_paths[0].empty())
    {
        first->setText(first->property("originalText").toString());
        first->setEnabled(false);
        return;
    }
    // Item k carries command nFirstId + k and opens entry k + 1; the list
    // ends at its first empty entry.
    auto actions = pMenu->actions();
    int nPos = actions.indexOf(first);
    QAction* before = nPos + 1 < actions.size() ? actions[nPos + 1] : nullptr;
    for (std::size_t k = 0; k < m_paths.size() && !m_paths[k].empty(); ++k)
    {
        QAction* a = first;
        if (k > 0)
        {
            a = makeAction(nFirstId + static_cast<unsigned>(k));
            a->setProperty("cmdId", nFirstId + static_cast<unsigned>(k));
            a->setProperty("recentExtra", true);
            pMenu->insertAction(before, a);
        }
        a->setText(QString("&%1 %2").arg(k + 1).arg(QString::fromStdString(GetDisplayName(static_cast<int>(k)))));
        a->setEnabled(true);
    }
}
} // namespace pf
