#pragma once
// "Can this library be loaded?" for the start-up checks. The libraries are
// asked for by their Windows names and answered for the library that stands
// in for each here ("msxml3.dll": the XML parser we use, libxml2).
#include <string>

namespace pf
{
// Loads the library and frees it again at once; true when it loaded.
bool CanLoadLibrary(const std::string& strLibrary);
// The platform's library that answers for a Windows name: a mapped one, else
// the name with ".dll" replaced by ".so".
std::string PlatformLibraryName(const std::string& strLibrary);
// Tests answer a name with another library (a missing one, to play a machine
// without it); an empty text restores the built-in answer.
void MapLibraryForTests(const std::string& strLibrary, const std::string& strPlatformLibrary);
} // namespace pf
