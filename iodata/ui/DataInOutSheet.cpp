#include "iodata/ui/DataInOutSheet.h"

#include "base/MessageBox.h"
#include "base/StringTable.h"
#include "store/MainFrameData.h"

#include <QAbstractButton>
#include <QGraphicsColorizeEffect>

namespace
{
constexpr unsigned IO_SHEET_MS = 250;
constexpr unsigned IDS_CANCEL = 105;
constexpr unsigned IDS_HELP = 106;
} // namespace

CDataInOutSheet::CDataInOutSheet(CMainFrameData& data, unsigned nCaptionId, QWidget* pParent, int nSelectPage)
    : PropertySheet(nCaptionId, pParent, nSelectPage), m_pageDigital(data), m_pageSafety(data), m_data(data),
      m_poll(data)
{
    m_data.CheckFirmwareLevel();
    SetupPages();
}

CDataInOutSheet::~CDataInOutSheet()
{
    KillTimer(IDT_IO_SHEET);
    m_poll.Stop();
}

void CDataInOutSheet::SetupPages()
{
    BeginIoDataSession(m_data);
    if (!m_bDigitalAdded)
    {
        AddPage(&m_pageDigital);
        m_bDigitalAdded = 1;
    }
    m_pageDigital.SetSheet(this);
    if (m_data.m_nFirmwareLevel != IO_LEVEL_NONE)
    {
        if (!m_bAnalogAdded)
        {
            AddPage(&m_pageAnalog);
            m_bAnalogAdded = 1;
        }
        if (!m_bSafetyAdded)
        {
            AddPage(&m_pageSafety);
            m_bSafetyAdded = 1;
        }
        m_pageAnalog.SetSheet(this);
        m_pageSafety.SetSheet(this);
    }
}

bool CDataInOutSheet::OnInitDialog()
{
    if (QWidget* pOk = GetDlgItem(pf::IDOK))
        pOk->hide();
    // The second letter of "Cancel" is its mnemonic.
    std::string strCancel = LoadResString(IDS_CANCEL);
    if (!strCancel.empty())
    {
        // After the whole first character, however many bytes it takes.
        std::size_t n = 1;
        while (n < strCancel.size() && (static_cast<unsigned char>(strCancel[n]) & 0xC0) == 0x80)
            ++n;
        strCancel = strCancel.substr(0, n) + "&" + strCancel.substr(n);
    }
    SetDlgItemText(pf::IDCANCEL, strCancel);
    SetDlgItemText(pf::IDHELP, LoadResString(IDS_HELP));
    SetTimer(IDT_IO_SHEET, IO_SHEET_MS);
    return true;
}

void CDataInOutSheet::OnTimer(unsigned)
{
    if (IsRunning())
        IoDataSheetTick(m_poll, *this);
}

void CDataInOutSheet::RefreshPages()
{
    if (m_bDigitalAdded)
        m_pageDigital.Refresh();
    if (m_bAnalogAdded)
        m_pageAnalog.Refresh();
    if (m_bSafetyAdded)
        m_pageSafety.Refresh();
}

void CDataInOutSheet::ShowDataHeld(bool bHeld)
{
    // Values no longer refreshed keep their texts and lose their colours.
    for (QWidget* pPage : {static_cast<QWidget*>(&m_pageDigital), static_cast<QWidget*>(&m_pageAnalog),
                           static_cast<QWidget*>(&m_pageSafety)})
    {
        if (!bHeld)
        {
            pPage->setGraphicsEffect(nullptr);
            continue;
        }
        auto* pGrey = new QGraphicsColorizeEffect(pPage);
        pGrey->setColor(QColor(128, 128, 128));
        pGrey->setStrength(1.0);
        pPage->setGraphicsEffect(pGrey);
    }
}

void CDataInOutSheet::ReportNoAnswer()
{
    m_data.m_bAnswerMissed = 1;
}
