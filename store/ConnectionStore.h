#pragma once
// The connection state of the analyser link: the port, the firmware level,
// the analyser's state and the flags shared with the connect worker thread.
// Plain data.
#include <atomic>
#include <cstdint>

class CConnectionStore
{
public:
    // Shared with the connect worker thread.
    std::atomic<uint8_t> m_bConnectOk{1};
    std::atomic<uint8_t> m_bConnectBusy{0};
    std::atomic<uint8_t> m_bSearchActive{0};
    uint8_t m_abStatusReply[16] = {};
    uint8_t m_nFirmwareLevel = 0;
    uint32_t m_nComPort = 0;      // from the settings file, 1..8
    uint32_t m_nComPortIndex = 0; // from the settings file, 0..7
    uint32_t m_bPortReady = 0;
    std::atomic<uint32_t> m_bConnected{0};
    std::atomic<uint32_t> m_nAnalyserState{0};
    std::atomic<uint32_t> m_bTimerWorkEnabled{1};
    // Set by a window whose acquisition started over for want of an answer;
    // the main timer takes it (user-interface thread only).
    uint8_t m_bAnswerMissed = 0;
};
