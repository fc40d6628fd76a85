#pragma once
// The trace window's view: the decoded rows of the trace as an owner-data
// list of eight columns. It keeps no texts of its own; each cell it paints
// is formatted on demand by the trace list model from the data store, so a
// 256,000-row trace opens and scrolls as fast as a short one.
#include "platform/DocView.h"
#include "platform/OwnerDataList.h"
#include "trace/TraceListModel.h"

#include <QFont>
#include <string>

class CMainFrameData;
class ITraceHost;

constexpr unsigned ID_MEASURE_SAFETY_MONITOR_CMD = 32794;
constexpr unsigned ID_FILE_CLOSE_CMD = 57602;

class CListTraceView : public pf::View, private pf::OwnerDataSource
{
public:
    CListTraceView(CMainFrameData& data, ITraceHost& host, QWidget* pParent = nullptr);
    ~CListTraceView() override;

    void OnInitialUpdate() override;
    void OnUpdate(pf::View* pSender, long lHint) override;
    void OnActivateView(bool bActivate) override;
    // The user's close (close box or File Close): asks about an unsaved
    // trace; false keeps the window.
    bool OnQueryClose() override;

    // Rebuilds the rows and shows their new count.
    void Refresh();

    pf::OwnerDataList& List() { return m_list; }
    const CTraceListState& State() const { return m_state; }
    const std::string& Caption() const { return m_strCaption; }

private:
    std::string GetCellText(int nRow, int nColumn) override;
    void GetRowColours(int nRow, QColor& back, QColor& text) override;
    void OnSelection(int nRow);
    // The scroll a refresh asked for, and the caption, once rows are shown.
    void ApplyPendingScroll();
    void UpdateCaption();
    pf::MdiChildFrame* Frame() const;

    CMainFrameData& m_data;
    ITraceHost& m_host;
    CTraceListState m_state;
    std::string m_strCaption;
    pf::OwnerDataList m_list;
    QFont m_fontAnsi;
};
