#pragma once
// What the overview pages and the data page of the statistics window show
// for each slave entry, from the store's display copies: the status of a
// slave with its text and colours, the legend, the address labels and the
// data bits. Window-free: the pages only paint what these return.
#include <cstdint>
#include <string>

class CStatisticsStore;

enum class EOverviewState : uint8_t
{
    Empty,   // no text, the default colours
    Green,   // "    Green   "
    Warning, // "  Warning "
    Error,   // "     Error    "
    Inactive // "  Inactive  " (grey, white text)
};

// The first overview page: the worst level reached since the last Clear.
// A slave detected and in data exchange shows its highest level; one that
// was in data exchange and has dropped out is an error whatever its level;
// one detected but never in data exchange is inactive; one never detected
// shows nothing. Entry 32 (no slave) is always empty.
EOverviewState OverviewWorstState(const CStatisticsStore& d, unsigned nEntry);
// The overview page with the hold time: the current level, which the main
// timer keeps raised for the hold time. Only slaves in the held list show;
// one held but no longer in data exchange is inactive while still detected
// and an error when it is gone.
EOverviewState OverviewHeldState(const CStatisticsStore& d, unsigned nEntry);

// String id of a state's text; 0 for the empty text.
unsigned OverviewStateStringId(EOverviewState state);
std::string OverviewStateText(EOverviewState state);

// Colours as 0xRRGGBB.
constexpr uint32_t OVERVIEW_GREEN = 0x00FF00;
constexpr uint32_t OVERVIEW_YELLOW = 0xFFFF00;
constexpr uint32_t OVERVIEW_RED = 0xFF0000;
constexpr uint32_t OVERVIEW_GREY = 0x646464;
constexpr uint32_t OVERVIEW_WHITE = 0xFFFFFF;

// The text background (behind the text cell only, blanks included) and the
// text colour of a state; bDefault: the control's own colours.
struct SCellColours
{
    bool bDefault = true;
    bool bTextColour = false; // the text colour is set (else the default)
    uint32_t nBack = 0;
    uint32_t nText = 0;
    bool operator==(const SCellColours&) const = default;
};
SCellColours OverviewStateColours(EOverviewState state);
// A status field while its figures are held (the analyser stopped
// answering): the text stays, the state's colour goes; an empty field keeps
// the control's own colours.
constexpr uint32_t OVERVIEW_HELD_BACK = 0xC0C0C0;
constexpr uint32_t OVERVIEW_HELD_TEXT = 0x404040;
SCellColours OverviewCellColours(EOverviewState state, bool bHeld);

// The legend, top to bottom: a sample in the state's colours and its
// explanation.
struct SLegendRow
{
    EOverviewState state;
    unsigned nSampleId;      // the state's text
    unsigned nExplanationId; // what it means
};
const SLegendRow& OverviewLegendRow(unsigned nRow); // nRow 0..3

// The address label of an entry: "n:" for 0..31, nothing for 32, the B
// slave's address "n:" for 33..63.
std::string SlaveNumberLabel(unsigned nEntry);

// The data page's two bit fields of an entry, from the last digital-data
// answer; both empty when the slave is not in the live detected list (even
// on hold) and for entry 32. Bits read "b3 b2 b1 b0"; the outputs are
// inverted when the process image is shown.
struct SDataBitsText
{
    std::string strOutput;
    std::string strInput;
    bool operator==(const SDataBitsText&) const = default;
};
SDataBitsText DataPageBits(const CStatisticsStore& d, unsigned nEntry, bool bProcessImageOutput);
// The four bits of a nibble as "b3 b2 b1 b0".
std::string NibbleBitsText(uint8_t nNibble);
