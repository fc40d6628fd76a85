#pragma once
// The statistics file (.stx), the test-protocol file (.ptx) and "default.stx":
// one statistics record as an XML document declared "Shift-JIS".
//
// To write: fill m_Record, CopyToFileRecord, SetPath, WriteXml.
// To read: SetPath, ReadXml, and only when it returns true,
// CopyFromFileRecord; m_Record then holds the file's record.
#include "protocol/StatisticRecord.h"
#include "protocol/XmlParser.h"

#include <string>

class CStatisticFile
{
  public:
    CStatisticFile();
    virtual ~CStatisticFile();
    CStatisticFile(const CStatisticFile&) = delete;
    CStatisticFile& operator=(const CStatisticFile&) = delete;

    void SetPath(std::string strPath) { m_strPath = std::move(strPath); }
    void ClearFileRecord() { ZeroRecord(m_FileRecord); }
    void ClearRecord() { ZeroRecord(m_Record); }
    void CopyToFileRecord() { m_FileRecord = m_Record; }
    void CopyFromFileRecord() { m_Record = m_FileRecord; }

    // Builds the document from m_FileRecord and saves it; false when any step
    // or the save failed (the reason is in m_Xml's last error).
    bool WriteXml();
    // Loads the file into m_FileRecord; true when it was accepted. A rejected
    // file changes neither record.
    bool ReadXml();

    int CountTextLines(std::string strText);
    std::string GetTextLine(std::string strText, int nLine);

    SStatisticRecord m_Record;
    XML_PARSER m_Xml;
    std::string m_strPath;
    SStatisticRecord m_FileRecord;

  private:
    // Steps of ReadXml, filling the record being read.
    bool ReadTestprotocol(SStatisticRecord& record);
    bool ReadInfo(SStatisticRecord& record);
};
