#include "trace/ui/TraceDlg.h"

#include <QAbstractButton>
#include <QEvent>
#include <QLineEdit>
#include <QProgressBar>
#include <algorithm>

CTraceDlg::CTraceDlg(CMainFrameData& data, QWidget* pParent, std::function<void()> fnHelp)
    : pf::Dialog(IDD_TRACE, pParent), m_recorder(data, *this), m_fnHelp(std::move(fnHelp))
{
    if (auto* b = Item<QAbstractButton>(IDC_TRACE_TRIGGER_OPTIONS))
        connect(b, &QAbstractButton::clicked, this, [this] { m_recorder.OnTraceTriggerOptions(); });
    if (auto* b = Item<QAbstractButton>(IDC_TRACE_HELP))
        connect(b, &QAbstractButton::clicked, this,
                [this]
                {
                    if (m_fnHelp)
                        m_fnHelp();
                });
    // The edits are taken when they lose the focus.
    for (unsigned nId : {IDC_MAX_FRAMES, IDC_FRAMES_BEFORE_TRIGGER})
        if (QWidget* w = GetDlgItem(nId))
            w->installEventFilter(this);
}

CTraceDlg::~CTraceDlg()
{
    // The edits outlive the recorder while the base class deletes them.
    for (unsigned nId : {IDC_MAX_FRAMES, IDC_FRAMES_BEFORE_TRIGGER})
        if (QWidget* w = GetDlgItem(nId))
            w->removeEventFilter(this);
    KillTimer(IDT_TRACE);
    m_recorder.OnDestroy();
}

bool CTraceDlg::OnInitDialog()
{
    ReadControls();
    if (m_recorder.InitDialog())
    {
        m_nTimerMs = TRACE_TIMER_MS;
        SetTimer(IDT_TRACE, m_nTimerMs);
    }
    WriteControls();
    return true;
}

void CTraceDlg::ReadControls()
{
    m_recorder.m_strMaxFramesText = GetDlgItemText(IDC_MAX_FRAMES);
    m_recorder.m_strFramesBeforeText = GetDlgItemText(IDC_FRAMES_BEFORE_TRIGGER);
}

void CTraceDlg::WriteControls()
{
    // Only what changed is written, so an edit being typed in keeps its cursor.
    auto put = [this](unsigned nId, const std::string& text)
    {
        if (!text.empty() && GetDlgItemText(nId) != text)
            SetDlgItemText(nId, text);
    };
    put(IDC_TRACE_STATUS, m_recorder.m_strStatus);
    put(IDC_TRACE_FRAMES, m_recorder.m_strFrameCount);
    put(IDC_MAX_FRAMES, m_recorder.m_strMaxFramesText);
    put(IDC_FRAMES_BEFORE_TRIGGER, m_recorder.m_strFramesBeforeText);
    put(1, m_recorder.m_strButtonText);
    put(IDC_TRACE_FRAMES_LABEL, m_recorder.m_strFramesLabel);
    if (auto* bar = Item<QProgressBar>(IDC_TRACE_PROGRESS))
    {
        // An empty range shows an empty bar (Qt would show a busy one).
        const int nMax = static_cast<int>(m_recorder.m_nProgressMax);
        bar->setRange(0, nMax > 0 ? nMax : 1);
        bar->setValue(nMax > 0 ? std::min(static_cast<int>(m_recorder.m_nProgressPos), nMax) : 0);
    }
}

void CTraceDlg::OnTimer(unsigned nId)
{
    // A tick that arrives while a box of the driver shows inside a tick
    // waits for that tick to end.
    if (nId != IDT_TRACE || !IsRunning() || m_bInTick)
        return;
    m_bInTick = true;
    ReadControls();
    m_recorder.StepOldFirmware();
    WriteControls();
    m_bInTick = false;
    if (m_nTimerMs == 0)
        return; // closed by this tick
    // While a download runs the next tick follows at once.
    const unsigned nMs = m_recorder.NextTickMs();
    if (nMs != m_nTimerMs)
    {
        m_nTimerMs = nMs;
        SetTimer(IDT_TRACE, nMs);
    }
}

void CTraceDlg::OnOK()
{
    ReadControls();
    m_recorder.OnBnClickedOk();
    WriteControls();
}

void CTraceDlg::OnCancel()
{
    ReadControls();
    m_recorder.OnCancel();
}

void CTraceDlg::ShowTexts()
{
    WriteControls();
}

void CTraceDlg::CloseDialog(int nResult)
{
    KillTimer(IDT_TRACE);
    m_nTimerMs = 0;
    WriteControls();
    EndDialog(nResult);
}

bool CTraceDlg::eventFilter(QObject* pWatched, QEvent* pEvent)
{
    if (pEvent->type() == QEvent::FocusOut)
    {
        ReadControls();
        if (pWatched == GetDlgItem(IDC_MAX_FRAMES))
            m_recorder.OnKillFocusMaxFrames();
        else if (pWatched == GetDlgItem(IDC_FRAMES_BEFORE_TRIGGER))
            m_recorder.OnKillFocusFramesBeforeTrigger();
        WriteControls();
    }
    return pf::Dialog::eventFilter(pWatched, pEvent);
}
