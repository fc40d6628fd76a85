#pragma once
// A statistics file of a short run measured long ago, for the tests that
// open one between live statistics runs.
#include "store/MainFrameData.h"

#include <string>

// Saves the run from the live statistics as the file at strPath, which the
// live statistics keep holding: slave 1 in data exchange with 7 telegrams,
// started at 1000 (seconds since 1970), stopped at 1100, 100 s measured.
inline bool SaveOldStatisticsFile(CMainFrameData& d, const std::string& strPath)
{
    d.m_nDataexchange = d.m_nDataexchangeOnce = d.m_nDatapresentOnce = 0x2u;
    d.m_anOldMReq[1] = d.m_anGoodAnswers[1] = 7;
    d.m_nStartTime = 1000;
    d.m_nStopTime = 1100;
    d.m_nMeasuringTime = 100;
    return d.SaveStatisticsFile(strPath);
}
