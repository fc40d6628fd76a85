#include "app/OptStatisticsDlg.h"
#include "store/MainFrameData.h"

#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>

std::string HoldTimeText(uint32_t nEntry)
{
    if (nEntry >= HOLD_TIME_ENTRIES)
        return {};
    if (nEntry == 0)
        return "infinit";
    return std::to_string(g_anHoldTimeSeconds[nEntry]);
}

COptStatisticsDlg::COptStatisticsDlg(CMainFrameData& data, QWidget* pParent)
    : pf::Dialog(IDD_OPT_STATISTICS, pParent), m_data(data)
{
    m_pHoldTime = Item<QComboBox>(IDC_HOLD_TIME);
}

int COptStatisticsDlg::StoredEntry() const
{
    return m_data.m_nHoldTimeIndex < HOLD_TIME_ENTRIES ? static_cast<int>(m_data.m_nHoldTimeIndex) : 0;
}

bool COptStatisticsDlg::OnInitDialog()
{
    if (m_pHoldTime)
    {
        m_pHoldTime->clear();
        for (uint32_t n = 0; n < HOLD_TIME_ENTRIES; ++n)
            m_pHoldTime->addItem(QString::fromStdString(HoldTimeText(n)),
                                 QVariant::fromValue(g_anHoldTimeSeconds[n]));
        m_pHoldTime->setInsertPolicy(QComboBox::NoInsert);
        m_pHoldTime->setCurrentIndex(StoredEntry());
        // Typed text is not a hold time: back to the stored entry at once.
        if (QLineEdit* edit = m_pHoldTime->lineEdit())
            connect(edit, &QLineEdit::textEdited, this,
                    [this]
                    {
                        m_pHoldTime->setCurrentIndex(StoredEntry());
                        m_pHoldTime->setEditText(m_pHoldTime->itemText(StoredEntry()));
                    });
    }

    auto* pProcessImage = Item<QRadioButton>(IDC_PROCESS_IMAGE_OUTPUT);
    auto* pAsiLevel = Item<QRadioButton>(IDC_ASI_LEVEL_OUTPUT);
    if (pProcessImage && pAsiLevel)
    {
        (m_data.m_bProcessImageOutput != 0 ? pProcessImage : pAsiLevel)->setChecked(true);
        // The output mode takes effect at once; Cancel keeps it.
        connect(pProcessImage, &QRadioButton::clicked, this, [this] { m_data.m_bProcessImageOutput = 1; });
        connect(pAsiLevel, &QRadioButton::clicked, this, [this] { m_data.m_bProcessImageOutput = 0; });
    }
    return true;
}

void COptStatisticsDlg::OnOK()
{
    if (m_pHoldTime)
    {
        int nEntry = m_pHoldTime->currentIndex();
        if (nEntry < 0 || nEntry >= static_cast<int>(HOLD_TIME_ENTRIES))
            nEntry = StoredEntry();
        m_data.m_nHoldTimeIndex = static_cast<uint32_t>(nEntry);
        m_data.m_nHoldTime = m_pHoldTime->itemData(nEntry).toUInt();
    }
    EndDialog(1);
}
