#include "app/StatusBarModel.h"

#include <cstdio>
#include <ctime>

namespace
{
// Frame 0 is shown only after the initialisation; the round then runs
// through frames 1 to 4 and starts over at frame 1.
const char* const g_apszSpinner[] = {"   ", " | ", " / ", " - ", " \\ "};

// The painting state lives for the whole run.
int g_nSpinnerFrame = 0; // index into the frame table
int g_nSpinnerIndex = 0;
int g_nBlinkCounter = 0;
EStatusDisplayMode g_nDisplayMode = STATUS_SHOWS_NOTHING;
EStatusDisplayMode g_nPrevDisplayMode = STATUS_SHOWS_NOTHING;

// The run texts and dT need room left of pane 3.
bool WideEnough(const SBarRect& r, int w)
{
    return w > 0 && r.left - 9 * w >= 90;
}
} // namespace

std::string StatusComPortText(uint32_t nPort)
{
    if (nPort < 1 || nPort > 8)
        return "    ";
    return "COM" + std::to_string(nPort);
}

std::string StatusDeltaTimeText(double dDeltaTime)
{
    if (dDeltaTime == STATUS_NO_DELTA_TIME)
        return std::string(32, ' ');
    char sz[64];
    std::snprintf(sz, sizeof sz, "%.3f", dDeltaTime);
    return std::string("dT = ") + sz + " ms             ";
}

std::string StatusDateTimeText(int64_t nTime)
{
    std::time_t t = static_cast<std::time_t>(nTime);
    std::tm tmLocal{};
    if (!localtime_r(&t, &tmLocal))
        return {};
    char sz[80];
    std::snprintf(sz, sizeof sz, "  %02i/%02i/%i  %02i:%02i:%02i", tmLocal.tm_mday, tmLocal.tm_mon + 1,
                  tmLocal.tm_year + 1900, tmLocal.tm_hour, tmLocal.tm_min, tmLocal.tm_sec);
    return sz;
}

const char* StatusBlankFrame()
{
    return g_apszSpinner[0];
}

SBarText StatusBarInit(const SBarRect& rcPane2)
{
    g_nSpinnerFrame = 0;
    return {rcPane2.left, rcPane2.top, std::string(1, g_apszSpinner[0][0])};
}

SStatusBarDraw StatusBarTick(const SStatusBarTick& in)
{
    SStatusBarDraw out;
    if (g_nDisplayMode != g_nPrevDisplayMode)
        out.bInvalidate = true;
    g_nPrevDisplayMode = g_nDisplayMode;

    const SBarRect& r = in.rcPane3;
    const int w = 2 * r.Width();
    const bool bBlinkOn = g_nBlinkCounter == 0;
    if (bBlinkOn && w > 0)
        out.texts.push_back({r.left + 1, r.top + 1, StatusComPortText(in.nComPort)});

    if (in.bTimedRun)
    {
        g_nDisplayMode = STATUS_SHOWS_RUN_TIMES;
        if (WideEnough(r, w))
        {
            std::string strStart = StatusDateTimeText(in.nStartTime);
            std::string strStop = StatusDateTimeText(static_cast<int64_t>(in.nStartTime) +
                                                     static_cast<int64_t>(in.nRunSeconds)) +
                                  "   ";
            int x = 1;
            if (bBlinkOn)
                out.texts.push_back({x, r.top, in.strLabelStart + ": " + strStart + "   "});
            x += static_cast<int>(4.5 * w);
            out.texts.push_back({x, r.top, in.strLabelMeasuringTime + ": " + in.strMeasuringTime + "   "});
            x += static_cast<int>(3.5 * w);
            if (bBlinkOn)
                out.texts.push_back({x, r.top, in.strLabelStop + ": " + strStop + "   "});
        }
    }
    else if (in.bTraceListActive)
    {
        g_nDisplayMode = STATUS_SHOWS_DELTA_TIME;
        if (WideEnough(r, w) && bBlinkOn)
            out.texts.push_back(
                {r.left - static_cast<int>(3.5 * w), r.top + 1, StatusDeltaTimeText(in.dDeltaTime)});
    }
    else
        g_nDisplayMode = STATUS_SHOWS_NOTHING;

    if (++g_nBlinkCounter == 5)
        g_nBlinkCounter = 0;
    return out;
}

SBarText StatusBarSpin(const SBarRect& rcInfoPane)
{
    ++g_nSpinnerIndex;
    ++g_nSpinnerFrame;
    if (g_nSpinnerIndex >= 4)
    {
        g_nSpinnerIndex = 0;
        g_nSpinnerFrame = 1;
    }
    return {rcInfoPane.left + 1, rcInfoPane.top + 1, g_apszSpinner[g_nSpinnerFrame]};
}

const char* StatusSpinnerFrame()
{
    return g_apszSpinner[g_nSpinnerFrame];
}

int StatusBlinkCounter()
{
    return g_nBlinkCounter;
}

EStatusDisplayMode StatusDisplayMode()
{
    return g_nDisplayMode;
}

void ResetStatusBarForTests()
{
    g_nSpinnerFrame = 0;
    g_nSpinnerIndex = 0;
    g_nBlinkCounter = 0;
    g_nDisplayMode = STATUS_SHOWS_NOTHING;
    g_nPrevDisplayMode = STATUS_SHOWS_NOTHING;
}
