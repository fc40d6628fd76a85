#pragma once
// The user's profile (the framework's registry settings of the current user):
// an INI file "<key>/<application>.ini" in the user's configuration folder.
#include <string>
#include <vector>

namespace pf
{
class Profile
{
public:
    // Chooses the folder key ("Korvane") and the application name.
    static void SetRegistryKey(const std::string& strKey, const std::string& strApp);
    static std::string FilePath();

    static std::string GetString(const std::string& section, const std::string& entry, const std::string& def = "");
    static bool WriteString(const std::string& section, const std::string& entry, const std::string& value);
    static int GetInt(const std::string& section, const std::string& entry, int def);
    static bool WriteInt(const std::string& section, const std::string& entry, int value);
    static bool GetBinary(const std::string& section, const std::string& entry, std::vector<unsigned char>& out);
    static bool WriteBinary(const std::string& section, const std::string& entry,
                            const std::vector<unsigned char>& value);
    // False when the profile could not be written (an unwritable folder).
    static bool Sync();
};
} // namespace pf
