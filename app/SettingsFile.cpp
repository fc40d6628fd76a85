// The settings file "tolvek.ini" beside the program: four remembered
// folders, the link, statistics and frame settings, and the twelve applied
// trace conditions as condition lines (the same lines as in the trace file).

#include "base/AtomicFile.h"
#include "base/BoundedRead.h"
#include "base/FileMessage.h"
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
constexpr std::size_t MAX_FRAMES_TEXT = 99;
// A folder line's length in bytes of the text as it is kept (UTF-8).
constexpr std::size_t MAX_FOLDER_TEXT = 260;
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

bool IsFile(const std::string& strPath)
{
    struct stat st
    {
    };
    return stat(strPath.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The longest start of a UTF-8 text of at most nMax bytes that ends on a
// character boundary.
std::string_view CutUtf8(std::string_view text, std::size_t nMax)
{
    if (text.size() <= nMax)
        return text;
    std::size_t n = nMax;
    while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80)
        --n;
    return text.substr(0, n);
}

// Each line decides its own encoding: a line of valid UTF-8 is taken as it
// is, any other is in the language's old code page. One stray byte (a hand
// edit) then costs that line, not every folder of the file, and what is
// written back is UTF-8, so nothing changes from one start to the next.
std::string LineText(std::string_view line)
{
    return IsValidUtf8(line) ? std::string(line) : AnsiToUtf8(line, IsJapaneseLanguage());
}

// What the writer puts out: UTF-8 only, whatever a member holds.
std::string Utf8Text(const std::string& s)
{
    return IsValidUtf8(s) ? s : AnsiToUtf8(s, IsJapaneseLanguage());
}

// A folder as the file can hold it: a line end inside one would shift every
// later line, so such a text is no folder and is kept as none.
std::string FolderOfLine(std::string_view line)
{
    std::string s = LineText(line);
    s = std::string(CutUtf8(s, MAX_FOLDER_TEXT));
    if (s == "." || s.find_first_of("\r\n") != std::string::npos)
        s.clear();
    return s;
}

bool CanOpenForReading(const std::string& strPath)
{
    const int fd = ::open(strPath.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    ::close(fd);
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
    // The serial layer knows ports 1 to 8 only; any other gives the default
    // port, and the list index that names it.
    const bool bPortInRange = v[0] >= 1 && v[0] <= 8;
    d.SetComPort(bPortInRange ? v[0] : DEFAULT_COM_PORT);
    d.SetComPortIndex(bPortInRange ? v[1] : DEFAULT_COM_PORT_INDEX);
    d.m_nHoldTime = v[2];
    d.m_nHoldTimeIndex = v[3];
    d.m_bStatisticsHold = v[4] != 0;
    d.m_bProcessImageOutput = v[5] != 0;
    if (nWant == 8)
    {
        d.m_nFramesBeforeTrigger = v[6];
        d.m_strMaxFrames = std::string(CutUtf8(LineText(f[7]), MAX_FRAMES_TEXT));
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
    // The reader takes back exactly this: a folder it would read as none is written as none.
    const std::string s = FolderOfLine(Utf8Text(strFolder));
    return s.empty() ? "." : s;
}

// The user's own settings file, used when the program's folder cannot be written.
std::string UserIniPath()
{
    const std::string strFolder = GetUserConfigFolder();
    return strFolder.empty() ? std::string() : strFolder + "/" + INI_NAME;
}


} // namespace

std::string CMainFrameData::GetIniPath()
{
    // Beside the program while its folder can be written; an installed
    // program keeps the settings in the user's configuration folder.
    const std::string strFolder = GetProgramFolder();
    if (strFolder.empty() || IsFolderWritable(strFolder))
        return FolderFile(INI_NAME);
    const std::string strUser = UserIniPath();
    return strUser.empty() ? FolderFile(INI_NAME) : strUser;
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
    // Until the user has settings of their own, an installed program's file serves.
    std::string strPath = GetIniPath();
    if (!IsFile(strPath))
        strPath = FolderFile(INI_NAME);
    std::string strText;
    bool bDefaults = true;
    if (ReadBoundedFile(strPath, strText) == EBoundedRead::Ok)
    {
        // Lines are cut after they are decoded, so that what is written back reads back the same.
        CTextLineReader reader(strText, strText.size());
        std::string_view line;

        // 3. Folders.
        std::string* const apFolder[FOLDER_LINES] = {&m_strFileFolder, &m_strFolder2, &m_strFolder3,
                                                     &m_strFolder4};
        bool bFirst = true;
        for (std::string* pFolder : apFolder)
        {
            if (!reader.Next(line))
                line = {};
            if (bFirst && line.substr(0, 3) == "\xEF\xBB\xBF")
                line.remove_prefix(3); // an editor's byte-order mark
            bFirst = false;
            *pFolder = FolderOfLine(line);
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
    s += Utf8Text(m_strMaxFrames) + EOL;

    uint32_t nCountdown = CONDITION_LINES;
    for (int level = 0; level < COND_LEVEL_COUNT; ++level)
        for (int kind = 0; kind < COND_KIND_COUNT; ++kind)
            s += FormatConditionLine(*this, kind, level, --nCountdown) + EOL;

    const std::string strPath = GetIniPath();
    if (strPath != FolderFile(INI_NAME))
        MakeFolders(strPath.substr(0, strPath.rfind('/')));
    int nError = 0;
    if (!WriteFileAtomically(strPath, s, nError))
        pf::MessageBox(CantOpenFileText(strPath, nError), "", pf::MbButtons::Ok, pf::MbIcon::Exclamation);
}
