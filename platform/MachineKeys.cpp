#include "platform/MachineKeys.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <cstdlib>

namespace pf
{
namespace
{
std::string g_strTestStore;

QString StorePath()
{
    return QString::fromStdString(GetMachineKeyStorePath());
}

// Backslashes separate the levels of a key name, as in the store's own form.
QString GroupOf(const std::string& strSubKey)
{
    QString strGroup = QString::fromStdString(strSubKey);
    strGroup.replace('\\', '/');
    return strGroup;
}

QString KeyOf(const std::string& strGroup, const std::string& strName)
{
    return QString::fromStdString(strGroup) + '/' + QString::fromStdString(strName);
}
} // namespace

std::string GetMachineKeyStorePath()
{
    if (!g_strTestStore.empty())
        return g_strTestStore;
    std::string strBase;
    if (const char* pszConfig = std::getenv("XDG_CONFIG_HOME"); pszConfig && *pszConfig == '/')
        strBase = pszConfig;
    else if (const char* pszHome = std::getenv("HOME"); pszHome && *pszHome)
        strBase = std::string(pszHome) + "/.config";
    else
        return {};
    return strBase + "/korvane/machine-keys.ini";
}

void SetMachineKeyStoreForTests(const std::string& strPath)
{
    g_strTestStore = strPath;
}

std::unique_ptr<MachineKey> MachineKey::Open(const std::string& strSubKey, bool bCreate)
{
    QString strPath = StorePath();
    if (strPath.isEmpty() || strSubKey.empty())
        return nullptr;
    QFileInfo info(strPath);
    if (!info.exists())
    {
        if (!bCreate || !QDir().mkpath(info.absolutePath()))
            return nullptr;
    }
    QSettings store(strPath, QSettings::IniFormat);
    if (!store.isWritable())
        return nullptr;
    return std::unique_ptr<MachineKey>(new MachineKey(GroupOf(strSubKey).toStdString()));
}

std::optional<std::string> MachineKey::GetString(const std::string& strName) const
{
    QSettings store(StorePath(), QSettings::IniFormat);
    QVariant value = store.value(KeyOf(m_strGroup, strName));
    if (!value.isValid())
        return std::nullopt;
    return value.toString().toStdString();
}

bool MachineKey::SetString(const std::string& strName, const std::string& strValue)
{
    QSettings store(StorePath(), QSettings::IniFormat);
    store.setValue(KeyOf(m_strGroup, strName), QString::fromStdString(strValue));
    store.sync();
    return store.status() == QSettings::NoError;
}

bool MachineKey::DeleteValue(const std::string& strName)
{
    QSettings store(StorePath(), QSettings::IniFormat);
    QString strKey = KeyOf(m_strGroup, strName);
    if (!store.contains(strKey))
        return false;
    store.remove(strKey);
    store.sync();
    return store.status() == QSettings::NoError && !store.contains(strKey);
}
} // namespace pf
