#pragma once
// The frame of the program's two message dialogs: caption "Korvane", a
// system icon drawn on every paint at client position (10, 10) in the
// system's icon size, and the dialog fitted to its text and caption.
// Callers set the text (a string-table text) and run it modally.
#include "platform/Dialog.h"

#include <QStyle>
#include <string>

constexpr unsigned IDC_MESSAGE_TEXT = 1105;

class CMessageDlg : public pf::Dialog
{
  public:
    void SetText(const std::string& strText) { m_strText = strText; }
    const std::string& GetText() const { return m_strText; }
    bool OnInitDialog() override;

  protected:
    CMessageDlg(unsigned nTemplateId, QStyle::StandardPixmap icon, QWidget* pParent);
    void paintEvent(QPaintEvent* e) override;

  private:
    QStyle::StandardPixmap m_icon;
    std::string m_strText;
};
