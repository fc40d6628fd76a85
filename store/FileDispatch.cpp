// Every path the program opens is dispatched by its extension to the loader
// of its kind; the path keeps its case, since file names here are
// case-sensitive, and only the extension is compared without case.
#include "base/FileName.h"
#include "store/MainFrameData.h"

bool CMainFrameData::OpenFileByExtension(std::string strPath)
{
    const std::string strExt = LowerExtension(strPath);
    if (strExt == "trc")
        return LoadTraceFile(strPath);
    if (strExt == "stx")
    {
        LoadStatisticsFile(strPath);
        return true;
    }
    if (strExt != "ptx" && strExt != "ptc")
        return false;
    // A loaded protocol file ends the offline state of the live statistics;
    // a cancelled or failed load leaves it as it was.
    const bool bLoaded = strExt == "ptx" ? LoadProtocolFile(strPath) : LoadTextProtocolFile(strPath);
    if (!bLoaded)
        return false;
    if (m_bOfflineStatistics)
        ClearStatistics();
    m_bOfflineStatistics = 0;
    return true;
}
