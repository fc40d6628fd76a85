#pragma once
// Small helpers on file names shared by every file dispatch.
#include <string>

// The last three characters of a path in lower case: what file dispatches
// decide on. The path itself keeps its case, since file names here are
// case-sensitive.
std::string LowerExtension(const std::string& path);
