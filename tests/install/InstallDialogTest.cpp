// The language dialog itself, under the offscreen platform.
#include "InstallFixture.h"
#include "install/InstallApp.h"
#include "install/InstallDlg.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

using Strings = std::vector<std::string>;

// Drives the real modal dialog from inside its own event loop and keeps whether it was visible.
class InstallDialog : public InstallFixture
{
  protected:
    static QComboBox* Combo(CInstallDlg& dlg)
    {
        return qobject_cast<QComboBox*>(dlg.GetDlgItem(CInstallDlg::IDC_LANGUAGE));
    }

    // Runs the dialog modally; fnWhileShown acts on it once it shows.
    int Run(CInstallDlg& dlg, std::function<void()> fnWhileShown)
    {
        bool bShown = false;
        // DoModal blocks, so the action is queued beforehand and runs once the dialog's loop
        // handles events. With dlg as context, the timer cannot fire after the dialog is gone.
        QTimer::singleShot(0, &dlg,
                           [&]
                           {
                               // Read before the action, which may close the dialog.
                               bShown = dlg.isVisible();
                               fnWhileShown();
                               // Also covers a failed ASSERT in the action, which leaves only the
                               // lambda and would otherwise keep the loop running.
                               if (dlg.isVisible())
                                   dlg.done(QDialog::Rejected); // never leave a test stuck in the loop
                           });
        int nResult = dlg.DoModal();
        m_bShown = bShown;
        return nResult;
    }

    // Result of the latest Run; each call overwrites it.
    bool m_bShown = false;
};

TEST_F(InstallDialog, ShowsTheFourLanguagesAndUndoesTyping)
{
    CInstallDlg dlg;
    QComboBox* pCombo = nullptr;
    Run(dlg,
        [&]
        {
            EXPECT_EQ(dlg.windowTitle(), "Setup:  Korvane");
            pCombo = Combo(dlg);
            ASSERT_NE(pCombo, nullptr);
            QStringList items;
            for (int i = 0; i < pCombo->count(); ++i)
                items << pCombo->itemText(i);
            // The French entry ends in a space, and the comparison includes it.
            EXPECT_EQ(items, (QStringList{"Deutsch", "English", "Français ", "Japanese"}));
            EXPECT_EQ(pCombo->currentText(), "Deutsch");
            EXPECT_EQ(dlg.m_strLanguage, "Deutsch");
            EXPECT_TRUE(pCombo->isEditable());
            // In an editable combo box the focus may be reported for the box or for its inner edit
            // field, so either is accepted.
            EXPECT_TRUE(dlg.focusWidget() == pCombo || dlg.focusWidget() == pCombo->lineEdit());
            auto* pOk = qobject_cast<QPushButton*>(dlg.GetDlgItem(CInstallDlg::IDC_OK));
            ASSERT_NE(pOk, nullptr);
            EXPECT_EQ(pOk->text(), "OK");
            EXPECT_TRUE(pOk->isDefault());

            QTest::keyClicks(pCombo->lineEdit(), "Klingon");
            EXPECT_EQ(pCombo->currentText(), "Deutsch");
            pCombo->setCurrentIndex(3);
            // Left alone, the two keys would turn "Japanese" into "Japanesx"; the text must return
            // to the chosen entry, not to the first one.
            QTest::keyClick(pCombo->lineEdit(), Qt::Key_Backspace);
            QTest::keyClicks(pCombo->lineEdit(), "x");
            EXPECT_EQ(pCombo->currentText(), "Japanese");
            EXPECT_EQ(dlg.m_strLanguage, "Japanese");
        });
    EXPECT_TRUE(m_bShown);
}

TEST_F(InstallDialog, EscapeAndTheCloseBoxWriteStartAndInstallNothing)
{
    ParserMissing();
    pf::SetOsVersionForTests("nt 5.0");
    for (bool bEscape : {true, false})
    {
        CInstallDlg dlg;
        int nResult = Run(dlg,
                          [&]
                          {
                              // Picks another entry than the initial one, so cancelling is tested
                              // with a changed choice that must not be stored.
                              Combo(dlg)->setCurrentIndex(1);
                              if (bEscape)
                                  QTest::keyClick(&dlg, Qt::Key_Escape);
                              else
                                  dlg.close();
                          });
        EXPECT_EQ(nResult, pf::IDCANCEL);
        EXPECT_FALSE(dlg.isVisible());
    }
    EXPECT_FALSE(StateFile());
    EXPECT_FALSE(fs::exists(m_store));
    EXPECT_EQ(StartedAfterFence(), Strings{});
    EXPECT_TRUE(pf::MessageBoxScript::Asked().empty());
}

TEST_F(InstallDialog, OkRemembersTheLanguageAndStartsItsSetup)
{
    {
        // The inner block destroys this dialog before the results are checked and a second one is
        // created.
        CInstallDlg dlg;
        int nResult = Run(dlg,
                          [&]
                          {
                              Combo(dlg)->setCurrentIndex(2);
                              QTest::mouseClick(dlg.GetDlgItem(CInstallDlg::IDC_OK), Qt::LeftButton);
                          });
        EXPECT_EQ(nResult, pf::IDOK);
    }
    // The state file holds the zero-based list index: entry 2 is French, which also selects
    // Setup_fr.exe.
    EXPECT_EQ(StateFile(), "2");
    // The setup runs as a process of its own, so its start is awaited before the list of starts is
    // compared.
    ASSERT_TRUE(WaitForStart("Setup_fr.exe"));
    EXPECT_EQ(StartedAfterFence(), Strings{"Setup_fr.exe"});

    // The next start preselects it.
    fs::remove(m_log);
    CInstallDlg again;
    Run(again,
        [&]
        {
            EXPECT_EQ(Combo(again)->currentText(), "Français ");
            QTest::keyClick(&again, Qt::Key_Escape);
        });
    EXPECT_TRUE(m_bShown);
    // Escape in the second dialog leaves the stored choice as it was.
    EXPECT_EQ(StateFile(), "2");
}

TEST_F(InstallDialog, ResumedStartCarriesOnWithoutShowing)
{
    WriteStateFile("3");
    // Together with the stored index 3, Japanese, this run value makes the next start a resumed
    // one.
    pf::MachineKey::Open(kRunKey, true)->SetString(kRunValue, (m_folder / "install").string());
    EXPECT_FALSE(theApp.InitInstance());
    EXPECT_EQ(theApp.m_pMainWnd, nullptr);
    ASSERT_TRUE(WaitForStart("Setup_jp.exe"));
    // The order counts: the msi package starts before the language's setup.
    EXPECT_EQ(StartedAfterFence(), (Strings{"msxml3usa.msi", "Setup_jp.exe"}));
    EXPECT_EQ(BoxTexts(), Strings{"Next"});
    // The run value is used up by the resumed start, so the dialog below appears again.
    EXPECT_FALSE(RunValue());

    CInstallDlg dlg;
    // The empty action leaves the closing to Run itself, whose Rejected comes back as IDCANCEL.
    EXPECT_EQ(Run(dlg, [] {}), pf::IDCANCEL);
    EXPECT_TRUE(m_bShown) << "a normal start again";
}
