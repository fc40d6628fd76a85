// The main window's Measure menu: the online and offline statistics, the I/O
// data, the trace dialog, the test assistant and the safety monitor. Each
// command does its checks and prompts and opens its window through the
// window table.
#include "app/CommandWindows.h"
#include "app/Connect.h"
#include "app/KorvaneApp.h"
#include "app/MainFrame.h"
#include "base/MessageBox.h"
#include "platform/Resources.h"

namespace
{
// Results of OpenStatisticsSheet besides the sheet's own: a second sheet
// refused; the sheet's result when a timed run ended by itself.
constexpr int kStatisticsSheetRefused = 3;
constexpr int kTimedRunOver = 4;
} // namespace

void CMainFrame::OnOnlineStatistics()
{
    m_bSearchActive = 1;
    if (!AskSaveStatistics())
        return;
    CheckFirmwareLevel();
    if (OpenStatisticsSheet(false, 0) == pf::IDOK)
    {
        m_TestProtocol.m_bStatisticsSaved = 0;
        StoreStatisticsRecord();
        m_TestProtocol.SetRecord(m_StatisticRecord);
    }
}

int CMainFrame::OpenStatisticsSheet(bool bTimedRun, uint32_t nSeconds)
{
    if (m_bConnected == 0)
    {
        ShowNotConnected();
        return 0;
    }
    if (m_pStatisticsSheet)
        return kStatisticsSheetRefused;
    int nResult = 0;
    if (const auto& fnRun = CommandWindows().RunStatisticsSheet)
    {
        SStatisticsSheetRun run;
        run.bTimedRun = bTimedRun;
        run.nRunSeconds = nSeconds;
        run.clock = m_StatisticsClock;
        m_bSheetTimedRun = bTimedRun;
        m_nSheetRunSeconds = nSeconds;
        nResult = fnRun(*this, this, run);
        m_bSheetTimedRun = false;
        m_nSheetRunSeconds = 0;
    }
    m_pStatisticsSheet = nullptr;
    if (m_pProtocolFrame)
        if (CKorvaneApp* app = GetKorvaneApp())
            app->ShowProtocolWindow();
    return nResult;
}

void CMainFrame::OnUpdateOfflineStatistics(pf::CmdUI& ui)
{
    ui.Enable(m_pStatisticsSheet == nullptr && m_bOfflineStatistics != 0 &&
              bool(CommandWindows().RunStatisticsSheet));
}

void CMainFrame::OnOfflineStatistics()
{
    if (m_pStatisticsSheet != nullptr || m_bOfflineStatistics == 0)
        return;
    if (!AskSaveStatistics())
        return;
    const uint8_t nFirmwareLevel = m_nFirmwareLevel;
    CheckStoredFirmwareLevel();
    // Stored statistics always keep their levels while they are shown.
    const uint32_t nHoldTime = m_nHoldTime;
    m_nHoldTime = 0xFFFFFFFFu;
    if (const auto& fnRun = CommandWindows().RunStatisticsSheet)
    {
        SStatisticsSheetRun run;
        run.bOffline = true;
        fnRun(*this, this, run);
    }
    m_nHoldTime = nHoldTime;
    m_nFirmwareLevel = nFirmwareLevel;
    m_pStatisticsSheet = nullptr;
}

void CMainFrame::OnIoData()
{
    m_bSearchActive = 1;
    if (m_bConnected == 0)
    {
        ShowNotConnected();
        return;
    }
    CheckFirmwareLevel();
    if (m_nFirmwareLevel == FWLEVEL_BASIC)
    {
        pf::MessageBox(pf::LoadString(IDS_FIRMWARE_BASIC), "", pf::MbButtons::Ok, pf::MbIcon::Exclamation);
        return;
    }
    if (m_pIoDataSheet == nullptr)
    {
        if (const auto& fnRun = CommandWindows().RunIoDataSheet)
            fnRun(*this, this);
        m_pIoDataSheet = nullptr;
    }
}

void CMainFrame::OnMeasureTrace()
{
    m_bSearchActive = 1;
    if (m_bConnected == 0)
    {
        ShowNotConnected();
        return;
    }
    if (!AskSaveTrace())
        return;
    if (CKorvaneApp* app = GetKorvaneApp())
        app->CloseAllDocuments(false);
    if (const auto& fnRun = CommandWindows().RunTraceDialog)
        fnRun(*this, this);
}

void CMainFrame::OnUpdateTestAssistant(pf::CmdUI& ui)
{
    ui.Enable(bool(CommandWindows().RunTestAssistant) && bool(CommandWindows().RunStatisticsSheet));
}

void CMainFrame::OnTestAssistant()
{
    const auto& fnWizard = CommandWindows().RunTestAssistant;
    uint32_t nHours = 0;
    uint32_t nMinutes = 0;
    if (!fnWizard || !fnWizard(*this, this, nHours, nMinutes))
        return;
    m_nTestHours = nHours;
    m_nTestMinutes = nMinutes;
    // The run clears the statistics at its start: unsaved ones are offered
    // for saving first, and Cancel leaves them as they are.
    if (!AskSaveStatistics())
        return;
    const uint32_t nDuration = nHours * 3600 + nMinutes * 60;
    m_bStatisticsHold = 0;
    CheckFirmwareLevel();
    const int nResult = OpenStatisticsSheet(true, nDuration);
    if (nResult == kTimedRunOver || nResult == pf::IDOK)
    {
        m_TestProtocol.m_bStatisticsSaved = 0;
        StoreStatisticsRecord();
        m_TestProtocol.SetRecord(m_StatisticRecord);
        OnTestprotocolEdit();
    }
}

void CMainFrame::OnSafetyMonitor()
{
    if (CKorvaneApp* app = GetKorvaneApp())
        app->ShowSafetyMonitor();
}

void CMainFrame::OnUpdateSafetyMonitor(pf::CmdUI& ui)
{
    // Only the trace list, whose own handler decides first, offers it.
    ui.Enable(false);
}
