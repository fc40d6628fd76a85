// The slave button drawn and shown, and the test assistant's wizard as the
// user fills it in: the time preset from the last run, entries out of range
// undone while typing, Start returning the time, Cancel keeping the last one.
#include "app/CommandWindows.h"
#include "base/MessageBox.h"
#include "common/Screenshot.h"
#include "gui/ModalDriver.h"
#include "platform/PropertySheet.h"
#include "platform/RecordingDC.h"
#include "platform/Resources.h"
#include "statistics/StatisticsStore.h"
#include "statistics/ui/SlaveButton.h"
#include "statistics/ui/StatisticWizard.h"
#include "store/MainFrameData.h"

#include <QAbstractButton>
#include <QDialog>
#include <QDir>
#include <QLineEdit>
#include <gtest/gtest.h>

#include <memory>

namespace
{
// The texts come from the language library, as in the program.
struct LanguageLibrary : ::testing::Environment
{
    void SetUp() override { ASSERT_TRUE(pf::LoadLanguageLibrary(KORVANE_BIN_DIR "/ressourcen.so")); }
};
const auto* g_pLanguage = ::testing::AddGlobalTestEnvironment(new LanguageLibrary);

TEST(SlaveButtonControl, DrawsItsBoxesWithTheDarkShadowPenOnlyWhenVisible)
{
    auto pStore = std::make_unique<CStatisticsStore>();
    pStore->m_anInheritedError2xDisp[9] = 1;
    QWidget page;
    CSlaveButton button(*pStore, &page);
    button.SetSlave(9);
    button.Create(10, 10, &page, 20009);
    pf::RecordingDC dc;
    button.Draw(dc);
    EXPECT_TRUE(dc.Find("Rectangle").empty()) << "invisible after construction";

    button.SetVisible(1);
    button.SetPresent(1);
    button.Draw(dc);
    const auto fills = dc.Find("FillSolidRect");
    ASSERT_EQ(fills.size(), 3u) << "white, then the 1x and 2x colours";
    EXPECT_EQ(fills[0].args.back(), 0xFFFFFF);
    EXPECT_EQ(fills[1].args.back(), 0x50C800);
    EXPECT_EQ(fills[2].args.back(), 0xA0C800);
    EXPECT_EQ(dc.Find("Rectangle").size(), 3u);
    EXPECT_EQ(button.BuildTipText().substr(0, 9), "Slave  9:");

    // A picture of the legend and a few slaves for review.
    QWidget sample;
    sample.resize(150, 12 * 10);
    std::vector<std::unique_ptr<CSlaveButton>> buttons;
    const unsigned anSlaves[] = {'A', 'B', 'D', 'G', 9, 33};
    pStore->m_anInheritedError6xDisp[33] = 2;
    for (unsigned i = 0; i < std::size(anSlaves); ++i)
    {
        auto b = std::make_unique<CSlaveButton>(*pStore, &sample);
        b->SetSlave(uint8_t(anSlaves[i]));
        b->Create(5, 5 + int(i) * 18, &sample, 20065 + i);
        b->SetVisible(1);
        b->SetPresent(1);
        buttons.push_back(std::move(b));
    }
    sample.show();
    SaveScreenshot(sample, "slave_buttons.png");
}

class TestAssistant : public ::testing::Test
{
  protected:
    std::unique_ptr<CMainFrameData> m_pData = std::make_unique<CMainFrameData>();
    void SetUp() override { pf::MessageBoxScript::Begin(); }
    void TearDown() override { pf::MessageBoxScript::End(); }

    static QLineEdit* Edit(QWidget* w, const char* pszId)
    {
        for (QLineEdit* e : w->findChildren<QLineEdit*>())
            if (pf::ControlId(e) == unsigned(std::atoi(pszId)))
                return e;
        return nullptr;
    }
};

TEST_F(TestAssistant, StartReturnsTheTimeAndOutOfRangeEntriesAreUndone)
{
    m_pData->m_nTestHours = 2;
    m_pData->m_nTestMinutes = 30;
    std::string strStart, strHours, strMinutes;
    unsigned nButtons = 0;
    ModalDriver driver({[&](QWidget* w)
                        {
                            auto* sheet = dynamic_cast<CStatisticWizard*>(w);
                            ASSERT_NE(sheet, nullptr);
                            nButtons = sheet->GetWizardButtons();
                            strStart = sheet->GetDlgItemText(pf::ID_WIZFINISH);
                            QLineEdit* h = Edit(w, "1117");
                            QLineEdit* m = Edit(w, "1118");
                            ASSERT_TRUE(h && m);
                            strHours = h->text().toStdString();
                            strMinutes = m->text().toStdString();
                            h->setText("12345"); // a fifth digit is undone
                            m->setText("60");    // out of range: undone
                            m->setText("45");
                            SaveScreenshot(w, "test_assistant.png");
                            qobject_cast<QAbstractButton*>(sheet->GetDlgItem(pf::ID_WIZFINISH))->click();
                        }});
    uint32_t nHours = 0, nMinutes = 0;
    ASSERT_TRUE(CommandWindows().RunTestAssistant);
    EXPECT_TRUE(CommandWindows().RunTestAssistant(*m_pData, nullptr, nHours, nMinutes));
    EXPECT_EQ(strStart, "Start");
    EXPECT_EQ(nButtons, pf::PSWIZB_FINISH);
    EXPECT_EQ(strHours, "2");
    EXPECT_EQ(strMinutes, "30");
    EXPECT_EQ(nHours, 2u);
    EXPECT_EQ(nMinutes, 45u);
    EXPECT_TRUE(pf::MessageBoxScript::Asked().empty()) << "out of range is undone without a message";
}

TEST_F(TestAssistant, ANonIntegerAsksAndCancelKeepsTheLastTime)
{
    m_pData->m_nTestHours = 1;
    m_pData->m_nTestMinutes = 5;
    ModalDriver driver({[&](QWidget* w)
                        {
                            Edit(w, "1118")->setText("");
                            EXPECT_EQ(Edit(w, "1118")->text(), "5");
                            static_cast<QDialog*>(w)->reject();
                        }});
    uint32_t nHours = 99, nMinutes = 99;
    EXPECT_FALSE(CommandWindows().RunTestAssistant(*m_pData, nullptr, nHours, nMinutes));
    EXPECT_EQ(nHours, 99u);
    EXPECT_EQ(m_pData->m_nTestHours, 1u);
    ASSERT_EQ(pf::MessageBoxScript::Asked().size(), 1u);
    EXPECT_EQ(pf::MessageBoxScript::Asked()[0].text, "Please enter an integer.");
}
} // namespace
