#include "trace/ui/ListTraceView.h"

#include "base/MessageBox.h"
#include "platform/Resources.h"
#include "store/MainFrameData.h"
#include "trace/TraceHost.h"
#include "trace/ui/TraceDoc.h"

#include <QPalette>
#include <QTimer>
#include <QVBoxLayout>

CListTraceView::CListTraceView(CMainFrameData& data, ITraceHost& host, QWidget* pParent)
    : pf::View(pParent), m_data(data), m_host(host), m_list(*this, this)
{
    m_list.setObjectName("traceList");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(&m_list);

    m_data.m_dDeltaTime = TRACE_NO_DELTA_TIME;
    m_data.m_bTraceListRefresh = 1;
    // A new trace window drops the notes of an earlier safety-monitor run.
    for (std::size_t i = 0; i < m_data.m_astrFrameNote.size(); ++i)
        m_data.m_astrFrameNote[i].assign(1, ' ');
    for (std::size_t i = 0; i < m_data.m_astrRowText.size(); ++i)
        m_data.m_astrRowText[i].clear();

    m_fontAnsi = QFont("MS Sans Sherif");
    m_fontAnsi.setStyleHint(QFont::SansSerif);
    m_fontAnsi.setPixelSize(14);
    m_list.setFont(m_fontAnsi);

    m_list.OnSelectionChanged([this](int nRow) { OnSelection(nRow); });
    OnUpdateCommand(ID_MEASURE_SAFETY_MONITOR_CMD,
                    [this](pf::CmdUI& ui) { ui.Enable(m_data.m_bSafetyMonitorOpen == 0); });
    OnCommand(ID_FILE_CLOSE_CMD, [this] {
        if (pf::MdiChildFrame* f = Frame(); f && OnQueryClose())
            f->DestroyWindow();
    });
}

CListTraceView::~CListTraceView()
{
    m_data.m_pTraceFrame = nullptr;
    m_data.m_nActiveViews &= static_cast<uint8_t>(~1u);
}

pf::MdiChildFrame* CListTraceView::Frame() const
{
    QWidget* w = parentWidget();
    while (w && !dynamic_cast<pf::MdiChildFrame*>(w))
        w = w->parentWidget();
    return dynamic_cast<pf::MdiChildFrame*>(w);
}

void CListTraceView::OnInitialUpdate()
{
    pf::View::OnInitialUpdate();
    if (m_list.GetColumnCount() == 0)
    {
        for (unsigned c = 0; c < TRACE_LIST_COLUMNS; ++c)
            m_list.InsertColumn(TraceListHeader(c), TraceListInitialWidth(c));
        // Sized to their headers, but never narrower than their first width,
        // so six-digit positions stay readable.
        for (int c = 0; c < 7; ++c)
        {
            m_list.AutoSizeColumnToHeader(c);
            if (m_list.GetColumnWidth(c) < TraceListInitialWidth(unsigned(c)))
                m_list.SetColumnWidth(c, TraceListInitialWidth(unsigned(c)));
        }
        m_list.SetColumnWidth(7, 150);
    }
    QPalette pal = m_list.palette();
    pal.setColor(QPalette::Base, palette().color(QPalette::Window).lighter(110));
    m_list.setPalette(pal);
    if (pf::MdiChildFrame* pFrame = Frame())
    {
        int anWidth[TRACE_LIST_COLUMNS];
        for (unsigned c = 0; c < TRACE_LIST_COLUMNS; ++c)
            anWidth[c] = m_list.GetColumnWidth(int(c));
        pFrame->setGeometry(0, 0, TraceFrameWidth(anWidth), TRACE_FRAME_HEIGHT);
        pFrame->raise();
    }
    m_data.m_pTraceFrame = Frame();
    UpdateCaption();
}

void CListTraceView::OnUpdate(pf::View*, long)
{
    Refresh();
}

void CListTraceView::Refresh()
{
    RebuildTraceRows(m_data, m_state.m_rebuild, m_host.GetGotoPosition());
    m_list.SetItemCount(static_cast<int>(m_data.m_nTraceRowCount));
    m_list.Invalidate();
    ApplyPendingScroll();
}

void CListTraceView::OnActivateView(bool bActivate)
{
    if (!bActivate)
    {
        m_state.OnDeactivate(m_data);
        return;
    }
    if (m_state.OnActivate(m_data))
        Refresh();
    UpdateCaption();
}

void CListTraceView::ApplyPendingScroll()
{
    bool bScroll = false;
    const int64_t nTarget = m_state.TakeScrollTarget(m_data, bScroll);
    if (m_state.m_rebuild.m_nGotoRow >= 0 && m_state.m_rebuild.m_nGotoRow < m_list.GetItemCount())
    {
        // The go-to row is shown selected and focused.
        m_list.SetSelectedRow(static_cast<int>(m_state.m_rebuild.m_nGotoRow));
    }
    if (!bScroll)
        return;
    if (nTarget >= 0 && nTarget < m_list.GetItemCount())
        m_list.ScrollBy(m_list.GetItemY(static_cast<int>(nTarget)) - 30);
    else
        m_list.ScrollBy(-30);
}

void CListTraceView::UpdateCaption()
{
    pf::MdiChildFrame* f = Frame();
    if (!f)
        return;
    if (m_strCaption.empty())
    {
        const std::string strLanguage = pf::LoadString(IDS_LANGUAGE_CODE);
        m_strCaption = TraceWindowCaption(f->windowTitle().toStdString(), m_data.m_anTriggerTime,
                                          pf::LoadString(IDS_OPT_TRACE_TRIGGER),
                                          !strLanguage.empty() && strLanguage[0] == 'j');
    }
    f->setWindowTitle(QString::fromStdString(m_strCaption));
}

std::string CListTraceView::GetCellText(int nRow, int nColumn)
{
    if (nRow < 0 || static_cast<uint32_t>(nRow) >= m_data.m_nTraceRowCount || nColumn < 0 ||
        nColumn >= static_cast<int>(TRACE_LIST_COLUMNS))
        return {};
    char sz[260];
    const std::size_t n = FormatTraceCell(m_data.m_aTraceRows[static_cast<std::size_t>(nRow)],
                                          static_cast<unsigned>(nColumn), sz, sizeof sz);
    return std::string(sz, n);
}

void CListTraceView::GetRowColours(int nRow, QColor& back, QColor&)
{
    const SRgb c = TraceRowColour(nRow, m_state.m_rebuild.m_nTriggerRow);
    back = QColor(c.r, c.g, c.b);
}

void CListTraceView::OnSelection(int nRow)
{
    m_host.SetGotoPosition(m_state.OnSelectionChanged(m_data, nRow));
}

bool CListTraceView::OnQueryClose()
{
    return AskSaveTrace(m_data, m_host);
}
