#pragma once
// The safety monitor's document: it holds no data (the monitor view holds
// the evaluation); closing it forgets the monitor's frame in the store.
#include "platform/DocView.h"

class CMainFrameData;

class CSafetyDoc : public pf::Document
{
  public:
    explicit CSafetyDoc(CMainFrameData& data);
    void OnCloseDocument() override;

  private:
    CMainFrameData& m_data;
};
