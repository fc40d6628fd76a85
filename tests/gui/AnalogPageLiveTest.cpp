// The analog page of the I/O data window with live values from the
// analyser: every text of a slave's row, address, letter and the numbers
// as the fonts in use draw them, stays clear of the next one and of the
// next column.
#include "gui/FailingAnalyser.h"
#include "iodata/ui/DataInOutSheet.h"

#include <QFontMetrics>

namespace
{
class AnalogPageLive : public FailingAnalyser
{
  protected:
    void SetUp() override
    {
        FailingAnalyser::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        analyser.withModel(
            [](sim::Model& m)
            {
                m.bus.emplace();
                m.bus->realTime = false;
                // The widest numbers there are, in every channel.
                m.bus->AddAnalog(10, 0xA, {-32768, -32768, -32768, -32768});
                m.bus->AddAnalog(23, 0xA, {-30000, 32767, -28888, -11111});
            });
    }
};

// Right edge, in page coordinates, of the text a label draws.
int TextEnd(const QLabel* p)
{
    return p->x() + QFontMetrics(p->font()).horizontalAdvance(p->text());
}
} // namespace

TEST_F(AnalogPageLive, LiveNumbersAndLabelsNeverRunIntoEachOther)
{
    const bool bCame = RunModal<CDataInOutSheet>(
        [this] { f->DispatchCommand(ID_MEASURE_IO_DATA); },
        [](CDataInOutSheet* s)
        {
            CDataAnalog* p = &s->m_pageAnalog;
            std::vector<Step> steps;
            steps.push_back({"analog page", [s] { return s->SetActivePage(&s->m_pageAnalog); }, {}});
            steps.push_back(
                {"live numbers",
                 [p]
                 {
                     return p->m_aInputDisplay[10].m_aChannel[0].m_text.m_strText.find("-32768") !=
                                std::string::npos &&
                            p->m_aInputDisplay[23].m_aChannel[1].m_text.m_strText.find("32767") !=
                                std::string::npos;
                 },
                 [s, p]
                 {
                     Shot(s, "iodata_analog_live");
                     for (unsigned k : {10u, 23u})
                     {
                         const CAnalogSlaveDisplay& d = p->m_aInputDisplay[k];
                         const int nGap = ANALOG_TEXT_GAP;
                         EXPECT_LE(TextEnd(p->m_awndAddress[k]) + nGap, d.m_wndLabel.x()) << "slave " << k;
                         int nFrom = TextEnd(&d.m_wndLabel) + nGap;
                         for (int c = 0; c < 4; ++c)
                         {
                             const CAnalogValueText& t = d.m_aChannel[c].m_text;
                             EXPECT_LE(nFrom, t.x()) << "slave " << k << " channel " << c;
                             const int nDrawn = QFontMetrics(t.m_font.ToQFont())
                                                    .horizontalAdvance(QString::fromStdString(t.m_strText));
                             EXPECT_LE(nDrawn, t.width()) << "slave " << k << " channel " << c << " \""
                                                          << t.m_strText << "\"";
                             nFrom = t.x() + t.width();
                         }
                         // The last channel ends before the next column's line.
                         const int nColumn = int(k / 8);
                         if (nColumn < 3)
                             EXPECT_LT(nFrom, p->m_awndColumnLine[nColumn + 1]->x()) << "slave " << k;
                         else
                             EXPECT_LE(nFrom, p->m_wndFrame->geometry().right()) << "slave " << k;
                     }
                     s->EndDialog(pf::IDCANCEL);
                 }});
            return steps;
        },
        [](CDataInOutSheet* s) { s->EndDialog(pf::IDCANCEL); },
        [](CDataInOutSheet* s) { s->OnTimer(IDT_IO_SHEET); });
    EXPECT_TRUE(bCame) << "no I/O data window";
}
