#pragma once
// The key store of the local machine, as the setup launcher uses it: string
// values under keys named with backslashes ("Software\...\Run"). It is one
// file in the user's configuration folder ($XDG_CONFIG_HOME, else ~/.config,
// then korvane/machine-keys.ini); tests point it elsewhere. Keys exist
// implicitly: a key is a name under which values are kept.
#include <memory>
#include <optional>
#include <string>

namespace pf
{
class MachineKey
{
  public:
    // Opens a key for reading and setting values; bCreate makes the store
    // when it does not exist yet. Null when the store cannot be written (or,
    // without bCreate, does not exist).
    static std::unique_ptr<MachineKey> Open(const std::string& strSubKey, bool bCreate);

    std::optional<std::string> GetString(const std::string& strName) const;
    bool SetString(const std::string& strName, const std::string& strValue);
    // True only when the value existed and is gone from the store.
    bool DeleteValue(const std::string& strName);

  private:
    explicit MachineKey(std::string strGroup) : m_strGroup(std::move(strGroup)) {}
    std::string m_strGroup;
};

// The file of the store.
std::string GetMachineKeyStorePath();
// Tests give the store its own file; an empty text returns to the default.
void SetMachineKeyStoreForTests(const std::string& strPath);
} // namespace pf
