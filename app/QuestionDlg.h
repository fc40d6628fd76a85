#pragma once
// The program's own Yes/No question: caption "Korvane", the question icon,
// "Yes" ends with IDOK, "No" or closing with IDCANCEL.
#include "platform/Dialog.h"

#include <string>

constexpr unsigned IDD_QUESTION = 158;

class CQuestionDlg : public pf::Dialog
{
  public:
    explicit CQuestionDlg(QWidget* pParent = nullptr);
    void SetText(const std::string& strText) { m_strText = strText; }
    const std::string& GetText() const { return m_strText; }
    bool OnInitDialog() override;

  protected:
    void paintEvent(QPaintEvent* e) override;

  private:
    std::string m_strText;
};
