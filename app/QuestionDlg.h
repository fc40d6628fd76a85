#pragma once
// The program's own Yes/No question: caption "Korvane", the question icon,
// "Yes" ends with IDOK, "No" or closing with IDCANCEL.
#include "app/MessageDlg.h"

constexpr unsigned IDD_QUESTION = 158;

class CQuestionDlg : public CMessageDlg
{
  public:
    explicit CQuestionDlg(QWidget* pParent = nullptr)
        : CMessageDlg(IDD_QUESTION, QStyle::SP_MessageBoxQuestion, pParent)
    {
    }
};
