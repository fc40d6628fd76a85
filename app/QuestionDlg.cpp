#include "app/QuestionDlg.h"
#include "app/ErrorMsgDlg.h"
#include "app/MessageIcon.h"

#include <QPainter>

CQuestionDlg::CQuestionDlg(QWidget* pParent) : pf::Dialog(IDD_QUESTION, pParent) {}

bool CQuestionDlg::OnInitDialog()
{
    SetDlgItemText(IDC_MESSAGE_TEXT, m_strText);
    FitMessageDialog(*this, IDC_MESSAGE_TEXT);
    return true;
}

void CQuestionDlg::paintEvent(QPaintEvent* e)
{
    pf::Dialog::paintEvent(e);
    QPainter painter(this);
    DrawMessageIcon(painter, *this, QStyle::SP_MessageBoxQuestion);
}
