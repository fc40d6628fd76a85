// The safety monitor window in the running program, offscreen, on a
// recorded trace: it opens beside the trace window with its findings, sorts,
// copies, exports and leads the trace window to a frame position.
#include "SafetyTestTrace.h"
#include "common/FileBytes.h"
#include "common/Screenshot.h"

#include "app/CommandWindows.h"
#include "app/KorvaneApp.h"
#include "app/MainFrame.h"
#include "base/MessageBox.h"
#include "base/ProgramPath.h"
#include "common/ProgramTest.h"
#include "gui/ModalDriver.h"
#include "platform/FileDialog.h"
#include "platform/Profile.h"
#include "platform/ReportList.h"
#include "safety/ui/SafetyMonitorView.h"
#include "trace/TraceDecode.h"
#include "trace/TraceExport.h"

#include "trace/TraceListModel.h"
#include "trace/ui/ListTraceView.h"
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QHeaderView>
#include <QMdiArea>
#include <QMenu>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <fstream>

#include <gtest/gtest.h>
#include <sstream>

using namespace safetytest;

namespace
{
// A bus polled in turns of 400 us a word: safety slaves 2 (clean) and 9
// (a skipped code, then both contacts open and closed again), an untaught
// safety slave 17 (a code error, then it stops answering) and a plain slave
// 5, after their identity calls.
CTrace RecordedBus()
{
    CTrace t;
    t.ReadId(2).ReadId(9).ReadId(17).ReadId(5, 0x0);
    int k9 = 3;
    for (int n = 0; n < 60; ++n)
    {
        t.Data(2, kTable[n % 8]);
        uint8_t v9 = kTable[k9++ % 8];
        if (n == 20)
            v9 = kTable[k9++ % 8]; // one code skipped
        if (n >= 30 && n < 38)
            v9 = 0;
        t.Data(9, v9);
        if (n < 40)
            t.Data(17, n == 12 ? 15 : uint8_t(5 + 5 * (n % 2)));
        else
            t.Missing(17);
        t.Data(5, uint8_t(n % 16));
    }
    for (SRawTraceWord& w : t.words)
    {
        w.abByte[2] = 250; // pauses of 135.5 us
        if (w.bComplete())
            w.abByte[3] = 250;
    }
    return t;
}

class SafetyMonitorWindow : public ProgramTest
{
  protected:
    CMainFrame* f = nullptr;

    // No analyser on COM1; the safety monitor needs no window of the table.
    void SetUp() override { PrepareProgram({"/dev/korvane-no-such-port", false}); }

    std::string Path(const char* pszName) const { return (m_dir.path() + "/" + pszName).toStdString(); }

    // The program, with a trace window on the recorded trace.
    void StartWithTrace(const CTrace& trace)
    {
        f = Start();
        ASSERT_NE(f, nullptr);
        f->showNormal();
        f->resize(1200, 800);
        QApplication::processEvents();

        // Recorded before, kept in a trace file, opened as the user would.
        trace.LoadInto(*f);
        ASSERT_TRUE(f->WriteTraceFile(Path("bus.trc")));
        f->m_nRawTraceCount = 0;
        ASSERT_NE(m_app->OpenDocumentFile(Path("bus.trc")), nullptr);
        ASSERT_EQ(f->m_nRawTraceCount, trace.words.size());
        ASSERT_NE(f->m_pTraceFrame, nullptr);
        // The trace list's rebuild, which computes the word times.
        STraceRebuildState rebuild;
        RebuildTraceRows(*f, rebuild, -1);
        QApplication::processEvents();
    }

    bool CommandEnabled(unsigned nId)
    {
        pf::CmdUI ui(nId);
        return f->UpdateCommand(ui) && ui.m_bEnabled;
    }

    // Opens the monitor with the trace window's command.
    CSafetyMonitorView* OpenMonitor()
    {
        EXPECT_TRUE(CommandEnabled(ID_MEASURE_SAFETY_MONITOR));
        EXPECT_TRUE(f->DispatchCommand(ID_MEASURE_SAFETY_MONITOR));
        QApplication::processEvents();
        if (!f->m_pSafetyFrame)
            return nullptr;
        return dynamic_cast<CSafetyMonitorView*>(f->m_pSafetyFrame->GetActiveView());
    }

    static std::vector<std::string> ListColumn(const pf::ReportList& list, int c)
    {
        std::vector<std::string> v;
        for (int r = 0; r < list.GetItemCount(); ++r)
            v.push_back(list.GetItemText(r, c));
        return v;
    }
    static std::vector<std::string> ReportColumn(const CSafetyReport& report, int c)
    {
        std::vector<std::string> v;
        for (const auto& row : report.Rows())
            v.push_back(row[c]);
        return v;
    }

    static void ClickHeader(pf::ReportList& list, int nColumn)
    {
        QHeaderView* h = list.horizontalHeader();
        const QPoint pt(h->sectionViewportPosition(nColumn) + h->sectionSize(nColumn) / 2, h->height() / 2);
        for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease})
        {
            QMouseEvent e(type, pt, h->viewport()->mapToGlobal(pt), Qt::LeftButton,
                          type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
            QApplication::sendEvent(h->viewport(), &e);
        }
        QApplication::processEvents();
    }

    // Press, release, double click, release: what a double click sends.
    static void DoubleClickRow(pf::ReportList& list, int nRow)
    {
        const QPoint pt = list.visualRect(list.model()->index(nRow, 1)).center();
        for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease,
                                  QEvent::MouseButtonDblClick, QEvent::MouseButtonRelease})
        {
            const bool bDown = type != QEvent::MouseButtonRelease;
            QMouseEvent e(type, pt, list.viewport()->mapToGlobal(pt), Qt::LeftButton,
                          bDown ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
            QApplication::sendEvent(list.viewport(), &e);
        }
        QApplication::processEvents();
    }

    void Screenshot(const char* pszName)
    {
        QApplication::processEvents();
        SaveScreenshot(f, pszName);
    }
};

TEST_F(SafetyMonitorWindow, OpensBesideTheTraceWindowWithItsFindings)
{
    StartWithTrace(RecordedBus());
    CSafetyMonitorView* pView = OpenMonitor();
    ASSERT_NE(pView, nullptr);

    // The monitor is the active window; the trace window is shown beside it.
    EXPECT_EQ(f->MDIGetActive(), f->m_pSafetyFrame);
    EXPECT_TRUE(f->m_pTraceFrame->isVisible());
    EXPECT_FALSE(f->m_pTraceFrame->isMaximized() || f->m_pTraceFrame->isMinimized());
    EXPECT_FALSE(f->m_pSafetyFrame->isMaximized());
    EXPECT_EQ(f->m_pSafetyFrame->windowTitle().toStdString(), "Safety Monitor");
    EXPECT_EQ(f->m_nActiveViews & 4, 4);
    EXPECT_EQ(f->m_pSafetyMonitor, &pView->Monitor());

    // The findings, as the evaluation made them.
    const CSafetyReport& report = pView->Monitor().Report();
    pf::ReportList& list = pView->List();
    ASSERT_GE(report.GetRowCount(), 6u);
    for (int c = 0; c < 4; ++c)
        EXPECT_EQ(ListColumn(list, c), ReportColumn(report, c)) << c;
    const std::vector<std::string> texts = ReportColumn(report, 3);
    EXPECT_EQ(texts[0], "detected code sequence 16  bd  47  ea  ");
    EXPECT_EQ(texts[2], "code sequence not detected");
    for (const char* psz : {"warning: code lost", "'00'=both safety inputs: contacts open",
                            "code sequence : error", "slave not present: monitor switches off"})
        EXPECT_NE(std::find(texts.begin(), texts.end(), psz), texts.end()) << psz;
    // Their notes are on the trace positions.
    const SSafetyReportRow& lost =
        report.Rows()[size_t(std::find(texts.begin(), texts.end(), "warning: code lost") - texts.begin())];
    EXPECT_EQ(f->m_astrFrameNote[std::stoul(lost[0])], " / warning: code lost");

    // Bottom right of the main window, as high as its rows need.
    const QRect rc = f->m_pSafetyFrame->geometry();
    const QSize client = f->MdiArea()->viewport()->size();
    EXPECT_EQ(rc.width(), 580);
    EXPECT_EQ(rc.height(), SafetyWindowHeight(report.GetRowCount()));
    EXPECT_EQ(rc.right() + 1, client.width() - 5);
    EXPECT_EQ(rc.bottom() + 1, client.height() - 50);

    // The cycle time comes from the word times of the rebuild: the shortest
    // turn has three exchanges of 398 us and a missing response of 220 us.
    EXPECT_NEAR(pView->Monitor().m_adCycleTime[2], 1.414, 1e-9);

    // One monitor at a time; Copy to Clipboard has rows to copy; File Close
    // leaves the monitor open.
    EXPECT_FALSE(CommandEnabled(ID_MEASURE_SAFETY_MONITOR));
    EXPECT_TRUE(CommandEnabled(ID_EDIT_COPY_TO_CLIPBOARD));
    EXPECT_TRUE(f->DispatchCommand(ID_FILE_CLOSE));
    QApplication::processEvents();
    EXPECT_EQ(f->MDIGetActive(), f->m_pSafetyFrame);
    Screenshot("safety_monitor.png");
}

TEST_F(SafetyMonitorWindow, TheTraceWindowKeepsItsPlaceWhenTheMonitorOpens)
{
    StartWithTrace(RecordedBus());
    pf::MdiChildFrame* pTrace = f->m_pTraceFrame;
    auto* pList = dynamic_cast<CListTraceView*>(pTrace->GetActiveView());
    ASSERT_NE(pList, nullptr);
    // At the top left, as wide as its columns, 550 high, not maximised.
    int nWidth = 17;
    for (int c = 0; c < 8; ++c)
        nWidth += pList->List().GetColumnWidth(c) + (c < 7 ? 2 : 0);
    const QRect placed(0, 0, nWidth, 550);
    EXPECT_FALSE(pTrace->isMaximized());
    EXPECT_EQ(pTrace->geometry(), placed);

    ASSERT_NE(OpenMonitor(), nullptr);
    // The monitor's minimise and restore gives the same place back.
    EXPECT_FALSE(pTrace->isMaximized() || pTrace->isMinimized());
    EXPECT_TRUE(pTrace->isVisible());
    EXPECT_EQ(pTrace->geometry(), placed);
    EXPECT_GT(pList->List().GetHeaderCtrl()->visualIndexAt(pTrace->width() - 40), 5)
        << "more than two columns are in sight";
    Screenshot("safety_monitor_beside_trace.png");
}

TEST_F(SafetyMonitorWindow, TheWindowMenuListsBothWindowsAndBringsTheChosenOneBack)
{
    StartWithTrace(RecordedBus());
    ASSERT_NE(OpenMonitor(), nullptr);
    // The trace window maximised covers the monitor; the menu brings it back.
    f->MdiArea()->setActiveSubWindow(f->m_pTraceFrame);
    f->m_pTraceFrame->showMaximized();
    QApplication::processEvents();

    QMenu* pMenu = f->WindowMenu();
    ASSERT_NE(pMenu, nullptr);
    emit pMenu->aboutToShow();
    std::vector<std::string> texts;
    std::vector<bool> checked;
    QAction* pMonitorEntry = nullptr;
    for (QAction* a : pMenu->actions())
    {
        if (a->isSeparator())
            continue;
        texts.push_back(a->text().toStdString());
        checked.push_back(a->isChecked());
        if (a->text().endsWith("Safety Monitor"))
            pMonitorEntry = a;
    }
    const std::string strTrace = f->m_pTraceFrame->windowTitle().toStdString();
    EXPECT_EQ(texts, (std::vector<std::string>{"&Cascade", "&Tile", "&Arrange Icons", "&1 " + strTrace,
                                               "&2 Safety Monitor"}));
    EXPECT_EQ(checked, (std::vector<bool>{false, false, false, true, false})) << "the active one is checked";
    pMenu->popup(f->mapToGlobal(QPoint(200, 20)));
    QApplication::processEvents();
    SaveScreenshot(pMenu, "window_menu.png");
    pMenu->hide();
    ASSERT_NE(pMonitorEntry, nullptr);
    pMonitorEntry->trigger();
    QApplication::processEvents();
    EXPECT_EQ(f->MDIGetActive(), f->m_pSafetyFrame);

    // Opened again (the monitor's own menu bar now), the menu says so, and
    // lists the windows once.
    pMenu = f->WindowMenu();
    ASSERT_NE(pMenu, nullptr);
    emit pMenu->aboutToShow();
    emit pMenu->aboutToShow();
    int nEntries = 0;
    for (QAction* a : pMenu->actions())
        if (a->text().startsWith("&1 ") || a->text().startsWith("&2 "))
        {
            ++nEntries;
            EXPECT_EQ(a->isChecked(), a->text().endsWith("Safety Monitor")) << a->text().toStdString();
        }
    EXPECT_EQ(nEntries, 2);

    // Tile puts both side by side, neither maximised.
    EXPECT_TRUE(f->DispatchCommand(pf::ID_WINDOW_TILE));
    QApplication::processEvents();
    EXPECT_FALSE(f->m_pTraceFrame->isMaximized() || f->m_pSafetyFrame->isMaximized());
    EXPECT_FALSE(f->m_pTraceFrame->geometry().intersects(f->m_pSafetyFrame->geometry()));
    Screenshot("window_menu_tiled.png");
    EXPECT_TRUE(f->DispatchCommand(pf::ID_WINDOW_CASCADE));
    QApplication::processEvents();
    EXPECT_NE(f->m_pTraceFrame->geometry().topLeft(), f->m_pSafetyFrame->geometry().topLeft());
}

TEST_F(SafetyMonitorWindow, SortingRulesTheOrderOfTheClipboardAndTheExport)
{
    StartWithTrace(RecordedBus());
    CSafetyMonitorView* pView = OpenMonitor();
    ASSERT_NE(pView, nullptr);
    pf::ReportList& list = pView->List();

    // Pos.: numbers ascending, the header rows (no position) first; then the
    // other way round.
    ClickHeader(list, 0);
    std::vector<std::string> pos = ListColumn(list, 0);
    EXPECT_EQ(pos[0], "");
    EXPECT_TRUE(std::is_sorted(pos.begin(), pos.end(),
                               [](const auto& a, const auto& b) { return CompareReportTexts(a, b) < 0; }));
    ClickHeader(list, 0);
    pos = ListColumn(list, 0);
    EXPECT_EQ(pos.back(), "");
    EXPECT_EQ(list.GetSortColumn(), 0);
    EXPECT_FALSE(list.IsSortAscending());
    ClickHeader(list, 3);
    EXPECT_TRUE(list.IsSortAscending());

    // The report follows the order shown.
    for (int c = 0; c < 4; ++c)
        EXPECT_EQ(ReportColumn(pView->Monitor().Report(), c), ListColumn(list, c)) << c;
    std::string strShown = "Pos.\tSlave\tD3 D2 D1 D0 (Response)\tRemark\r\n";
    for (int r = 0; r < list.GetItemCount(); ++r)
        strShown += list.GetItemText(r, 0) + "\t" + list.GetItemText(r, 1) + "\t" + list.GetItemText(r, 2) +
                    "\t" + list.GetItemText(r, 3) + "\r\n";

    ASSERT_TRUE(f->DispatchCommand(ID_EDIT_COPY_TO_CLIPBOARD));
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), strShown);

    // File > Trace export from the monitor window: the table follows the rows.
    pf::FileDialogScript::Begin({Path("bus.tab")});
    ASSERT_TRUE(f->DispatchCommand(ID_TRACE_EXPORT));
    pf::FileDialogScript::End();
    const std::string strFile = ReadFileBytes(Path("bus.tab"));
    const std::string strTable = "\r\n\r\nSafety Monitor\r\n" + strShown;
    ASSERT_GT(strFile.size(), strTable.size());
    EXPECT_EQ(strFile.substr(strFile.size() - strTable.size()), strTable);

    // A name ending in .tsv in the combined Save As writes the same export.
    pf::FileDialogScript::Begin({Path("bus.tsv")});
    EXPECT_TRUE(f->SaveDataAs(""));
    pf::FileDialogScript::End();
    EXPECT_EQ(ReadFileBytes(Path("bus.tsv")), strFile);
}

TEST_F(SafetyMonitorWindow, DoubleClickLeadsTheTraceWindowToTheRowsPosition)
{
    StartWithTrace(RecordedBus());
    CSafetyMonitorView* pView = OpenMonitor();
    ASSERT_NE(pView, nullptr);
    pf::ReportList& list = pView->List();
    f->m_bTraceListRefresh = 0;

    // A header row has no position: nothing happens.
    DoubleClickRow(list, 0);
    EXPECT_EQ(pView->GetGotoPosition(), -1);
    EXPECT_EQ(m_app->m_nGotoPosition, -1);
    EXPECT_EQ(f->MDIGetActive(), f->m_pSafetyFrame);

    // A finding: the trace list is to rebuild and go to its position.
    const int nRow = 4;
    const int64_t nPos = std::stoll(list.GetItemText(nRow, 0));
    DoubleClickRow(list, nRow);
    EXPECT_EQ(pView->GetGotoPosition(), nPos);
    EXPECT_EQ(m_app->m_nGotoPosition, nPos);
    EXPECT_EQ(f->MDIGetActive(), f->m_pTraceFrame);
    // The trace list rebuilt on its activation and selected the row.
    auto* pTrace = dynamic_cast<CListTraceView*>(f->m_pTraceFrame->GetActiveView());
    ASSERT_NE(pTrace, nullptr);
    EXPECT_EQ(f->m_bTraceListRefresh, 0);
    const int nSelected = pTrace->List().GetSelectedRow();
    ASSERT_GE(nSelected, 0);
    EXPECT_EQ(ParsePositionText(FormatTraceCell(f->m_aTraceRows[size_t(nSelected)], 0)), nPos);
    EXPECT_TRUE(f->m_pSafetyFrame->isVisible());
}

TEST_F(SafetyMonitorWindow, ColumnWidthsComeFromTheProfileWhenTheyFit)
{
    auto Widths = [](std::vector<uint32_t> v)
    {
        std::vector<unsigned char> b;
        for (uint32_t n : v)
            for (int i = 0; i < 4; ++i)
                b.push_back(uint8_t(n >> (8 * i)));
        return b;
    };
    StartWithTrace(RecordedBus());
    ASSERT_TRUE(pf::Profile::WriteBinary("ListCtrls", "1106", Widths({4, 40, 70, 180, 250})));
    CSafetyMonitorView* pView = OpenMonitor();
    ASSERT_NE(pView, nullptr);
    QHeaderView* h = pView->List().horizontalHeader();
    EXPECT_EQ(h->sectionSize(0), 40);
    EXPECT_EQ(h->sectionSize(3), 250);

    // Widths for three columns do not fit: the list keeps its own.
    m_app->CloseSafetyMonitor();
    ASSERT_TRUE(pf::Profile::WriteBinary("ListCtrls", "1106", Widths({3, 40, 70, 180})));
    pView = OpenMonitor();
    ASSERT_NE(pView, nullptr);
    h = pView->List().horizontalHeader();
    EXPECT_EQ(h->sectionSize(0), 60);
    EXPECT_EQ(h->sectionSize(3), 300);
}

TEST_F(SafetyMonitorWindow, ATraceWithoutSafetySlavesGivesAnEmptySmallWindow)
{
    CTrace t;
    t.ReadId(5, 0x3).Codes(5, 0, 40);
    StartWithTrace(t);
    CSafetyMonitorView* pView = OpenMonitor();
    ASSERT_NE(pView, nullptr);
    EXPECT_EQ(pView->List().GetItemCount(), 0);
    EXPECT_EQ(f->m_pSafetyFrame->geometry().height(), 84);
    EXPECT_FALSE(CommandEnabled(ID_EDIT_COPY_TO_CLIPBOARD));
}

TEST_F(SafetyMonitorWindow, TheMonitorGoesWithItsTraceAndOnlyItGoes)
{
    StartWithTrace(RecordedBus());
    ASSERT_NE(OpenMonitor(), nullptr);

    // Closed from elsewhere while the trace window is active: the monitor
    // goes, the trace window stays.
    f->MdiArea()->setActiveSubWindow(f->m_pTraceFrame);
    QApplication::processEvents();
    m_app->CloseSafetyMonitor();
    QApplication::processEvents();
    EXPECT_EQ(f->m_pSafetyFrame, nullptr);
    EXPECT_EQ(f->m_pSafetyMonitor, nullptr);
    EXPECT_EQ(f->m_bSafetyMonitorOpen, 0u);
    EXPECT_EQ(f->m_nActiveViews & 4, 0);
    ASSERT_NE(f->m_pTraceFrame, nullptr);
    EXPECT_TRUE(CommandEnabled(ID_MEASURE_SAFETY_MONITOR));
    EXPECT_EQ(FormatTraceExport(*f).find("Safety Monitor"), std::string::npos);

    // Opening another trace file takes the monitor along.
    ASSERT_NE(OpenMonitor(), nullptr);
    ASSERT_NE(m_app->OpenDocumentFile(Path("bus.trc")), nullptr);
    QApplication::processEvents();
    EXPECT_EQ(f->m_pSafetyFrame, nullptr);
    EXPECT_EQ(f->m_pSafetyMonitor, nullptr);
}
} // namespace
