#pragma once
// What a slave button shows, window-free: the boxes of one slave's
// consecutive-error picture (a white box while the slave is present, then one
// coloured box per run length up to the longest run counted, green to red)
// and its tooltip text with the six run counts, the master telegrams and the
// weighted number of missing telegrams. The legend uses the letters 'A' to
// 'G' in place of a slave entry.
#include <cstdint>
#include <string>
#include <vector>

class CStatisticsStore;

struct SSlaveBox
{
    int left, top, right, bottom; // the outline (right and bottom exclusive)
    int fillLeft, fillTop, fillRight, fillBottom;
    uint8_t r, g, b; // the fill colour
};

// The counts a button shows, from the display copies of entry nSlave.
struct SSlaveRuns
{
    uint64_t an[6] = {}; // runs of 1 to 6 faulty telegrams
    uint64_t nMasterTelegrams = 0;
};
SSlaveRuns SlaveRunsOf(const CStatisticsStore& store, unsigned nSlave);

// The boxes in a client rectangle for a slave entry 0..63 or a legend letter.
std::vector<SSlaveBox> SlaveButtonBoxes(int left, int top, int right, int bottom, unsigned nSlave,
                                        bool bPresent, const SSlaveRuns& runs);

// The boxes of a button whose figures are held: each fill in the grey of
// its brightness, so the picture stays readable without its colours.
void GreyBoxes(std::vector<SSlaveBox>& boxes);

// The tooltip text of entry nSlave; strPrefix is string 40072, strMaster
// 40074 and strMissing 183.
std::string SlaveButtonTipText(unsigned nSlave, const SSlaveRuns& runs, const std::string& strPrefix,
                               const std::string& strMaster, const std::string& strMissing);
