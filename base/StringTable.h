#pragma once
// The string table of the current resource source. The window layer loads
// it from the language library (or the program's own English copy); logic
// and tests read texts by id without any window.
#include <map>
#include <string>

// Parses the table's text form: "<id><TAB><text>" per line, \n \t \\ escapes,
// '#' comment lines. Malformed lines are skipped.
std::map<unsigned, std::string> ParseStringTable(const std::string& strText);
// Makes a parsed table the current one.
void SetStringTable(std::map<unsigned, std::string> table);
// Reads a table file (tests use the one in the source tree); false when unreadable.
bool LoadStringTableFile(const std::string& strPath);
// The text of a string id; empty when the table has none.
std::string LoadResString(unsigned nId);
