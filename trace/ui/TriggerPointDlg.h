#pragma once
// Options > Trigger Point: the frames recorded before the trigger and the
// most frames a recording keeps. The dialog shows what its window-free edit
// (trace/TriggerPoint.h) keeps.
#include "platform/Dialog.h"
#include "trace/TriggerPoint.h"

class CMainFrameData;

constexpr unsigned IDD_TRIGGER_POINT = 159;

class CTriggerPointDlg : public pf::Dialog
{
  public:
    explicit CTriggerPointDlg(CMainFrameData& data, QWidget* pParent = nullptr);

    bool OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;

  private:
    CTriggerPointEdit m_edit;
    bool m_bChanging = false; // an edit's text being rewritten
};
