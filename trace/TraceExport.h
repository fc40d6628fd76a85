#pragma once
// The trace export: the decoded rows of the last rebuild, as the view filter
// left them, as tab-separated text for spreadsheets, followed by the safety
// monitor's report table while a monitor exists. Every line ends in "\r\n".
// The data store's ExportTrace writes the file (whole or not at all) and
// reports failures; the text itself is made here, for tests and benchmarks.
#include <cstdint>
#include <string>

class CMainFrameData;
struct SRawTraceWord;

#include "base/AtomicFile.h"

// The whole file, handed to fnWrite a piece at a time (stops when it fails).
void ProduceTraceExport(const CMainFrameData& data, const FileWriteFn& fnWrite);
// The whole file as one text.
std::string FormatTraceExport(const CMainFrameData& data);

// The 16-bit word of the last column: D3..D0, I3..I0, I4, A4..A0 and CB from
// bit 0 up, bit 15 set for an event word.
uint16_t TraceExportWord(const SRawTraceWord& word);
