#pragma once
// The program's own error box: caption "Korvane", the stop icon and one OK
// button.
#include "app/MessageDlg.h"

constexpr unsigned IDD_ERROR_MSG = 186;

class CErrorMsgDlg : public CMessageDlg
{
  public:
    explicit CErrorMsgDlg(QWidget* pParent = nullptr)
        : CMessageDlg(IDD_ERROR_MSG, QStyle::SP_MessageBoxCritical, pParent)
    {
    }
};
