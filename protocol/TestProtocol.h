#pragma once
// The test protocol: one statistics record with every text the protocol
// pages, the export and the status bar show. The data store holds the one
// instance; its users read the members directly.
#include "protocol/StatisticRecord.h"

#include <cstdint>
#include <string>

class CTestProtocol
{
  public:
    CTestProtocol();
    virtual ~CTestProtocol();

    // Result lines, built by BuildTexts.
    std::string m_strSlaveCountLine;
    std::string m_strVoltageLine;
    std::string m_strCycleTimeLine;
    std::string m_strExistingSlavesLine;

    // Label texts of the current language (LoadLabelTexts).
    std::string m_strLegendGreen;
    std::string m_strLegendError;
    std::string m_strLegendWarning;
    std::string m_strLegendInactive;
    std::string m_strSnokLine; // line of measured values, built by BuildTexts
    std::string m_strFooter1;
    std::string m_strFooter2;
    std::string m_strFooter3;
    std::string m_strFooter4;
    std::string m_strFooter5;
    std::string m_strLabelPlace;
    std::string m_strLabelName;
    std::string m_strLabelCompany;
    std::string m_strLabelSignature;
    std::string m_strLabelProduct;
    std::string m_strLabelTestprotocol;
    std::string m_strLabelFacility;
    std::string m_strLabelDescription;
    std::string m_strLabelStart;
    std::string m_strLabelStop;
    std::string m_strLabelMeasuringTime;
    std::string m_strMeasuringTime; // built by BuildTexts
    std::string m_strLabelDate;
    std::string m_strLabelTime;
    std::string m_strLabelOverview;
    std::string m_strLabelConsecutive;
    std::string m_strLabel1x;
    std::string m_strLabel2x;
    std::string m_strLabel3x;
    std::string m_strLabel4x;
    std::string m_strLabel5x;
    std::string m_strLabel6x;
    std::string m_strLabelSlave;
    std::string m_strLabelAddress;
    std::string m_strLabelStatus;
    std::string m_strLabelConfiguration;
    std::string m_strLabelCodes;
    std::string m_strLabelAdvanced;
    std::string m_strLabelMasterTel;
    std::string m_strLabelMissing;
    std::string m_strLabelSlaveDescription;

    // Per slave entry.
    std::string m_astrSlaveStatus[64];
    std::string m_astrSlaveDescription[64];
    std::string m_strDurationPattern;
    std::string m_astrConsecutive[6][64]; // row k: runs of k+1 faulty telegrams
    SStatisticRecord m_Record{};
    uint32_t m_bStatisticsSaved = 1; // 1: nothing of the statistics or the protocol waits to be saved

    void LoadLabelTexts();
    // Takes over a new measurement: keeps the user's protocol texts and slave
    // descriptions, reads the analyser's identity, rebuilds every text.
    void SetRecord(SStatisticRecord record);
    void ReadIdentity();
    void BuildTexts(bool bValues);
    void ClearStatisticParts();
    void Reset();

    // The file forms. The Load operations return true when the file was read;
    // the Open operations ask about unsaved data first.
    bool LoadStatistics(std::string strPath);
    bool LoadTestProtocol(std::string strPath);
    bool LoadTextProtocol(std::string strPath);
    // True when the file was loaded (not after Cancel, Yes or a failed read).
    bool OpenTestProtocol(std::string strPath);
    bool OpenTextProtocol(std::string strPath);
    // Writes the record with the slave descriptions; true when the file was written.
    bool SaveXml(std::string strPath);
    // The same; strReason says why a write failed.
    bool SaveXml(std::string strPath, std::string& strReason);
    // Both report a failed write; true when the file was written.
    bool SaveStatistics(std::string strPath);
    bool SaveTestProtocol(std::string strPath);

    // The unsaved-data question before a file is opened: true when the file
    // should be loaded now. Yes saves through the combined Save As and does
    // not load; a Save As that wrote nothing leaves the flag at 0.
    bool QuerySaveBeforeOpen();
};

// "default.stx" in the program's folder: the protocol's defaults, read at
// start-up through LoadProtocolFile without opening a window.
std::string DefaultProtocolPath();
