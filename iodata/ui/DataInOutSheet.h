#pragma once
// The I/O data window: a modal sheet of the digital page and, with an
// analyser of the extended level or above, the analog and safety pages.
// Made, it connects to the analyser once more and sets up the session
// (iodata/IoDataPoll.h); while it shows, its 250 ms timer drives the poll
// sequence, and each completed cycle refreshes the pages. It ends through
// Cancel, the close box or Escape, and leaves the analyser in its I/O-data
// mode.
#include "iodata/IoDataPoll.h"
#include "iodata/ui/DataAnalog.h"
#include "iodata/ui/DataDigital.h"
#include "iodata/ui/DataSafety.h"
#include "platform/PropertySheet.h"

class CMainFrameData;

constexpr unsigned IDT_IO_SHEET = 2001;

class CDataInOutSheet : public pf::PropertySheet, public IIoDataSheetHost
{
  public:
    CDataInOutSheet(CMainFrameData& data, unsigned nCaptionId, QWidget* pParent = nullptr,
                    int nSelectPage = 0);
    ~CDataInOutSheet() override;

    bool OnInitDialog() override;
    void OnTimer(unsigned nId) override;
    void RefreshPages() override;
    void ShowDataHeld(bool bHeld) override;
    void ReportNoAnswer() override;

    const CIoDataPoll& Poll() const { return m_poll; }
    CIoDataPoll& Poll() { return m_poll; }

    CDataDigital m_pageDigital;
    CDataAnalog m_pageAnalog;
    CDataSafety m_pageSafety;
    uint8_t m_bDigitalAdded = 0;
    uint8_t m_bAnalogAdded = 0;
    uint8_t m_bSafetyAdded = 0;

  private:
    // The session set-up and the pages that fit the firmware level.
    void SetupPages();

    CMainFrameData& m_data;
    CIoDataPoll m_poll;
};
