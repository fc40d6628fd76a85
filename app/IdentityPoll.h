#pragma once
// The identity exchange of the About and hardware options dialogs, one step
// per timer tick: a driver reset, then the identity request once the link is
// configured. Window-free; the dialogs call Poll from their timer.
#include "link/DeviceInfo.h"

#include <cstdint>
#include <string>

class CMainFrameData;

constexpr unsigned IDT_IDENTITY = 2022;
constexpr unsigned IDENTITY_POLL_MS = 300;

struct SIdentityTexts
{
    std::string strName;
    std::string strVersion;
    std::string strDatecode;
    std::string strFeatures;
};

class CIdentityPoll
{
  public:
    // bRequireConnected: send nothing while the analyser is not connected.
    CIdentityPoll(CMainFrameData& data, bool bRequireConnected)
        : m_data(data), m_bRequireConnected(bRequireConnected)
    {
    }

    // One step: IDENT_POLL_BUSY, _DONE, _FAILED or _NO_ANSWER, as the
    // identity reader's own poll.
    unsigned Poll();
    // The texts of the answer buffer.
    SIdentityTexts Decode() const;

    int m_nStep = 0;
    uint8_t m_bFailed = 0;
    uint8_t m_abAnswer[IDENTITY_ANSWER_SIZE] = {};

  private:
    CMainFrameData& m_data;
    bool m_bRequireConnected;
};
