#pragma once
// The language dialog of the setup launcher (template 102): a list of the
// four installation languages and OK; Esc and the close box cancel.
#include "install/InstallFlow.h"

#include <QDialog>
#include <QIcon>

class QComboBox;

class CInstallDlg : public QDialog, public CInstallFlow
{
    Q_OBJECT
  public:
    static constexpr int IDD = 102;
    static constexpr int IDC_LANGUAGE = 1000;
    static constexpr int IDC_OK = 1;

    explicit CInstallDlg(QWidget* pParent = nullptr);

    // The start, then the modal loop unless the start ended the dialog;
    // returns pf::IDOK or pf::IDCANCEL.
    int DoModal();
    // False when the dialog ended before it is shown (a resumed start).
    bool OnInitDialog();
    void FillLanguageList();
    // true: the combo box's text into m_strLanguage; false: the other way.
    void DoDataExchange(bool bSaveAndValidate);
    // The control with this id, or null.
    QWidget* GetDlgItem(int nId) const;

    QIcon m_hIcon;

  public slots:
    void OnOK();
    void OnCancel();
    void reject() override;

  private slots:
    void OnEditChangeLanguage();
    void OnSelectLanguage(int nIndex);

  private:
    QComboBox* Combo() const;
    int m_nResult = 0;
};
