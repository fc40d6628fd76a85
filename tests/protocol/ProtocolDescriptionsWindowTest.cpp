// The slave descriptions in the running program: a save right after a
// description changed, with no paint in between, writes the text wrapped
// as the screen page would wrap it: at the protocol window's width when
// the window is open, at the least screen page's width when it is not.
#include "FullProtocol.h"
#include "app/CommandWindows.h"
#include "app/KorvaneApp.h"
#include "app/MainFrame.h"
#include "app/MainTimer.h"
#include "base/MessageBox.h"
#include "base/ProgramPath.h"
#include "common/ProgramTest.h"
#include "common/Screenshot.h"
#include "platform/Profile.h"
#include "platform/RecordingDC.h"
#include "protocol/ProtocolHost.h"
#include "protocol/StatisticFile.h"
#include "protocol/ui/ProtokolView.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMdiArea>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace
{
struct LeastCanvas : IProtocolCanvas
{
    QSize ClientSize() const override { return QSize(800, 600); }
    void SetTotalSize(QSize) override {}
};

class DescriptionsWindow : public ProgramTest
{
  protected:
    void SetUp() override
    {
        StartProgram();
        ASSERT_FALSE(HasFatalFailure());
        m_pFrame->showNormal();
        m_pFrame->resize(1400, 900);
        FillFullProtocol(m_pFrame->m_TestProtocol);
    }

    static void Settle()
    {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QApplication::processEvents();
    }

    CProtokolView* View() const
    {
        return m_pFrame->m_pProtocolFrame
                   ? dynamic_cast<CProtokolView*>(m_pFrame->m_pProtocolFrame->GetActiveView())
                   : nullptr;
    }

    static std::string SavedDescription(const std::string& strPath, int n)
    {
        CStatisticFile file;
        file.SetPath(strPath);
        if (!file.ReadXml())
            return "(not read)";
        return GetRecordText(file.m_FileRecord.slvname[n]);
    }
};
} // namespace

TEST_F(DescriptionsWindow, ASaveWithoutAPaintCarriesTheWrapThatAPaintWouldStore)
{
    CTestProtocol& p = m_pFrame->m_TestProtocol;
    // Wrapped at both widths, at different places.
    const std::string strLong =
        "Inductive sensor of the turntable at 90 degrees, clockwise turn, checked each shift";
    struct Case
    {
        const char* what;
        bool bWindow;
        const char* name;
    };
    const Case cases[] = {
        {"no window, protocol file", false, "nowindow.ptx"},
        {"no window, statistics file", false, "nowindow.stx"},
        {"window, protocol file", true, "window.ptx"},
        {"window, statistics file", true, "window.stx"},
    };
    std::string strAtLeastWidth;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        if (c.bWindow && !View())
        {
            m_app->ShowProtocolWindow();
            Settle();
            ASSERT_NE(View(), nullptr);
            m_pFrame->m_pProtocolFrame->showMaximized();
            Settle();
            View()->grab();
            ASSERT_GT(View()->GetClientRect().Width(), 1100) << "wider than the least page";
        }
        // The settling step alone leaves the saved flag as it is.
        p.m_bStatisticsSaved = 0;
        ProtocolHost().SettleProtocolFields();
        EXPECT_EQ(p.m_bStatisticsSaved, 0u);
        p.m_bStatisticsSaved = 1;
        ProtocolHost().SettleProtocolFields();
        EXPECT_EQ(p.m_bStatisticsSaved, 1u);
        // Changed after the last paint: the next paint has not come.
        p.m_astrSlaveDescription[5] = strLong;
        p.m_astrSlaveDescription[40] = "B " + strLong;
        p.m_bStatisticsSaved = 0;
        const std::string strPath = (m_dir.path() + "/" + c.name).toStdString();
        const bool bStx = std::string(c.name).ends_with(".stx");
        ASSERT_TRUE(bStx ? m_pFrame->SaveStatisticsFile(strPath) : m_pFrame->SaveProtocolFile(strPath));
        const std::string strSaved = SavedDescription(strPath, 5);
        EXPECT_NE(strSaved.find("\r\n"), std::string::npos) << strSaved;
        EXPECT_EQ(SavedDescription(strPath, 40), p.m_astrSlaveDescription[40]);

        // What a paint stores from the same text: the window's own, or the
        // least screen page's.
        p.m_astrSlaveDescription[5] = strLong;
        if (c.bWindow)
        {
            View()->grab();
            EXPECT_NE(strSaved, strAtLeastWidth) << "the window's width, not the least one";
        }
        else
        {
            LeastCanvas canvas;
            pf::RecordingDC dc(QSize(1000, 1500), 96);
            CProtocolRenderer(p, canvas).DrawProtocol(dc, false, 1, 1, 0);
            strAtLeastWidth = p.m_astrSlaveDescription[5];
        }
        EXPECT_EQ(p.m_astrSlaveDescription[5], strSaved);
    }

    // For the reviewer: the description bands of the window's screen page.
    CProtokolView* pView = View();
    ASSERT_NE(pView, nullptr);
    p.m_astrSlaveDescription[17] = "Light curtain\r\nentry side\r\nmuting sensors A and B";
    p.m_astrSlaveDescription[34].clear();
    p.m_astrSlaveDescription[50] =
        "コンベア入口の近接スイッチ、パレットストッパーの位置と搬送速度を常に監視すること";
    const pf::Rect rc = pView->GetClientRect();
    const SScreenPageLayout l = ScreenPageLayout(std::max(rc.Width(), 1000), std::max(rc.Height(), 1500));
    pView->ScrollToPosition(QPoint(0, l.y1441 - 10));
    QApplication::processEvents();
    SaveScreenshot(pView, "protocol_screen_descriptions.png");
    EXPECT_NE(p.m_astrSlaveDescription[50].find("\r\n"), std::string::npos) << "the paint wrapped it";
}
