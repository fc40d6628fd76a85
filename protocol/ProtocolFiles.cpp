// How statistics and test protocols reach files and come back: the file
// forms of the test-protocol object and the data store's entry points that
// the file dispatch, the combined Save As and the File menu call.
#include "base/FileMessage.h"
#include "base/MessageBox.h"
#include "base/ProgramPath.h"
#include "protocol/ProtocolHost.h"
#include "protocol/ProtocolLayout.h"
#include "protocol/ProtocolStrings.h"
#include "protocol/StatisticFile.h"
#include "protocol/TestProtocol.h"
#include "store/MainFrameData.h"

#include <memory>

namespace
{
// The offline statistics window's title shows at most 70 characters of the name.
std::string ShortenedFileName(const std::string& strPath)
{
    std::size_t nChars = 0;
    for (unsigned char c : strPath)
        nChars += (c & 0xC0) != 0x80;
    if (nChars <= 70)
        return strPath;
    // Keep the last 67 characters.
    std::size_t nPos = strPath.size();
    for (std::size_t nKept = 0; nKept < 67 && nPos > 0;)
    {
        --nPos;
        if ((static_cast<unsigned char>(strPath[nPos]) & 0xC0) != 0x80)
            ++nKept;
    }
    return "..." + strPath.substr(nPos);
}

void ShowProtocolWindow()
{
    ProtocolHost().ShowProtocolWindow();
}

// Why the document of a statistics or test-protocol file could not be read
// or written.
std::string XmlFileReason(const XML_PARSER& xml, const char* pszOtherwise)
{
    if (xml.Get_Last_File_Error() != 0)
        return FileErrorReason(xml.Get_Last_File_Error());
    if (xml.Get_Last_Error_Line() > 0)
        return DamagedAtLineReason(static_cast<std::size_t>(xml.Get_Last_Error_Line()));
    return pszOtherwise;
}

// Reads a statistics or test-protocol file into a file object of its own, so
// that a rejected file changes nothing; says so when it is rejected.
std::unique_ptr<CStatisticFile> ReadStatisticFile(const std::string& strPath)
{
    auto pFile = std::make_unique<CStatisticFile>();
    {
        CProtocolWaitCursor wait;
        pFile->ClearRecord();
        pFile->SetPath(strPath);
        if (pFile->ReadXml())
        {
            pFile->CopyFromFileRecord();
            return pFile;
        }
    }
    ProtocolMessage(CantOpenFileText(
        strPath, XmlFileReason(pFile->m_Xml, "it is not a statistics or test-protocol file of this program")));
    return nullptr;
}
} // namespace

std::string DefaultProtocolPath()
{
    return GetProgramFolder() + "/default.stx";
}

bool CTestProtocol::QuerySaveBeforeOpen()
{
    // A field edit still open belongs to the protocol as it is now: it is
    // stored before the question, so that it is saved with Yes and never
    // lands in the file that No opens.
    ProtocolHost().SettleProtocolFields();
    if (m_bStatisticsSaved != 0)
        return true;
    switch (ProtocolMessage(LoadResString(IDS_STATISTICS_NOT_SAVED), true))
    {
    case pf::IDYES:
    {
        // The chosen file is not opened; the user opens it again. Only a save
        // that wrote its file marks the data saved.
        if (ProtocolHost().SaveDataAs())
            m_bStatisticsSaved = 1;
        return false;
    }
    case pf::IDNO:
        m_bStatisticsSaved = 1;
        return true;
    default:
        return false;
    }
}

bool CTestProtocol::LoadStatistics(std::string strPath)
{
    CMainFrameData* pMain = GetMainData();
    if (!pMain)
        return false;
    // While a statistics window runs, its data stay as they are.
    if (pMain->m_pStatisticsSheet)
        return true;
    std::unique_ptr<CStatisticFile> pFile = ReadStatisticFile(strPath);
    if (!pFile)
        return false;

    // The live statistics as they stand now, not the snapshot of the last
    // OK, come back when online statistics start again, so their counts and
    // measuring time go on. While a file is shown already the live
    // statistics hold that file's: those kept before it stay kept.
    if (!pMain->m_bOfflineStatistics)
        pMain->TakeStatisticsRecord(pMain->m_StatisticRecordBackup);
    // Only a file that was read puts the program into the offline state.
    pMain->m_strStatisticsFile = ShortenedFileName(strPath);
    pMain->m_bOfflineStatistics = 1;
    Reset();
    m_Record = pFile->m_Record;
    pFile.reset();

    // The file's statistics become the live statistics.
    const SStatisticRecord& r = m_Record;
    CMainFrameData& m = *pMain;
    for (int i = 0; i < 64; ++i)
    {
        m.m_astrSlaveConfig[i] = GetRecordText(r.Cdi[i]);
        m.m_astrSlaveAdv[i] = GetRecordText(r.Adv[i]);
        m.m_anOldMReq[i] = r.OldMReq[i];
        m.m_abSlaveDataReply[3 + i] = r.IOdate[i];
        m.m_anInheritedError1x[i] = r.InheritedError1x[i];
        m.m_anInheritedError2x[i] = r.InheritedError2x[i];
        m.m_anInheritedError3x[i] = r.InheritedError3x[i];
        m.m_anInheritedError4x[i] = r.InheritedError4x[i];
        m.m_anInheritedError5x[i] = r.InheritedError5x[i];
        m.m_anInheritedError6x[i] = r.InheritedError6x[i];
        m.m_anError[i] = r.Error[i];
        m.m_anDifFlagExt[i] = r.DifFlagExt[i];
        m.m_anDifFlag[i] = r.DifFlag[i];
        m.m_anDifFlagDisp[i] = r.DifFlagDrv[i];
    }
    m.m_nDatapresentHeldDisp = r.DatapresentOnceDrv;
    m.m_nDataexchangeDisp = r.DataexchangeDrv;
    m.m_nDatapresentDisp = r.DatapresentDrv;
    m.m_nDataexchange = r.Dataexchange;
    m.m_nDatapresent = r.Datapresent;
    m.m_nDataexchangeOnce = r.DataexchangeOnce;
    m.m_nDatapresentOnce = r.DatapresentOnce;
    m.m_nStartTime = r.StartSeconds;
    m.m_nStopTime = r.StopSeconds;
    m.m_nMeasuringTime = r.MeasuringTime;
    m.m_fUasi = r.Uasi;
    m.m_fUasiMin = r.UasiMin;
    m.m_fUasiMax = r.UasiMax;
    m.m_fCycleTime = r.CycleTime;
    m.m_nSnok = r.Snok;
    m.m_bCycleTimeOK = r.CycleTimeOK;
    m.m_bUasiOK = r.UasiOK;

    BuildTexts(true);
    for (int i = 0; i < 64; ++i)
        m_astrSlaveDescription[i] = GetRecordText(m_Record.slvname[i]);

    // The offline window shows the file's error levels as they were, without hold.
    const uint32_t nHoldTime = m.m_nHoldTime;
    m.m_nHoldTime = 0xFFFFFFFFu;
    m.m_StatisticRecord = m_Record;
    ShowProtocolWindow();
    ProtocolHost().OnOfflineStatistics();
    m.m_nHoldTime = nHoldTime;
    return true;
}

bool CTestProtocol::LoadTestProtocol(std::string strPath)
{
    std::unique_ptr<CStatisticFile> pFile = ReadStatisticFile(strPath);
    if (!pFile)
        return false;
    Reset();
    m_Record = pFile->m_Record;
    pFile.reset();
    BuildTexts(true);
    for (int i = 0; i < 64; ++i)
        m_astrSlaveDescription[i] = GetRecordText(m_Record.slvname[i]);
    // The defaults read at start-up open no window; the comparison is exact,
    // so the same file reached by another spelling is opened like any other.
    if (strPath != DefaultProtocolPath())
        ShowProtocolWindow();
    return true;
}

bool CTestProtocol::OpenTestProtocol(std::string strPath)
{
    if (!QuerySaveBeforeOpen())
        return false;
    const bool bLoaded = LoadTestProtocol(strPath);
    m_bStatisticsSaved = 1;
    return bLoaded;
}

bool CTestProtocol::OpenTextProtocol(std::string strPath)
{
    if (!QuerySaveBeforeOpen())
        return false;
    const bool bLoaded = LoadTextProtocol(strPath);
    m_bStatisticsSaved = 1;
    return bLoaded;
}

bool CTestProtocol::SaveXml(std::string strPath)
{
    std::string strReason;
    return SaveXml(std::move(strPath), strReason);
}

bool CTestProtocol::SaveXml(std::string strPath, std::string& strReason)
{
    for (int i = 0; i < 64; ++i)
    {
        // The screen's wrap adds CR LF pairs; where they would push the end
        // of a name out of the file's field, the name goes in unbroken (the
        // next paint wraps it again) rather than lose characters.
        const std::string& strName = m_astrSlaveDescription[i];
        const std::size_t nCapacity = RecordTextCapacity<sizeof m_Record.slvname[i]>();
        if (RecordTextFit(strName, nCapacity) < strName.size())
            SetRecordText(m_Record.slvname[i], StripLineBreaks(strName));
        else
            SetRecordText(m_Record.slvname[i], strName);
    }
    CProtocolWaitCursor wait;
    auto pFile = std::make_unique<CStatisticFile>();
    pFile->m_Record = m_Record;
    pFile->CopyToFileRecord();
    pFile->SetPath(strPath);
    if (pFile->WriteXml())
        return true;
    strReason = XmlFileReason(pFile->m_Xml, "the protocol's texts cannot be written in the file's encoding");
    return false;
}

bool CTestProtocol::SaveStatistics(std::string strPath)
{
    std::string strReason;
    if (!SaveXml(strPath, strReason))
    {
        ProtocolMessage(CantOpenFileText(strPath, strReason));
        return false;
    }
    m_bStatisticsSaved = 1;
    return true;
}

bool CTestProtocol::SaveTestProtocol(std::string strPath)
{
    std::string strReason;
    const bool bSaved = SaveXml(strPath, strReason);
    m_bStatisticsSaved = bSaved ? 1 : 0;
    if (!bSaved)
        ProtocolMessage(CantOpenFileText(strPath, strReason));
    return bSaved;
}

void CMainFrameData::LoadStatisticsFile(std::string strPath)
{
    if (!m_TestProtocol.QuerySaveBeforeOpen())
        return;
    // Marked before the load: the offline statistics window that runs inside
    // it would otherwise ask the question just answered a second time.
    m_TestProtocol.m_bStatisticsSaved = 1;
    m_TestProtocol.LoadStatistics(strPath);
    m_TestProtocol.m_bStatisticsSaved = 1;
}

bool CMainFrameData::SaveStatisticsFile(std::string strPath)
{
    ProtocolHost().SettleProtocolFields();
    StoreStatisticsRecord();
    m_TestProtocol.SetRecord(m_StatisticRecord);
    return m_TestProtocol.SaveStatistics(strPath);
}

bool CMainFrameData::LoadProtocolFile(std::string strPath)
{
    return m_TestProtocol.OpenTestProtocol(strPath);
}

bool CMainFrameData::LoadTextProtocolFile(std::string strPath)
{
    return m_TestProtocol.OpenTextProtocol(strPath);
}

bool CMainFrameData::SaveProtocolFile(std::string strPath)
{
    ProtocolHost().SettleProtocolFields();
    return m_TestProtocol.SaveTestProtocol(strPath);
}

void CMainFrameData::OnTestprotocolSaveAs()
{
    SFileDialogRequest request;
    request.bOpen = false;
    request.strDefaultExt = ".stx";
    request.strInitialName = m_strFileFolder;
    request.strFilter =
        LoadResString(IDS_STATISTICS) + "/" + LoadResString(IDS_TESTPROTOCOL) + " (*.stx)|*.stx||";
    std::string strPath;
    if (!ProtocolHost().FileDialog(request, strPath))
        return;
    m_strFileFolder = strPath;
    if (SaveStatisticsFile(strPath))
        m_TestProtocol.m_bStatisticsSaved = 1;
}

void CMainFrameData::OnTestprotocolOpen()
{
    const std::string strProtocol = LoadResString(IDS_TESTPROTOCOL);
    SFileDialogRequest request;
    request.bOpen = true;
    request.strDefaultExt = ".stx| .ptx|";
    request.strInitialName = m_strFileFolder;
    request.strFilter = LoadResString(IDS_STATISTICS) + "/" + strProtocol + " (*.stx)|*.stx|" + strProtocol +
                        " (*.ptx)|*.ptx||";
    std::string strPath;
    if (!ProtocolHost().FileDialog(request, strPath))
        return;
    m_strFileFolder = strPath;
    if (!strPath.empty())
        ProtocolHost().OpenDocument(strPath);
}
