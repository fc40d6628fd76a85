#pragma once
// A per-user folder for small state that must survive a reboot (the shared
// temporary folder is cleared at boot and anyone may write there):
// $XDG_STATE_HOME/korvane/, else ~/.local/state/korvane/. It is created
// private to the user when missing.
#include <string>

namespace pf
{
// The folder with a trailing '/'; empty when it is not known: no home, a
// path of more than 1,000 characters, or a folder that cannot be made (or,
// without bCreate, does not exist yet) or is not a directory of this user.
std::string GetStateFolder(bool bCreate = true);
// Tests use their own folder (it must exist); an empty text returns to the default.
void SetStateFolderForTests(const std::string& strFolder);

// Opens a file of that folder without following a link in its last step and
// only when it is a plain file; -1 otherwise. Writing creates it (mode 0600)
// or empties it.
int OpenStateFileForReading(const std::string& strPath);
int OpenStateFileForWriting(const std::string& strPath);
} // namespace pf
