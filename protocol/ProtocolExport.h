#pragma once
// The test protocol as tab-separated text (.txt): the texts of the printed
// protocol, one element a line, the table columns separated by tabs.
#include <string>

class CTestProtocol;

// The export's text with bare line feeds; the file holds CR LF for each.
std::string BuildProtocolExportText(const CTestProtocol& protocol);
