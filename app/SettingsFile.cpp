// The settings file "tolvek.ini" beside the program: four remembered
// folders, the link, statistics and frame settings, and the twelve applied
// trace conditions as condition lines (the same lines as in the trace file).

#include "base/AtomicFile.h"
#include "store/MainFrameData.h"
#include "base/ProgramPath.h"
#include "base/StringTable.h"
#include "base/MessageBox.h"
#include "protocol/LegacyText.h"
#include "trace/ConditionLine.h"
#include "trace/TraceCondition.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

constexpr const char* INI_NAME = "tolvek.ini";
constexpr const char* DEFAULT_PROTOCOL_NAME = "default.stx";
constexpr unsigned IDS_CANT_OPEN_FILE = 40025;
// Only 17 short lines are used; a larger file is not ours, and is read no further.
constexpr std::size_t MAX_FILE_BYTES = 1 << 20;
constexpr std::size_t MAX_FRAMES_TEXT = 99;
constexpr int FOLDER_LINES = 4;
constexpr int CONDITION_LINES = COND_KIND_COUNT * COND_LEVEL_COUNT;

// The defaults of a missing settings file.
constexpr uint32_t DEFAULT_SLAVE_MASK[3] = {0, 0xFFFFFFFFu, 0xFFFFFFFEu};
constexpr uint16_t DEFAULT_REQ_TYPES = RQT_ANALYSER_MASK;
constexpr uint8_t DEFAULT_RESP_VALUES[3] = {0xFF, 0xFF, 0x01};
constexpr uint8_t DEFAULT_REQ_VALUES[3] = {0xFF, 0x00, 0x00};
// Bit 0 set (bits 8 and 16 too; one save and load reduces them to 1).
constexpr uint32_t DEFAULT_FLAG = 0x10101;
constexpr uint32_t DEFAULT_COM_PORT = 1;
constexpr uint32_t DEFAULT_COM_PORT_INDEX = 0;
constexpr uint32_t DEFAULT_HOLD_TIME_INDEX = 26;
constexpr uint32_t DEFAULT_HOLD_TIME = 2;

std::string FolderFile(const char* pszName)
{
    const std::string strFolder = GetProgramFolder();
    return strFolder.empty() ? std::string(pszName) : strFolder + "/" + pszName;
}

bool CanOpenForReading(const std::string& strPath)
{
    const int fd = ::open(strPath.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

// The file's bytes (at most MAX_FILE_BYTES); false when it cannot be read.
bool ReadFileBytes(const std::string& strPath, std::string& strOut)
{
    const int fd = ::open(strPath.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st
    {
    };
    if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode))
    {
        ::close(fd);
        return false;
    }
    strOut.clear();
    char buf[8192];
    while (strOut.size() < MAX_FILE_BYTES)
    {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
        {
            ::close(fd);
            return false;
        }
        if (n == 0)
            break;
        strOut.append(buf, static_cast<std::size_t>(n));
    }
    ::close(fd);
    if (strOut.size() > MAX_FILE_BYTES)
        strOut.resize(MAX_FILE_BYTES);
    return true;
}

bool IsBlankLine(std::string_view line)
{
    return line.find_first_not_of(" \t\r\v\f") == std::string_view::npos;
}

void SetDefaults(CMainFrameData& d)
{
    STraceCondition c;
    c.bEnabled = 0;
    std::memcpy(c.anSlaveMask, DEFAULT_SLAVE_MASK, sizeof c.anSlaveMask);
    c.nReqTypes = DEFAULT_REQ_TYPES;
    std::memcpy(c.anRespValues, DEFAULT_RESP_VALUES, 3);
    std::memcpy(c.anReqValues, DEFAULT_REQ_VALUES, 3);
    c.bError = DEFAULT_FLAG;
    c.bExtInput = DEFAULT_FLAG;
    c.bExtLowActive = DEFAULT_FLAG;
    c.nCount = 1;
    for (int k = 0; k < COND_KIND_COUNT; ++k)
        for (int l = 0; l < COND_LEVEL_COUNT; ++l)
        {
            SetCondition(d, k, l, c);
            SetSelectAll(d, k, l, SCondSelectAll{});
        }
    d.SetComPort(DEFAULT_COM_PORT);
    d.SetComPortIndex(DEFAULT_COM_PORT_INDEX);
    d.m_nHoldTimeIndex = DEFAULT_HOLD_TIME_INDEX;
    d.m_nHoldTime = DEFAULT_HOLD_TIME;
    d.m_bStatisticsHold = 0;
}

// Line 5. False when its form (the number of tabs) is not one of the two,
// which means the file is not read further; a line of the right form whose
// fields cannot all be read is not taken but reading goes on.
bool ReadLinkLine(CMainFrameData& d, std::string_view line)
{
    std::size_t nTabs = 0;
    for (char c : line)
        nTabs += c == '\t';
    if (nTabs != 5 && nTabs != 7)
        return false;
    const std::size_t nWant = nTabs + 1;
    std::string_view f[8];
    if (SplitTextFields(line, f, 8) != nWant)
        return true;
    uint32_t v[7] = {};
    const std::size_t nNumbers = nWant == 8 ? 7 : 6;
    for (std::size_t i = 0; i < nNumbers; ++i)
        if (!ParseHexField(f[i], v[i]))
            return true;
    d.SetComPort(v[0]);
    d.SetComPortIndex(v[1]);
    d.m_nHoldTime = v[2];
    d.m_nHoldTimeIndex = v[3];
    d.m_bStatisticsHold = v[4] != 0;
    d.m_bProcessImageOutput = v[5] != 0;
    if (nWant == 8)
    {
        d.m_nFramesBeforeTrigger = v[6];
        d.m_strMaxFrames = std::string(f[7].substr(0, MAX_FRAMES_TEXT));
    }
    return true;
}

void ReadConditionLines(CMainFrameData& d, CTextLineReader& reader)
{
    int kind = 0, level = 0;
    std::string_view line;
    for (int nAttempt = 0; nAttempt < CONDITION_LINES && reader.Next(line);)
    {
        // Blank lines between conditions are passed over, as white space.
        if (IsBlankLine(line))
            continue;
        SCondLine cond;
        const bool bRead = ParseConditionLine(line, ECondLineForm::Current, cond);
        if (bRead)
        {
            if (cond.cond.nCount == 0)
                cond.cond.nCount = 1;
            StoreConditionLine(d, kind, level, cond, true);
            if (cond.nCountdown == 0)
                break;
        }
        ++nAttempt;
        if (++kind == COND_KIND_COUNT)
        {
            kind = 0;
            ++level;
        }
    }
}

std::string FolderLine(const std::string& strFolder)
{
    // A line end inside a folder would shift every later line of the file.
    if (strFolder.empty() || strFolder.find_first_of("\r\n") != std::string::npos)
        return ".";
    return strFolder;
}


} // namespace

std::string CMainFrameData::GetIniPath()
{
    return FolderFile(INI_NAME);
}

void CMainFrameData::LoadSettings()
{
    // 1. The test-protocol defaults, loaded without questions.
    m_TestProtocol.m_bStatisticsSaved = 1;
    const std::string strDefaults = FolderFile(DEFAULT_PROTOCOL_NAME);
    if (CanOpenForReading(strDefaults))
    {
        if (m_fnLoadProtocolFile)
            m_fnLoadProtocolFile(strDefaults);
        else
            LoadProtocolFile(strDefaults);
    }

    // 2. The settings file.
    std::string strText;
    bool bDefaults = true;
    if (ReadFileBytes(GetIniPath(), strText))
    {
        // A read cut at the size limit may end inside a character: judge the whole lines only.
        std::string_view whole = strText;
        if (strText.size() >= MAX_FILE_BYTES)
            whole = whole.substr(0, whole.rfind('\n') + 1);
        const bool bUtf8 = IsValidUtf8(whole);
        CTextLineReader reader(strText);
        std::string_view line;

        // 3. Folders.
        std::string* const apFolder[FOLDER_LINES] = {&m_strFileFolder, &m_strFolder2, &m_strFolder3,
                                                     &m_strFolder4};
        for (std::string* pFolder : apFolder)
        {
            if (!reader.Next(line))
                line = {};
            *pFolder = bUtf8 ? std::string(line) : AnsiToUtf8(line, IsJapaneseLanguage());
            if (*pFolder == ".")
                pFolder->clear();
        }

        // 4. Link, statistics and frame settings; 5. the conditions.
        if (reader.Next(line) && ReadLinkLine(*this, line))
        {
            bDefaults = false;
            ReadConditionLines(*this, reader);
        }
    }

    // 6. Defaults of a missing file or a line 5 of another form.
    if (bDefaults)
        SetDefaults(*this);

    // 7. Counts of 0 (conditions the file did not give) count once; the
    // pending copies follow, but for the level enables.
    RaiseZeroCounts(*this);
    CopyAppliedToPending(*this);

    // 8. The analyser images.
    ClearConditionTables();
    RebuildConditionImages();
}

void CMainFrameData::SaveSettings()
{
    static constexpr const char* EOL = "\r\n";
    std::string s;
    s.reserve(4096);
    for (const std::string* pFolder : {&m_strFileFolder, &m_strFolder2, &m_strFolder3, &m_strFolder4})
        s += FolderLine(*pFolder) + EOL;

    const uint32_t anLink[7] = {GetComPort(),          GetComPortIndex(), m_nHoldTime,
                                m_nHoldTimeIndex,      m_bStatisticsHold, m_bProcessImageOutput,
                                m_nFramesBeforeTrigger};
    for (uint32_t v : anLink)
    {
        AppendHexField(s, v);
        s += '\t';
    }
    s += m_strMaxFrames + EOL;

    uint32_t nCountdown = CONDITION_LINES;
    for (int level = 0; level < COND_LEVEL_COUNT; ++level)
        for (int kind = 0; kind < COND_KIND_COUNT; ++kind)
            s += FormatConditionLine(*this, kind, level, --nCountdown) + EOL;

    const std::string strPath = GetIniPath();
    int nError = 0;
    if (!WriteFileAtomically(strPath, s, nError))
    {
        std::string strText = LoadResString(IDS_CANT_OPEN_FILE);
        if (strText.empty())
            strText = "Can't open file.";
        strText += "\n" + strPath;
        if (nError != 0)
            strText += std::string("\n") + std::strerror(nError);
        pf::MessageBox(strText, "", pf::MbButtons::Ok, pf::MbIcon::Exclamation);
    }
}
