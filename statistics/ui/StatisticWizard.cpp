#include "statistics/ui/StatisticWizard.h"

#include "base/MessageBox.h"
#include "platform/ControlIds.h"
#include "platform/Resources.h"
#include "statistics/StatisticsStore.h"
#include "statistics/WizardTime.h"

#include <QAbstractButton>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>

CStatisticWizardTime::CStatisticWizardTime(CStatisticWizard& sheet, const CStatisticsStore& store)
    : pf::PropertyPage(0, pf::LoadString(IDS_TEST_ASSISTANT)), m_sheet(sheet), m_store(store)
{
    setMinimumSize(300, 120);
}

bool CStatisticWizardTime::OnInitDialog()
{
    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel("Time of measure:", this), 0, 0, 1, 4);
    m_pHours = new QLineEdit(this);
    m_pMinutes = new QLineEdit(this);
    pf::SetControlId(m_pHours, IDC_WIZARD_HOURS);
    pf::SetControlId(m_pMinutes, IDC_WIZARD_MINUTES);
    m_pHours->setMaxLength(6);
    m_pMinutes->setMaxLength(4);
    grid->addWidget(m_pHours, 1, 0);
    grid->addWidget(new QLabel("HHHH.,", this), 1, 1);
    grid->addWidget(m_pMinutes, 1, 2);
    grid->addWidget(new QLabel("MM.", this), 1, 3);
    grid->setRowStretch(2, 1);

    m_nHours = long(m_store.m_nTestHours);
    m_nMinutes = long(m_store.m_nTestMinutes);
    m_bWriting = true;
    m_pHours->setText(QString::number(m_nHours));
    m_pMinutes->setText(QString::number(m_nMinutes));
    m_bWriting = false;
    m_sheet.m_nHours = uint32_t(m_nHours);
    m_sheet.m_nMinutes = uint32_t(m_nMinutes);

    QObject::connect(m_pHours, &QLineEdit::textChanged, this,
                     [this] { OnChange(m_pHours, m_nHours, WIZARD_MAX_HOURS); });
    QObject::connect(m_pMinutes, &QLineEdit::textChanged, this,
                     [this] { OnChange(m_pMinutes, m_nMinutes, WIZARD_MAX_MINUTES); });
    return true;
}

void CStatisticWizardTime::OnSetActive()
{
    m_sheet.SetWizardButtons(pf::PSWIZB_FINISH);
    m_sheet.SetDlgItemText(pf::ID_WIZFINISH, pf::LoadString(IDS_START));
}

void CStatisticWizardTime::OnChange(QLineEdit* pEdit, long& nValue, long nMax)
{
    if (m_bWriting)
        return;
    const STimeEntry e = ApplyTimeEntry(nValue, pEdit->text().toStdString(), nMax);
    nValue = e.nValue;
    if (e.bRewrite)
    {
        // Undone while the user types; the wizard keeps the last valid value.
        m_bWriting = true;
        pEdit->setText(QString::number(nValue));
        m_bWriting = false;
    }
    m_sheet.m_nHours = uint32_t(m_nHours);
    m_sheet.m_nMinutes = uint32_t(m_nMinutes);
    if (e.bNotInteger)
        pf::MessageBox(pf::LoadString(IDS_ENTER_INTEGER), "", pf::MbButtons::Ok, pf::MbIcon::Exclamation);
}

CStatisticWizard::CStatisticWizard(const CStatisticsStore& store, QWidget* pParent)
    : pf::PropertySheet(IDS_TEST_ASSISTANT, pParent), m_pageTime(*this, store)
{
    AddPage(&m_pageTime);
}
