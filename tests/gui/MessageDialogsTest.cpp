#include "app/ErrorMsgDlg.h"
#include "app/OptStatisticsDlg.h"
#include "app/QuestionDlg.h"
#include "base/MessageBox.h"
#include "common/Screenshot.h"
#include "gui/ModalDriver.h"
#include "platform/Resources.h"
#include "store/MainFrameData.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDir>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace
{
class MessageDialogs : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        ASSERT_TRUE(pf::LoadLanguageLibrary(KORVANE_BIN_DIR "/ressourcen.so"));
        d = std::make_unique<CMainFrameData>();
    }
    void TearDown() override { pf::FreeLanguageLibrary(); }

    static void Click(QWidget* dlg, unsigned nId)
    {
        auto* b = qobject_cast<QAbstractButton*>(static_cast<pf::Dialog*>(dlg)->GetDlgItem(nId));
        ASSERT_NE(b, nullptr) << nId;
        b->click();
    }

    // Whether the icon's square at (10, 10) holds more than the background.
    static bool IconDrawn(QWidget& dlg)
    {
        QImage img = dlg.grab().toImage();
        QColor back = img.pixelColor(img.width() - 2, img.height() - 2);
        int nOther = 0;
        for (int y = 10; y < 42; ++y)
            for (int x = 10; x < 42; ++x)
                if (img.pixelColor(x, y) != back)
                    ++nOther;
        return nOther > 50;
    }

    std::unique_ptr<CMainFrameData> d;
};
} // namespace

TEST_F(MessageDialogs, ErrorBoxShowsItsTextWithTheStopIconAndEndsWithOk)
{
    CErrorMsgDlg dlg;
    dlg.SetText("Unable to open this COM Port");
    std::string strShown;
    bool bIcon = false;
    ModalDriver driver({[&](QWidget* w)
                        {
                            auto* p = static_cast<CErrorMsgDlg*>(w);
                            strShown = p->GetDlgItemText(IDC_MESSAGE_TEXT);
                            EXPECT_EQ(w->windowTitle().toStdString(), "Korvane");
                            bIcon = IconDrawn(*p);
                            // Covered and uncovered: painted again.
                            bIcon = bIcon && IconDrawn(*p);
                            Click(w, 1);
                        }});
    EXPECT_EQ(dlg.DoModal(), 1);
    EXPECT_EQ(strShown, "Unable to open this COM Port");
    EXPECT_TRUE(bIcon);
}

TEST_F(MessageDialogs, QuestionIsYesOnOkAndNoOnNoOrClosing)
{
    struct Case
    {
        int nButton; // 0: closed with the close box / Esc
        int nResult;
    } cases[] = {{1, 1}, {2, 2}, {0, 2}};
    for (const auto& c : cases)
    {
        CQuestionDlg dlg;
        dlg.SetText("Delete all conditions?");
        bool bIcon = false;
        ModalDriver driver({[&](QWidget* w)
                            {
                                EXPECT_EQ(static_cast<CQuestionDlg*>(w)->GetDlgItemText(IDC_MESSAGE_TEXT),
                                          "Delete all conditions?");
                                EXPECT_EQ(static_cast<CQuestionDlg*>(w)->GetDlgItemText(1), "Yes");
                                EXPECT_EQ(static_cast<CQuestionDlg*>(w)->GetDlgItemText(2), "No");
                                bIcon = IconDrawn(*w);
                                if (c.nButton)
                                    Click(w, static_cast<unsigned>(c.nButton));
                                else
                                    static_cast<QDialog*>(w)->reject();
                            }});
        EXPECT_EQ(dlg.DoModal(), c.nResult) << c.nButton;
        EXPECT_TRUE(bIcon);
    }
}

TEST_F(MessageDialogs, HoldTimeListHasItsTwentyEightEntries)
{
    d->m_nHoldTimeIndex = 26;
    COptStatisticsDlg dlg(*d);
    ASSERT_TRUE(dlg.OnInitDialog());
    QComboBox* list = dlg.HoldTimeList();
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->count(), 28);
    EXPECT_EQ(list->itemText(0).toStdString(), "infinit");
    EXPECT_EQ(list->itemData(0).toUInt(), 0xFFFFFFFFu);
    EXPECT_EQ(list->itemText(1).toStdString(), "172800");
    EXPECT_EQ(list->itemText(9).toStdString(), "3600");
    EXPECT_EQ(list->itemText(27).toStdString(), "1");
    for (int i = 1; i < 28; ++i)
        EXPECT_EQ(list->itemData(i).toUInt(), list->itemText(i).toUInt()) << i;
    EXPECT_EQ(list->currentIndex(), 26);
    EXPECT_EQ(dlg.windowTitle().toStdString(), "Options Statistics");
}

TEST_F(MessageDialogs, OkStoresTheChosenHoldTimeAndCancelKeepsIt)
{
    d->m_nHoldTimeIndex = 26;
    d->m_nHoldTime = 2;
    for (bool bOk : {false, true})
    {
        COptStatisticsDlg dlg(*d);
        ModalDriver driver({[&](QWidget* w)
                            {
                                static_cast<COptStatisticsDlg*>(w)->HoldTimeList()->setCurrentIndex(
                                    0); // "infinit"
                                Click(w, bOk ? 1 : 2);
                            }});
        EXPECT_EQ(dlg.DoModal(), bOk ? 1 : 2);
        EXPECT_EQ(d->m_nHoldTimeIndex, bOk ? 0u : 26u);
        EXPECT_EQ(d->m_nHoldTime, bOk ? 0xFFFFFFFFu : 2u);
    }
}

TEST_F(MessageDialogs, OutputModeChangesAtOnceAndCancelKeepsIt)
{
    d->m_bProcessImageOutput = 1;
    COptStatisticsDlg dlg(*d);
    bool bStoredAtOnce = false;
    ModalDriver driver({[&](QWidget* w)
                        {
                            auto* p = static_cast<COptStatisticsDlg*>(w);
                            EXPECT_TRUE(p->Item<QRadioButton>(IDC_PROCESS_IMAGE_OUTPUT)->isChecked());
                            p->Item<QRadioButton>(IDC_ASI_LEVEL_OUTPUT)->click();
                            bStoredAtOnce = d->m_bProcessImageOutput == 0;
                            Click(w, 2);
                        }});
    EXPECT_EQ(dlg.DoModal(), 2);
    EXPECT_TRUE(bStoredAtOnce);
    EXPECT_EQ(d->m_bProcessImageOutput, 0);

    COptStatisticsDlg again(*d);
    ASSERT_TRUE(again.OnInitDialog());
    EXPECT_TRUE(again.Item<QRadioButton>(IDC_ASI_LEVEL_OUTPUT)->isChecked());
}

TEST_F(MessageDialogs, TypedTextGoesBackToTheStoredEntry)
{
    d->m_nHoldTimeIndex = 20; // 30 s
    COptStatisticsDlg dlg(*d);
    ASSERT_TRUE(dlg.OnInitDialog());
    QComboBox* list = dlg.HoldTimeList();
    list->setCurrentIndex(3); // chosen but not confirmed
    ASSERT_NE(list->lineEdit(), nullptr);
    for (int i = 0; i < 2; ++i)
    {
        QKeyEvent key(QEvent::KeyPress, Qt::Key_7, Qt::NoModifier, "7");
        QApplication::sendEvent(list->lineEdit(), &key);
    }
    EXPECT_EQ(list->currentIndex(), 20);
    EXPECT_EQ(list->currentText().toStdString(), "30");
    dlg.OnOK();
    EXPECT_EQ(d->m_nHoldTimeIndex, 20u);
    EXPECT_EQ(d->m_nHoldTime, 30u);
}

TEST_F(MessageDialogs, AStoredIndexOutsideTheListSelectsTheFirstEntry)
{
    d->m_nHoldTimeIndex = 28;
    d->m_nHoldTime = 5;
    COptStatisticsDlg dlg(*d);
    ASSERT_TRUE(dlg.OnInitDialog());
    EXPECT_EQ(dlg.HoldTimeList()->currentIndex(), 0);
    dlg.OnOK();
    EXPECT_EQ(d->m_nHoldTimeIndex, 0u);
    EXPECT_EQ(d->m_nHoldTime, 0xFFFFFFFFu);
}

// The message dialogs grow with their text and caption, keep their buttons
// centred below the text, and have only a close box in their title.
TEST_F(MessageDialogs, MessageDialogsFitTheirTextAndCaptionAndHaveNoMinMaxBoxes)
{
    const std::string strLong =
        "Unable to open this COM Port\n\n/dev/serial/by-id/usb-0403_6001-if00-port0: "
        "Permission denied\n\nYou need read and write access to this device (on Debian: "
        "membership of the dialout group; log in again after joining it).";
    struct Case
    {
        const char* what;
        std::function<int(const std::string&, const ModalDriver::Action&)> run;
    } cases[] = {
        {"error",
         [](const std::string& s, const ModalDriver::Action& a)
         {
             CErrorMsgDlg dlg;
             dlg.SetText(s);
             ModalDriver driver({a});
             return dlg.DoModal();
         }},
        {"question",
         [](const std::string& s, const ModalDriver::Action& a)
         {
             CQuestionDlg dlg;
             dlg.SetText(s);
             ModalDriver driver({a});
             return dlg.DoModal();
         }},
    };
    for (const Case& c : cases)
        for (const std::string& strText : {std::string("No Analyser"), strLong})
        {
            SCOPED_TRACE(std::string(c.what) + ": " + strText.substr(0, 11));
            bool bChecked = false;
            c.run(strText,
                  [&](QWidget* w)
                  {
                      auto* dlg = static_cast<pf::Dialog*>(w);
                      auto* pText = qobject_cast<QLabel*>(dlg->GetDlgItem(IDC_MESSAGE_TEXT));
                      auto* pOk = dlg->GetDlgItem(1);
                      ASSERT_NE(pText, nullptr);
                      EXPECT_GE(pText->height(), pText->heightForWidth(pText->width()))
                          << "no line is cut off";
                      EXPECT_GE(w->width(), pf::CaptionWidth(*w));
                      EXPECT_GE(pOk->geometry().top(), pText->geometry().bottom())
                          << "the buttons stay below";
                      EXPECT_EQ(w->minimumSize(), w->maximumSize()) << "nothing to resize";
                      EXPECT_FALSE(w->windowFlags() &
                                   (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
                      EXPECT_TRUE(w->windowFlags() & Qt::WindowCloseButtonHint);
                      if (strText == strLong)
                      {
                          SaveScreenshot(w, QString("message_%1.png").arg(c.what));
                      }
                      bChecked = true;
                      Click(w, 1);
                  });
            EXPECT_TRUE(bChecked);
        }
}

// The program's message boxes: as wide as their caption, whatever the text.
TEST_F(MessageDialogs, MessageBoxesAreAsWideAsTheirCaption)
{
    pf::InstallWindowMessageBoxes();
    bool bChecked = false;
    ModalDriver driver(
        {[&](QWidget* w)
         {
             EXPECT_EQ(w->windowTitle().toStdString(), "COM Port open, a caption of some length");
             EXPECT_GE(w->width(), pf::CaptionWidth(*w));
             EXPECT_FALSE(w->windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
             SaveScreenshot(w, "message_box.png");
             bChecked = true;
             qobject_cast<QDialog*>(w)->accept();
         }});
    pf::MessageBox("No Analyser", "COM Port open, a caption of some length");
    EXPECT_TRUE(bChecked);
}
