#include "install/InstallDlg.h"

#include "base/MessageBox.h"

#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QUiLoader>

static void InitInstallResources()
{
    Q_INIT_RESOURCE(install);
}

CInstallDlg::CInstallDlg(QWidget* pParent) : QDialog(pParent)
{
    InitInstallResources();
    m_hIcon = QIcon(QStringLiteral(":/install/icons/128.svg"));

    QUiLoader loader;
    QFile file(QStringLiteral(":/install/dialogs/%1.ui").arg(IDD));
    if (file.open(QIODevice::ReadOnly))
    {
        if (QWidget* pForm = loader.load(&file, this))
        {
            pForm->move(0, 0);
            setWindowTitle(pForm->windowTitle());
            setFixedSize(pForm->size());
        }
    }
    // A system menu with a close box, and nothing to resize or ask for help.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);

    if (QComboBox* pCombo = Combo())
    {
        // Only the list's texts can be chosen: no completion, no new entries.
        pCombo->setCompleter(nullptr);
        pCombo->setInsertPolicy(QComboBox::NoInsert);
        connect(pCombo->lineEdit(), &QLineEdit::textEdited, this, &CInstallDlg::OnEditChangeLanguage);
        connect(pCombo, &QComboBox::currentIndexChanged, this, &CInstallDlg::OnSelectLanguage);
    }
    if (auto* pOk = qobject_cast<QPushButton*>(GetDlgItem(IDC_OK)))
        connect(pOk, &QPushButton::clicked, this, &CInstallDlg::OnOK);
}

QWidget* CInstallDlg::GetDlgItem(int nId) const
{
    const auto widgets = findChildren<QWidget*>();
    for (QWidget* pWidget : widgets)
    {
        QVariant id = pWidget->property("ctrlId");
        if (id.isValid() && id.toInt() == nId)
            return pWidget;
    }
    return nullptr;
}

QComboBox* CInstallDlg::Combo() const
{
    return qobject_cast<QComboBox*>(GetDlgItem(IDC_LANGUAGE));
}

int CInstallDlg::DoModal()
{
    m_nResult = pf::IDCANCEL;
    if (!OnInitDialog())
        return m_nResult;
    exec();
    return m_nResult;
}

bool CInstallDlg::OnInitDialog()
{
    FillLanguageList();
    if (ResumeOnStart())
    {
        m_nResult = pf::IDCANCEL;
        setResult(QDialog::Rejected);
        return false;
    }
    DoDataExchange(false);
    setWindowIcon(m_hIcon);
    if (QComboBox* pCombo = Combo())
        pCombo->setFocus();
    return true;
}

void CInstallDlg::FillLanguageList()
{
    QComboBox* pCombo = Combo();
    if (pCombo)
    {
        pCombo->clear();
        // In the list's sorted order.
        for (const char* pszText : {"Deutsch", "English", "Français ", "Japanese"})
            pCombo->addItem(QString::fromUtf8(pszText));
    }
    m_strLanguage = kDefaultInstallLanguage;
    if (pCombo)
        pCombo->setCurrentIndex(pCombo->findText(QString::fromUtf8(kDefaultInstallLanguage)));
}

void CInstallDlg::DoDataExchange(bool bSaveAndValidate)
{
    QComboBox* pCombo = Combo();
    if (!pCombo)
        return;
    if (bSaveAndValidate)
    {
        m_strLanguage = pCombo->currentText().toStdString();
        return;
    }
    QString strLanguage = QString::fromStdString(m_strLanguage);
    int nIndex = pCombo->findText(strLanguage);
    if (nIndex >= 0)
        pCombo->setCurrentIndex(nIndex);
    pCombo->setEditText(strLanguage);
}

void CInstallDlg::OnEditChangeLanguage()
{
    // Typing is undone at once: the text stays the chosen language.
    DoDataExchange(false);
}

void CInstallDlg::OnSelectLanguage(int nIndex)
{
    if (QComboBox* pCombo = Combo(); pCombo && nIndex >= 0)
        m_strLanguage = pCombo->itemText(nIndex).toStdString();
}

void CInstallDlg::OnOK()
{
    DoDataExchange(true);
    ConfirmLanguage();
    m_nResult = pf::IDOK;
    QDialog::accept();
}

void CInstallDlg::OnCancel()
{
    m_nResult = pf::IDCANCEL;
    QDialog::reject();
}

void CInstallDlg::reject()
{
    OnCancel();
}
