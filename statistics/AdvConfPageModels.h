#pragma once
// What the advanced statistics page and the configuration page of the
// statistics window show, without the windows: the per-slave telegram counts,
// the bus figures and the measuring time of the advanced page, the four
// configuration codes of every slave, the Hold/Go toggle, and the per-slave
// texts the statistics record keeps (the advanced text and the configuration
// text), which both refreshes renew whether or not their page is shown.
#include "statistics/StatisticsEvaluation.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>

class CMainFrameData;
class CStatisticsStore;

// Timers of the two pages while they are the active page. Timers are kept
// per window, so the advanced page's 2001 is its own and not the window's
// timer of the same id.
constexpr unsigned IDT_ADV_PAGE = 2001;
constexpr unsigned IDT_CONF_PAGE = 2004;
constexpr unsigned ADV_PAGE_TICK_MS = 287;
constexpr unsigned CONF_PAGE_TICK_MS = 300;

// ------------------------------------------------------------ advanced page

// What the advanced page's fields show after a refresh.
struct SAdvancedPageView
{
    std::array<std::string, 64> astrCount;   // master telegrams; empty for entry 32 and absent slaves
    std::array<std::string, 64> astrMissing; // telegrams without a good answer
    std::string strSnok;                     // slave telegrams without a master call
    std::string strCycle;                    // "1.23 ms" or "no Value"
    std::string strUasi;                     // "29.5 V"
    std::string strTime;                     // the measuring time
    bool operator==(const SAdvancedPageView&) const = default;
};

// The record's advanced text of every slave entry (32 untouched) from the
// live counts: the request total when there is one, "No Slave" for a slave
// never detected, else the text stays.
void RenewAdvancedRecordTexts(CStatisticsStore& d);
// Online and not on hold the measuring time runs: now less the run's start,
// 0 when the run has not started before now. A run whose start was not yet
// taken when the measurement started is timed from the measurement's start.
void AdvanceMeasuringTime(CStatisticsStore& d, bool bOffline, int32_t nNow);
// The fields from the display copies and the measuring time.
SAdvancedPageView AdvancedPageView(const CMainFrameData& d, bool bOffline);
// One refresh of the page: the record texts and the measuring time always,
// the fields only while the page is active (else nothing, and the page keeps
// what it shows). While the figures are held (the analyser stopped
// answering) the measuring time stands still.
std::optional<SAdvancedPageView> RefreshAdvancedPage(CMainFrameData& d, bool bOffline, bool bActive, bool bHeld,
                                                     int32_t nNow);

// Hold/Go: on hold the statistics run on and the button reads "H&old";
// otherwise they are held from now (the stop time is taken) and it reads
// "G&o". Returns the button's new string id.
unsigned ToggleStatisticsHold(CStatisticsStore& d, int32_t nNow);
// The button's string id for the current hold state.
unsigned HoldButtonStringId(const CStatisticsStore& d);

// ------------------------------------------------------------ configuration page

// The code text of slave entry nEntry (not 32) from the configuration
// answer: IO, ID, ID1 and ID2 as uppercase hexadecimal digits, "-" for a
// code marked not valid; a B slave shows only the low three bits of ID1.
std::string ConfigCodeText(const uint8_t (&abReply)[SLAVE_CONFIG_REPLY_SIZE], unsigned nEntry);

// What the configuration page's four code fields of each entry show; each
// text is one character or empty.
struct SConfigPageView
{
    std::array<std::array<std::string, 4>, 64> aCodes;
    bool operator==(const SConfigPageView&) const = default;
};

// One refresh of the page. Online, every slave detected since the Clear has
// its configuration text renewed in the store (B slaves too, whether or not
// the page is active, so the record always has them); a slave not in the
// displayed list gets "No Slave". The codes on display follow the answer
// unless on hold; offline they are the stored record's. Returns the fields
// while the page is active, else nothing.
std::optional<SConfigPageView> RefreshConfigPage(CMainFrameData& d,
                                                 const uint8_t (&abReply)[SLAVE_CONFIG_REPLY_SIZE],
                                                 bool bOffline, bool bActive);

// The first four characters of a text, one each (a character of more than
// one byte stays whole); empty places for a shorter text.
std::array<std::string, 4> FirstFourCharacters(const std::string& strText);
