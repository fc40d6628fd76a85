#include "statistics/SlaveButtonModel.h"

#include "statistics/StatisticsStore.h"

#include <cinttypes>
#include <cstdio>

namespace
{
constexpr uint8_t kRunColours[6][3] = {{80, 200, 0},  {160, 200, 0}, {200, 200, 0},
                                       {250, 160, 0}, {250, 110, 0}, {250, 0, 0}};

bool IsLegendLetter(unsigned n)
{
    return n >= 'A' && n <= 'G';
}
} // namespace

SSlaveRuns SlaveRunsOf(const CStatisticsStore& s, unsigned nSlave)
{
    SSlaveRuns runs;
    if (nSlave >= 64)
        return runs;
    const uint64_t* apCounts[6] = {s.m_anInheritedError1xDisp, s.m_anInheritedError2xDisp,
                                   s.m_anInheritedError3xDisp, s.m_anInheritedError4xDisp,
                                   s.m_anInheritedError5xDisp, s.m_anInheritedError6xDisp};
    for (int k = 0; k < 6; ++k)
        runs.an[k] = apCounts[k][nSlave];
    runs.nMasterTelegrams = s.m_anOldMReqDisp[nSlave];
    return runs;
}

std::vector<SSlaveBox> SlaveButtonBoxes(int left, int top, int right, int bottom, unsigned nSlave,
                                        bool bPresent, const SSlaveRuns& runs)
{
    std::vector<SSlaveBox> boxes;
    const int w = (right - left) / 7;
    auto box = [&](int x, int n, const uint8_t rgb[3])
    {
        boxes.push_back({x + 1 + n * w, top, x - 1 + (n + 1) * w, bottom, x + 2 + n * w, top + 1,
                         x - 2 + (n + 1) * w, bottom - 1, rgb[0], rgb[1], rgb[2]});
    };
    int x = left;
    // The legend's run bars start at the first position; a slave's (and the
    // legend's 'A') always at the second, after the place of the white box.
    if (!(IsLegendLetter(nSlave) && nSlave != 'A'))
    {
        static const uint8_t kWhite[3] = {255, 255, 255};
        if (bPresent)
            box(x, 0, kWhite);
        x += w;
    }
    int nBoxes = 0;
    if (IsLegendLetter(nSlave))
        nBoxes = int(nSlave - 'A');
    else
        for (int k = 6; k >= 1; --k)
            if (runs.an[k - 1] != 0)
            {
                nBoxes = k;
                break;
            }
    for (int n = 0; n < nBoxes; ++n)
        box(x, n, kRunColours[n]);
    return boxes;
}

std::string SlaveButtonTipText(unsigned nSlave, const SSlaveRuns& runs, const std::string& strPrefixIn,
                               const std::string& strMaster, const std::string& strMissing)
{
    std::string strPrefix = strPrefixIn + " ";
    // "Slave- " loses its hyphen and blank; a prefix without one stays.
    const auto nDash = strPrefix.find('-');
    if (nDash != std::string::npos && nDash > 0 && strPrefix.size() >= 2)
        strPrefix.resize(strPrefix.size() - 2);
    char sz[64];
    if (nSlave < 32)
        std::snprintf(sz, sizeof sz, "% 3d", int(nSlave));
    else
        std::snprintf(sz, sizeof sz, "% 3d B", int(nSlave) - 32);
    std::string s = strPrefix + sz + ": \n";
    uint64_t nMissing = 0;
    for (int k = 1; k <= 6; ++k)
    {
        std::snprintf(sz, sizeof sz, " %dx:   %" PRIu64 "\n", k, runs.an[k - 1]);
        s += sz;
        nMissing += uint64_t(k) * runs.an[k - 1];
    }
    std::snprintf(sz, sizeof sz, "%" PRIu64, runs.nMasterTelegrams);
    s += strMaster + " : " + sz + "\n";
    std::snprintf(sz, sizeof sz, "%" PRIu64, nMissing);
    s += strMissing + " : " + sz;
    return s;
}

void GreyBoxes(std::vector<SSlaveBox>& boxes)
{
    for (SSlaveBox& b : boxes)
    {
        const auto y = static_cast<uint8_t>((299u * b.r + 587u * b.g + 114u * b.b) / 1000u);
        b.r = b.g = b.b = y;
    }
}
