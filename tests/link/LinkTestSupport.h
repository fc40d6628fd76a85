#pragma once
// Shared set-up of the link tests: the driver and the serial layer start
// clean, and port n is a simulated analyser (or a device that is not there).
#include "link/ComPort.h"
#include "link/DevExecute.h"
#include "sim/AnalyserSim.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>

namespace linktest
{
constexpr uint32_t BAUD = 115200;
using std::chrono::milliseconds;

inline void SetPort(unsigned nPort, const std::string& path)
{
    setenv(("KORVANE_COM" + std::to_string(nPort)).c_str(), path.c_str(), 1);
}

inline const char* MissingDevice()
{
    return "/dev/korvane-no-such-port";
}

class LinkTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        DevResetForTests();
        ComResetForTests();
        SetPort(1, analyser.path());
    }
    void TearDown() override
    {
        DevResetForTests();
        ComResetForTests();
        for (unsigned n = 1; n <= 8; ++n)
            unsetenv(("KORVANE_COM" + std::to_string(n)).c_str());
    }

    // Calls the driver until a final result; the results in order.
    template <class Buffer>
    std::vector<uint8_t> RunToEnd(uint8_t nCommand, Buffer& buf, uint32_t nLen, int nMaxCalls = 20)
    {
        std::vector<uint8_t> results;
        for (int i = 0; i < nMaxCalls; ++i)
        {
            results.push_back(DevExecute(nCommand, std::data(buf), nLen, BAUD, 1, std::size(buf)));
            if (results.back() != DEV_PENDING)
                break;
        }
        return results;
    }

    sim::AnalyserSim analyser;
};
} // namespace linktest
