#include "safety/ui/SafetyMonitorView.h"

#include "base/StringTable.h"
#include "platform/Clipboard.h"
#include "platform/DocView.h"
#include "platform/ReportList.h"
#include "store/MainFrameData.h"
#include "trace/TraceHost.h"

#include <QHeaderView>
#include <QMdiArea>
#include <QVBoxLayout>

namespace
{
constexpr unsigned IDS_SAFETY_MONITOR = 32795;
constexpr unsigned IDS_SAFETY_COLUMNS = 40065;
constexpr uint8_t ACTIVE_SAFETY_MONITOR = 4; // bit of m_nActiveViews
constexpr int WINDOW_WIDTH = 580;
} // namespace

CSafetyMonitorView::CSafetyMonitorView(CMainFrameData& data, ITraceHost& host)
    : m_data(data), m_host(host), m_monitor(data)
{
    auto* pLayout = new QVBoxLayout(this);
    pLayout->setContentsMargins(0, 0, 0, 0);
    m_pList = new pf::ReportList(IDC_SAFETY_REPORT, this);
    pLayout->addWidget(m_pList);

    std::string strColumns = LoadResString(IDS_SAFETY_COLUMNS);
    if (strColumns.empty())
        strColumns = "Pos.,60;Slave,50;D3 D2 D1 D0 (Response),150;Analysis,300";
    m_pList->SetColumns(strColumns);
    m_pList->LoadColumnWidths();
    m_pList->SetComparator([](const pf::ReportList::Row& a, const pf::ReportList::Row& b, int nColumn)
                           { return CompareReportTexts(a[nColumn], b[nColumn]) < 0; });

    m_monitor.Evaluate();
    for (const SSafetyReportRow& row : m_monitor.Report().Rows())
        m_pList->AddRow(pf::ReportList::Row(row.begin(), row.end()));

    // After the list has sorted itself on a header click.
    connect(m_pList->GetHeaderCtrl(), &QHeaderView::sectionClicked, this, [this](int) { OnSorted(); });
    m_pList->OnSelectionChanged([this](int nRow) { OnRowSelected(nRow); });
    m_pList->OnDoubleClick([this](int nRow) { OnRowDoubleClicked(nRow); });

    OnCommand(ID_EDIT_COPY_TO_CLIPBOARD, [this] { OnEditCopy(); });
    OnUpdateCommand(ID_EDIT_COPY_TO_CLIPBOARD,
                    [this](pf::CmdUI& ui) { ui.Enable(m_monitor.Report().GetRowCount() > 0); });
    // File Close belongs to the trace window; here it does nothing.
    OnCommand(ID_FILE_CLOSE, [] {});
}

CSafetyMonitorView::~CSafetyMonitorView()
{
    m_data.m_pSafetyFrame = nullptr;
    m_data.m_nActiveViews &= uint8_t(~ACTIVE_SAFETY_MONITOR);
}

pf::MdiChildFrame* CSafetyMonitorView::Frame() const
{
    for (QWidget* w = parentWidget(); w; w = w->parentWidget())
        if (auto* f = dynamic_cast<pf::MdiChildFrame*>(w))
            return f;
    return nullptr;
}

void CSafetyMonitorView::OnInitialUpdate()
{
    pf::View::OnInitialUpdate();
    if (pf::MdiChildFrame* pFrame = Frame())
    {
        std::string strTitle = LoadResString(IDS_SAFETY_MONITOR);
        pFrame->setWindowTitle(QString::fromStdString(strTitle.empty() ? "Safety Monitor" : strTitle));
    }
    PlaceFrame();
}

void CSafetyMonitorView::PlaceFrame()
{
    pf::MdiChildFrame* pFrame = Frame();
    if (!pFrame)
        return;
    // Bottom right of the main window's client area.
    const int nHeight = SafetyWindowHeight(m_monitor.Report().GetRowCount());
    QSize client = pFrame->mdiArea() ? pFrame->mdiArea()->viewport()->size() : QSize(WINDOW_WIDTH, nHeight);
    pFrame->showNormal();
    pFrame->setGeometry(client.width() - WINDOW_WIDTH - 5, client.height() - nHeight - 50, WINDOW_WIDTH,
                        nHeight);
    pFrame->raise();
}

void CSafetyMonitorView::OnActivateView(bool bActivate)
{
    if (bActivate)
    {
        if (!m_bActivated)
        {
            // The trace window in its normal size, beside the monitor; the
            // monitor keeps its own place (an activation beside a maximised
            // window would have maximised it).
            m_bActivated = true;
            m_host.ShowTraceWindow(false);
            PlaceFrame();
        }
        m_data.m_nActiveViews |= ACTIVE_SAFETY_MONITOR;
    }
    else
        m_data.m_nActiveViews &= uint8_t(~ACTIVE_SAFETY_MONITOR);
}

void CSafetyMonitorView::OnSorted()
{
    // The report keeps the order shown, for the clipboard and the export.
    m_monitor.Report().Sort(m_pList->GetSortColumn(), m_pList->IsSortAscending());
}

void CSafetyMonitorView::OnRowSelected(int nRow)
{
    m_nGotoPosition = -1;
    if (nRow >= 0 && nRow < m_pList->GetItemCount())
        m_nGotoPosition = ReportRowPosition({m_pList->GetItemText(nRow, 0), "", "", ""});
}

void CSafetyMonitorView::OnRowDoubleClicked(int /*nRow*/)
{
    if (m_nGotoPosition < 0)
        return;
    m_data.m_bTraceListRefresh = 1;
    m_host.SetGotoPosition(m_nGotoPosition);
    m_host.ShowTraceWindow(true);
}

void CSafetyMonitorView::OnEditCopy()
{
    pf::SetClipboardText(m_monitor.Report().TableText());
}
