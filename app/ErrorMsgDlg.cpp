#include "app/ErrorMsgDlg.h"
#include "app/MessageIcon.h"

#include <QPainter>

CErrorMsgDlg::CErrorMsgDlg(QWidget* pParent) : pf::Dialog(IDD_ERROR_MSG, pParent) {}

bool CErrorMsgDlg::OnInitDialog()
{
    SetDlgItemText(IDC_MESSAGE_TEXT, m_strText);
    FitMessageDialog(*this, IDC_MESSAGE_TEXT);
    return true;
}

void CErrorMsgDlg::paintEvent(QPaintEvent* e)
{
    pf::Dialog::paintEvent(e);
    QPainter painter(this);
    DrawMessageIcon(painter, *this, QStyle::SP_MessageBoxCritical);
}
