#pragma once
// What the main window's status bar draws besides the framework's message:
// the COM port, the spinner that moves when the analyser answered, the times
// of a timed statistics run and the dT of the selected trace row. Window-free:
// the steps take the pane rectangles and the values to show and return the
// texts to draw with their positions; the bar paints them.
#include <cstdint>
#include <string>
#include <vector>

// A pane rectangle in the bar's client coordinates (right and bottom exclusive).
struct SBarRect
{
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    int Width() const { return right - left; }
};

// A text drawn with its top left corner at (x, y), on an opaque background.
struct SBarText
{
    int x = 0;
    int y = 0;
    std::string text;
    bool operator==(const SBarText&) const = default;
};

// m_dDeltaTime when no trace row is selected: 2^64.
constexpr double STATUS_NO_DELTA_TIME = 18446744073709551616.0;

// What one tick of the bar looks at.
struct SStatusBarTick
{
    uint32_t nComPort = 0;
    SBarRect rcPane3; // the pane left of the info pane
    // A statistics sheet runs a timed run of the test assistant.
    bool bTimedRun = false;
    int32_t nStartTime = 0;   // seconds since 1970
    uint32_t nRunSeconds = 0; // planned length of the run
    std::string strLabelStart;
    std::string strLabelMeasuringTime;
    std::string strLabelStop;
    std::string strMeasuringTime; // the elapsed measuring time as shown
    // The trace list is the active view.
    bool bTraceListActive = false;
    double dDeltaTime = STATUS_NO_DELTA_TIME;
};

struct SStatusBarDraw
{
    // Erase everything drawn before (the display mode changed).
    bool bInvalidate = false;
    std::vector<SBarText> texts;
};

enum EStatusDisplayMode : uint8_t
{
    STATUS_SHOWS_NOTHING = 0,
    STATUS_SHOWS_RUN_TIMES = 1,
    STATUS_SHOWS_DELTA_TIME = 2
};

// "COM1" .. "COM8"; four blanks for any other number.
std::string StatusComPortText(uint32_t nPort);
// "dT = 1.500 ms" with its trailing blanks; 32 blanks without a selection.
std::string StatusDeltaTimeText(double dDeltaTime);
// Date and time in local time: "  dd/mm/yyyy  hh:mm:ss".
std::string StatusDateTimeText(int64_t nTime);

// Mode 2, at creation: the spinner starts on its blank frame; returns its
// first character drawn at the top left of pane 2. The caller widens pane 3
// by STATUS_PANE3_EXTRA pixels and gives the info pane the blank frame's text.
SBarText StatusBarInit(const SBarRect& rcPane2);
constexpr int STATUS_PANE3_EXTRA = 4;
// The blank frame, the info pane's text after the initialisation.
const char* StatusBlankFrame();

// Mode 1, every main-timer tick.
SStatusBarDraw StatusBarTick(const SStatusBarTick& in);

// Mode 3, after an analyser answer: the spinner's next frame, drawn one pixel
// inside the info pane's top left corner.
SBarText StatusBarSpin(const SBarRect& rcInfoPane);

// The painting state, for tests.
const char* StatusSpinnerFrame();
int StatusBlinkCounter();
EStatusDisplayMode StatusDisplayMode();
void ResetStatusBarForTests();
