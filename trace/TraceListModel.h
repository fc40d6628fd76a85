#pragma once
// What the trace list shows, window-free: the eight columns with their
// headers and widths, each cell's text formatted on demand from a decoded
// row, the row colours, the window caption with the trigger time, and the
// arithmetic of the list's activation, scrolling and selection. The list view
// only asks and paints, so a 256,000-row trace never builds strings for rows
// that are not shown.
#include "trace/TraceDecode.h"
#include "trace/TraceWord.h"

#include <cstddef>
#include <cstdint>
#include <string>

class CMainFrameData;

constexpr unsigned TRACE_LIST_COLUMNS = 8;
constexpr unsigned IDS_MASTER_REQUESTS = 186;
constexpr unsigned IDS_ANALYSIS = 40045;
constexpr unsigned IDS_OPT_TRACE_TRIGGER = 40001;
constexpr unsigned IDS_TRACE_NOT_SAVED = 40046;
constexpr unsigned IDS_LANGUAGE_CODE = 132;

// "No time difference" of m_dDeltaTime: 2^64.
constexpr double TRACE_NO_DELTA_TIME = 18446744073709551616.0;

// Header text and initial width of a column.
std::string TraceListHeader(unsigned nColumn);
int TraceListInitialWidth(unsigned nColumn);

// The trace window opens at (0, 0) this high, and as wide as its columns
// (each but the last with its 2-pixel grid line) and 17 pixels for the
// frame and the scroll bar.
constexpr int TRACE_FRAME_HEIGHT = 550;
int TraceFrameWidth(const int anColumnWidth[TRACE_LIST_COLUMNS]);

// The cell text of row for a column 0..7, written into pBuf (at most
// nBufSize bytes with the terminating zero, cut to fit); returns its length.
std::size_t FormatTraceCell(const STraceRow& row, unsigned nColumn, char* pBuf, std::size_t nBufSize);
std::string FormatTraceCell(const STraceRow& row, unsigned nColumn);

// Background of a row: the trigger row red, the others alternating.
struct SRgb
{
    uint8_t r, g, b;
    bool operator==(const SRgb&) const = default;
};
SRgb TraceRowColour(int64_t nRow, int64_t nTriggerRow);

// The caption of the trace window: strBase, extended by the latest of the
// three trigger times when one is set ("( <trigger label> -  dd/mm/yyyy
// hh:mm:ss )", year first when bYearFirst). Local time.
std::string TraceWindowCaption(const std::string& strBase, const int32_t anTriggerTime[3],
                               const std::string& strTriggerLabel, bool bYearFirst);

// The state of one trace list and what its events do to it and to the store.
class CTraceListState
{
  public:
    STraceRebuildState m_rebuild; // trigger row, go-to row, time accumulator
    bool m_bScrollPending = false;
    bool m_bFirstScroll = true;
    bool m_bInDestroy = false;

    // Activation: whether the rows must be rebuilt (and the list refreshed).
    // Sets bit value 1 of m_nActiveViews and clears the options flag.
    bool OnActivate(CMainFrameData& data);
    void OnDeactivate(CMainFrameData& data);

    // The paint pass's scroll: the row to bring to the top (-1 none) when a
    // scroll is due; clears the pending scroll and the refresh flag.
    // bScroll tells whether to scroll at all.
    int64_t TakeScrollTarget(CMainFrameData& data, bool& bScroll);

    // Selection changed to nRow (-1 none): the go-to row, the go-to position
    // for the application (returned) and the store's dT.
    int64_t OnSelectionChanged(CMainFrameData& data, int64_t nRow);
};

// The number a "Pos." cell starts with (0 when it starts with none).
int64_t ParsePositionText(const std::string& strText);
