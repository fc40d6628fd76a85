#pragma once
// The program's own error box: caption "Korvane", the stop icon and one OK
// button. Callers set the text (a string-table text) and run it modally.
#include "platform/Dialog.h"

#include <string>

constexpr unsigned IDD_ERROR_MSG = 186;
constexpr unsigned IDC_MESSAGE_TEXT = 1105;

class CErrorMsgDlg : public pf::Dialog
{
  public:
    explicit CErrorMsgDlg(QWidget* pParent = nullptr);
    void SetText(const std::string& strText) { m_strText = strText; }
    const std::string& GetText() const { return m_strText; }
    bool OnInitDialog() override;

  protected:
    void paintEvent(QPaintEvent* e) override;

  private:
    std::string m_strText;
};
