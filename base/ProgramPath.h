#pragma once
// The folder the program file stands in: the settings file, the language
// library, "default.stx" and the help file live beside the program.
#include <string>

std::string GetProgramPath();   // full path of the running program file
std::string GetProgramFolder(); // its folder, without a trailing separator
// The user's own configuration folder of the program, where what the program
// writes goes when its own folder cannot be written (an installed program):
// $XDG_CONFIG_HOME/Korvane, else ~/.config/Korvane. Empty without a home.
std::string GetUserConfigFolder();
// Whether the program may create and replace files in the folder.
bool IsFolderWritable(const std::string& strFolder);
// Makes the folder and its missing parents; true when it exists afterwards.
bool MakeFolders(const std::string& strFolder);
// Tests point the program folder somewhere else; an empty text restores it.
void SetProgramFolderForTests(const std::string& strFolder);
