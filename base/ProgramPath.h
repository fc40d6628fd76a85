#pragma once
// The folder the program file stands in: the settings file, the language
// library, "default.stx" and the help file live beside the program.
#include <string>

std::string GetProgramPath();   // full path of the running program file
std::string GetProgramFolder(); // its folder, without a trailing separator
// Tests point the program folder somewhere else; an empty text restores it.
void SetProgramFolderForTests(const std::string& strFolder);
