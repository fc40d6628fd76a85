#include "ProtocolTestSupport.h"

#include "protocol/StatisticFile.h"
#include "protocol/TestProtocol.h"

#include <cctype>
#include <cstring>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// A statistics file with one slave and texts that tell the files apart.
void WriteStatisticsFile(const std::string& strPath, const std::string& strFacility, uint64_t nErrors)
{
    auto pFile = std::make_unique<CStatisticFile>();
    SStatisticRecord& r = pFile->m_Record;
    SetRecordText(r.Facility, strFacility);
    SetRecordText(r.HardwareName, "Analyser X1");
    SetRecordText(r.HardwareVersion, "V2.1 17");
    SetRecordText(r.Cdi[5], "3F0F");
    SetRecordText(r.Adv[5], "1234");
    SetRecordText(r.slvname[5], strFacility + " sensor");
    r.DatapresentOnce = r.Dataexchange = r.Datapresent = r.DataexchangeOnce = 1ull << 5;
    r.Error[5] = nErrors;
    r.InheritedError3x[5] = 2;
    r.StartSeconds = 1700000000;
    r.StopSeconds = 1700000100;
    r.MeasuringTime = 100;
    r.Uasi = 30.0f;
    r.CycleTime = 5.0f;
    r.UasiOK = 1;
    pFile->CopyToFileRecord();
    pFile->SetPath(strPath);
    ASSERT_TRUE(pFile->WriteXml());
}

// The file dispatch as the trace document does it, for the open command.
void Dispatch(CMainFrameData& data, const std::string& strPath)
{
    std::string strExt = strPath.size() >= 3 ? strPath.substr(strPath.size() - 3) : "";
    for (char& c : strExt)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    if (strExt == "stx")
        data.LoadStatisticsFile(strPath);
    else if ((strExt == "ptx" && data.LoadProtocolFile(strPath)) ||
             (strExt == "ptc" && data.LoadTextProtocolFile(strPath)))
    {
        if (data.m_bOfflineStatistics)
            data.ClearStatistics();
        data.m_bOfflineStatistics = 0;
    }
}
} // namespace

TEST_F(ProtocolTest, TwoStatisticsFilesOpenedInTurn)
{
    const std::string strFirst = PathOf("first.stx");
    const std::string strSecond = PathOf("second.stx");
    WriteStatisticsFile(strFirst, "First", 11);
    WriteStatisticsFile(strSecond, "Second", 22);
    CMainFrameData& m = *m_pData;
    m.m_nHoldTime = 30;
    // Live statistics before the files, which no statistics window has
    // taken into the record (it stays empty).
    m.m_anError[5] = 999;
    m.m_anGoodAnswers[5] = 77;

    m.LoadStatisticsFile(strFirst);
    EXPECT_EQ(m.m_bOfflineStatistics, 1u);
    EXPECT_EQ(m.m_strStatisticsFile, strFirst);
    EXPECT_EQ(m.m_StatisticRecordBackup.Error[5], 999u) << "the live statistics before the file";
    EXPECT_EQ(m.m_StatisticRecordBackup.AnswerCount[5], 77u);
    EXPECT_EQ(m.m_anError[5], 11u);

    m.LoadStatisticsFile(strSecond);
    EXPECT_EQ(m.m_strStatisticsFile, strSecond);
    EXPECT_EQ(m.m_StatisticRecordBackup.Error[5], 999u)
        << "the live statistics before the first file stay kept, not the first file's";
    EXPECT_STREQ(m.m_StatisticRecord.Facility, "Second");
    EXPECT_STREQ(Protocol().m_Record.Facility, "Second");
    EXPECT_EQ(Protocol().m_astrSlaveDescription[5], "Second sensor");
    EXPECT_EQ(Protocol().m_strSlaveCountLine, "1 slave existing");

    // The live statistics hold the file's, except what files do not carry.
    EXPECT_EQ(m.m_anError[5], 22u);
    EXPECT_EQ(m.m_anInheritedError3x[5], 2u);
    EXPECT_EQ(m.m_astrSlaveConfig[5], "3F0F");
    EXPECT_EQ(m.m_astrSlaveAdv[5], "1234");
    EXPECT_EQ(m.m_nDatapresentOnce, 1ull << 5);
    EXPECT_EQ(m.m_nMeasuringTime, 100);
    EXPECT_EQ(m.m_fCycleTime, 5.0f);
    EXPECT_EQ(m.m_anGoodAnswers[5], 77u);

    // Each file showed the protocol window and then the offline statistics
    // window, with the hold time infinite while it ran.
    EXPECT_EQ(m_nProtocolWindows, 2);
    EXPECT_EQ(m_nOfflineWindows, 2);
    EXPECT_EQ(m_anHoldTimeInOffline, (std::vector<uint32_t>{0xFFFFFFFFu, 0xFFFFFFFFu}));
    EXPECT_EQ(m.m_nHoldTime, 30u);
    EXPECT_EQ(Protocol().m_bStatisticsSaved, 1u);
    EXPECT_TRUE(Messages().empty());
}

TEST_F(ProtocolTest, UnsavedStatisticsQuestionBeforeALoad)
{
    const std::string strFile = PathOf("file.stx");
    WriteStatisticsFile(strFile, "From file", 1);
    struct Case
    {
        const char* pszWhat;
        int nAnswer;
        bool bSaveWrites;
        bool bLoaded;
        uint32_t nFlag;
        int nSaves;
    } cases[] = {
        {"Yes, then the save is cancelled", pf::IDYES, false, false, 0, 1},
        {"Yes, and the save writes its file", pf::IDYES, true, false, 1, 1},
        {"No", pf::IDNO, false, true, 1, 0},
        {"Cancel", pf::IDCANCEL, false, false, 0, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.pszWhat);
        for (int nKind = 0; nKind < 2; ++nKind) // statistics file, then test-protocol file
        {
            ResetState();
            pf::MessageBoxScript::Begin({c.nAnswer});
            m_bSaveDataAsWrites = c.bSaveWrites;
            Protocol().m_bStatisticsSaved = 0;
            SetRecordText(Protocol().m_Record.Facility, "Unsaved");
            if (nKind == 0)
                m_pData->LoadStatisticsFile(strFile);
            else
                EXPECT_EQ(m_pData->LoadProtocolFile(strFile), c.bLoaded);

            ASSERT_EQ(pf::MessageBoxScript::Asked().size(), 1u);
            EXPECT_EQ(pf::MessageBoxScript::Asked()[0].text, NOT_SAVED);
            EXPECT_EQ(pf::MessageBoxScript::Asked()[0].buttons, pf::MbButtons::YesNoCancel);
            EXPECT_EQ(pf::MessageBoxScript::Asked()[0].icon, pf::MbIcon::Exclamation);
            EXPECT_STREQ(Protocol().m_Record.Facility, c.bLoaded ? "From file" : "Unsaved");
            EXPECT_EQ(m_pData->m_bOfflineStatistics, c.bLoaded && nKind == 0 ? 1u : 0u);
            EXPECT_EQ(Protocol().m_bStatisticsSaved, c.nFlag);
            EXPECT_EQ(m_nSaveDataAs, c.nSaves);
            EXPECT_EQ(m_nProtocolWindows, c.bLoaded ? 1 : 0);
        }
    }
}

TEST_F(ProtocolTest, DefaultProtocolOpensNoWindow)
{
    // default.stx beside the program supplies the texts a new protocol starts with.
    auto pFile = std::make_unique<CStatisticFile>();
    SetRecordText(pFile->m_Record.Company, "Default company");
    SetRecordText(pFile->m_Record.slvname[3], "Default slave 3");
    SetRecordText(pFile->m_Record.HardwareName, "Analyser X1");
    pFile->CopyToFileRecord();
    pFile->SetPath(DefaultProtocolPath());
    ASSERT_TRUE(pFile->WriteXml());
    EXPECT_EQ(DefaultProtocolPath(), PathOf("default.stx"));

    Protocol().m_bStatisticsSaved = 0; // the settings load sets it before the defaults are read
    m_pData->LoadSettings();
    EXPECT_STREQ(Protocol().m_Record.Company, "Default company");
    EXPECT_EQ(Protocol().m_astrSlaveDescription[3], "Default slave 3");
    EXPECT_EQ(m_nProtocolWindows, 0);
    EXPECT_TRUE(Messages().empty());
    EXPECT_EQ(Protocol().m_bStatisticsSaved, 1u);

    // The same file by another spelling is opened like any protocol file.
    m_pData->LoadProtocolFile(m_dir.string() + "/./default.stx");
    EXPECT_EQ(m_nProtocolWindows, 1);
    EXPECT_EQ(m_pData->m_bOfflineStatistics, 0u);
}

TEST_F(ProtocolTest, FailedStatisticsReadLeavesTheLiveStatisticsAlone)
{
    CMainFrameData& m = *m_pData;
    m.m_anError[5] = 999;
    m.m_nDatapresentOnce = 1ull << 5;
    m.m_strStatisticsFile = "earlier.stx";
    SetRecordText(m.m_StatisticRecord.Facility, "Record");
    SetRecordText(Protocol().m_Record.Facility, "Protocol");
    const std::string strBad = PathOf("bad.stx");
    WriteFile(strBad, "<?xml version=\"1.0\"?><Project Name=\"Other\"/>");

    const std::pair<std::string, const char*> files[] = {
        {strBad, "it is not a statistics or test-protocol file of this program"},
        {PathOf("missing.stx"), "no such file or directory"},
    };
    for (const auto& [strPath, pszReason] : files)
    {
        SCOPED_TRACE(strPath);
        pf::MessageBoxScript::Begin();
        m.LoadStatisticsFile(strPath);
        EXPECT_EQ(m.m_bOfflineStatistics, 0u);
        EXPECT_EQ(m.m_strStatisticsFile, "earlier.stx");
        EXPECT_EQ(m.m_anError[5], 999u);
        EXPECT_EQ(m.m_nDatapresentOnce, 1ull << 5);
        EXPECT_STREQ(m.m_StatisticRecord.Facility, "Record");
        EXPECT_STREQ(m.m_StatisticRecordBackup.Facility, "");
        EXPECT_STREQ(Protocol().m_Record.Facility, "Protocol");
        EXPECT_EQ(Messages(), FileMessage(strPath, pszReason));
        EXPECT_EQ(m_nProtocolWindows + m_nOfflineWindows, 0);
    }
    // A test-protocol file that cannot be read changes nothing either.
    pf::MessageBoxScript::Begin();
    m.LoadProtocolFile(strBad);
    EXPECT_STREQ(Protocol().m_Record.Facility, "Protocol");
    EXPECT_EQ(Messages(), FileMessage(strBad, files[0].second));
}

// A device that never ends and a file far beyond any protocol's size are
// refused with the usual message; they once ran the program out of memory.
TEST_F(ProtocolTest, EndlessOrHugeFilesAreRefusedWithAMessage)
{
    CMainFrameData& m = *m_pData;
    SetRecordText(Protocol().m_Record.Facility, "Protocol");
    const std::string strHuge = PathOf("huge.stx");
    WriteFile(strHuge, "<?xml version=\"1.0\"?><Project Name=\"Korvane\">");
    ASSERT_EQ(truncate(strHuge.c_str(), off_t(200) << 20), 0); // sparse: instant, no disk space
    using Load = std::function<void(const std::string&)>;
    const std::pair<const char*, Load> loaders[] = {
        {"statistics", [&](const std::string& s) { m.LoadStatisticsFile(s); }},
        {"test protocol", [&](const std::string& s) { EXPECT_FALSE(m.LoadProtocolFile(s)); }},
        {"text protocol", [&](const std::string& s) { EXPECT_FALSE(m.LoadTextProtocolFile(s)); }},
    };
    const std::string strFifo = PathOf("fifo.stx");
    ASSERT_EQ(mkfifo(strFifo.c_str(), 0600), 0);
    const std::string strFolder = PathOf("folder.stx");
    std::filesystem::create_directory(strFolder);
    const std::pair<std::string, const char*> files[] = {
        {"/dev/zero", "not a regular file"},
        {strFifo, "not a regular file"}, // no writer: an open that waited would never end
        {strFolder, "is a directory"},
        {strHuge, "file too large"},
    };
    for (const auto& [pszWhat, load] : loaders)
        for (const auto& [strPath, pszReason] : files)
        {
            SCOPED_TRACE(std::string(pszWhat) + " " + strPath);
            pf::MessageBoxScript::Begin();
            load(strPath);
            EXPECT_EQ(Messages(), FileMessage(strPath, pszReason));
            EXPECT_STREQ(Protocol().m_Record.Facility, "Protocol");
            EXPECT_EQ(m.m_bOfflineStatistics, 0u);
        }

    // XML that breaks off says where.
    const std::string strBroken = PathOf("broken.ptx");
    WriteFile(strBroken, "<?xml version=\"1.0\"?>\n<Project Name=\"Korvane\">\n<Statistic Version=\"1.0\">\n<Info\n");
    pf::MessageBoxScript::Begin();
    EXPECT_FALSE(m.LoadProtocolFile(strBroken));
    EXPECT_EQ(Messages(), FileMessage(strBroken, "the file is damaged at line 5"));
}

TEST_F(ProtocolTest, StatisticsFileWhileAStatisticsWindowRunsChangesNothing)
{
    const std::string strFile = PathOf("file.stx");
    WriteStatisticsFile(strFile, "From file", 1);
    CMainFrameData& m = *m_pData;
    m.m_pStatisticsSheet = reinterpret_cast<CStatisticsSheet*>(&m); // any non-null sheet
    m.m_strStatisticsFile = "shown.stx";
    EXPECT_TRUE(Protocol().LoadStatistics(strFile));
    m.m_pStatisticsSheet = nullptr;
    EXPECT_EQ(m.m_strStatisticsFile, "shown.stx");
    EXPECT_EQ(m.m_bOfflineStatistics, 0u);
    EXPECT_STREQ(Protocol().m_Record.Facility, "");
    EXPECT_EQ(m_nOfflineWindows, 0);
}

TEST_F(ProtocolTest, LongStatisticsFileNamesAreShortenedForTheTitle)
{
    for (std::size_t nLength : {70u, 71u, 90u})
    {
        SCOPED_TRACE(nLength);
        std::string strPath = m_dir.string() + "/";
        strPath += std::string(nLength - strPath.size() - 4, 'n') + ".stx";
        ASSERT_EQ(strPath.size(), nLength);
        WriteStatisticsFile(strPath, "Long", 1);
        m_pData->LoadStatisticsFile(strPath);
        EXPECT_EQ(m_pData->m_strStatisticsFile,
                  nLength <= 70 ? strPath : "..." + strPath.substr(nLength - 67));
    }
}

TEST_F(ProtocolTest, SavingAStatisticsFileAfterAProtocolFile)
{
    // A .ptx file brings texts and descriptions; the saved .stx carries the
    // live statistics with them, and keeps the analyser of the protocol when
    // none is connected.
    const std::string strProtocol = PathOf("protocol.ptx");
    WriteStatisticsFile(strProtocol, "From protocol", 55);
    CMainFrameData& m = *m_pData;
    Dispatch(m, strProtocol);
    EXPECT_EQ(m_nProtocolWindows, 1);
    m.m_anError[9] = 42;
    m.m_nDatapresentOnce = m.m_nDataexchange = 1ull << 9;
    m.m_astrSlaveConfig[9] = "7F0E";

    const std::string strSaved = PathOf("saved.stx");
    Protocol().m_bStatisticsSaved = 0;
    EXPECT_TRUE(m.SaveStatisticsFile(strSaved));
    EXPECT_EQ(Protocol().m_bStatisticsSaved, 1u);

    auto pFile = std::make_unique<CStatisticFile>();
    pFile->SetPath(strSaved);
    ASSERT_TRUE(pFile->ReadXml());
    pFile->CopyFromFileRecord();
    const SStatisticRecord& r = pFile->m_Record;
    EXPECT_STREQ(r.Facility, "From protocol");
    EXPECT_STREQ(r.slvname[5], "From protocol sensor");
    EXPECT_EQ(r.Error[9], 42u);
    EXPECT_EQ(r.Error[5], 0u) << "not the protocol file's statistics";
    EXPECT_STREQ(r.Cdi[9], "7F0E");
    EXPECT_STREQ(r.HardwareName, "Analyser X1");
    EXPECT_STREQ(r.HardwareVersion, "V2.1 17");
}

// Texts come back from a test-protocol file as they were typed, in either
// language: the characters that code page 932 maps one way only (¥ would
// come back as a backslash), and a field filled to its end with the
// language's own characters.
TEST_F(ProtocolTest, TextsComeBackFromAProtocolFileAsTyped)
{
    const std::string strOneWay = "¥¢£¬—‖‾−〜";
    auto Repeat = [](const std::string& s, int n)
    {
        std::string out;
        for (int i = 0; i < n; ++i)
            out += s;
        return out;
    };
    const struct
    {
        const char* pszWhat;
        bool bJapanese;
        std::string strText;
    } cases[] = {
        {"one-way characters under English", false, "Bay " + strOneWay + " 3"},
        {"one-way characters under Japanese", true, "ライン " + strOneWay + " 3"},
        {"a full field of accents under English", false, Repeat("é", 511)},
        {"a full field of kanji under Japanese", true, Repeat("搬", 255)},
        {"kanji and one-way characters in a full field under Japanese", true, Repeat("搬", 250) + "¥"},
    };
    const std::string strPath = PathOf("texts.ptx");
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.pszWhat);
        UseLanguage(c.bJapanese);
        SetRecordText(Protocol().m_Record.Place, c.strText);
        ASSERT_EQ(GetRecordText(Protocol().m_Record.Place), c.strText) << "the field holds the whole text";
        ASSERT_TRUE(m_pData->SaveProtocolFile(strPath));
        SetRecordText(Protocol().m_Record.Place, "");
        ASSERT_TRUE(m_pData->LoadProtocolFile(strPath));
        EXPECT_EQ(GetRecordText(Protocol().m_Record.Place), c.strText);
    }
    // One past the end does not fit: the fields count in the language's code page.
    UseLanguage(false);
    EXPECT_EQ(RecordTextFit(Repeat("é", 512), 512), 511u * 2);
    UseLanguage(true);
    EXPECT_EQ(RecordTextFit(Repeat("搬", 256), 512), 255u * 3);
    // ¥ is written as its reference, never as the byte that reads back as a backslash.
    SetRecordText(Protocol().m_Record.Place, "¥");
    ASSERT_TRUE(m_pData->SaveProtocolFile(strPath));
    EXPECT_NE(ReadFile(strPath).find("Place=\"&#165;\""), std::string::npos);
    EXPECT_EQ(RecordTextLength("¥"), 6u) << "counted as its reference";
}

TEST_F(ProtocolTest, SlaveDescriptionsRoundTripThroughAProtocolFile)
{
    UseLanguage(true);
    const std::string strPath = PathOf("descriptions.ptx");
    Protocol().m_astrSlaveDescription[0] = "Master";
    Protocol().m_astrSlaveDescription[40] = std::string(120, 'x');
    // A slave name of 40 kanji takes 80 of the field's 99 bytes in the file;
    // counted in UTF-8 it was cut to 33.
    std::string strKanji, strMore;
    for (int i = 0; i < 4; ++i)
        strKanji += "搬送装置安全光電管入"; // ten kanji
    for (int i = 0; i < 60; ++i)
        strMore += "①";
    Protocol().m_astrSlaveDescription[7] = strKanji;
    Protocol().m_astrSlaveDescription[8] = strMore;
    Protocol().m_bStatisticsSaved = 0;
    ASSERT_TRUE(m_pData->SaveProtocolFile(strPath));
    EXPECT_EQ(Protocol().m_bStatisticsSaved, 1u);

    Protocol().m_astrSlaveDescription[0] = "changed";
    Protocol().m_astrSlaveDescription[7] = "";
    m_pData->LoadProtocolFile(strPath);
    EXPECT_EQ(Protocol().m_astrSlaveDescription[0], "Master");
    EXPECT_EQ(Protocol().m_astrSlaveDescription[40], std::string(99, 'x'));
    EXPECT_EQ(Protocol().m_astrSlaveDescription[7], strKanji);
    EXPECT_EQ(Protocol().m_astrSlaveDescription[8], strMore.substr(0, 49 * 3))
        << "49 of two bytes, cut whole";
}

TEST_F(ProtocolTest, AWrappedSlaveNameThatWouldNotFitTheFileIsSavedUnbroken)
{
    UseLanguage(true);
    const std::string strPath = PathOf("wrapped.ptx");
    std::string strKanji; // 49 kanji: 98 of the field's 99 bytes in the file
    for (int i = 0; i < 7; ++i)
        strKanji += "搬送装置安全光";
    ASSERT_EQ(strKanji.size(), 49u * 3);
    // As the screen wraps it: three lines, four bytes more.
    const std::string strWrapped = strKanji.substr(0, 20 * 3) + "\r\n" + strKanji.substr(20 * 3, 20 * 3) +
                                   "\r\n" + strKanji.substr(40 * 3);
    const std::string strShort = "Light curtain\r\nentry side";
    Protocol().m_astrSlaveDescription[3] = strWrapped;
    Protocol().m_astrSlaveDescription[4] = strShort;
    ASSERT_TRUE(m_pData->SaveProtocolFile(strPath));
    EXPECT_EQ(Protocol().m_astrSlaveDescription[3], strWrapped) << "the shown text keeps its lines";

    m_pData->LoadProtocolFile(strPath);
    EXPECT_EQ(Protocol().m_astrSlaveDescription[3], strKanji) << "every character kept";
    EXPECT_EQ(Protocol().m_astrSlaveDescription[4], strShort) << "a name that fits keeps its breaks";
}

TEST_F(ProtocolTest, FailedSaveIsReportedAndNeverMarksTheDataSaved)
{
    const std::string strPath = PathOf("no-such-folder/file.stx");
    Protocol().m_bStatisticsSaved = 0;
    EXPECT_FALSE(m_pData->SaveProtocolFile(strPath));
    EXPECT_EQ(Protocol().m_bStatisticsSaved, 0u);
    EXPECT_FALSE(m_pData->SaveStatisticsFile(strPath));
    EXPECT_EQ(Protocol().m_bStatisticsSaved, 0u);
    const std::string strMessage = FileMessage(strPath, "no such file or directory")[0];
    EXPECT_EQ(Messages(), (std::vector<std::string>{strMessage, strMessage}));

    // The menu command: a failed save leaves the flag, a good one sets it.
    std::string strChosen = strPath;
    SFileDialogRequest asked;
    TestProtocolHooks().FileDialog = [&](const SFileDialogRequest& request, std::string& strOut)
    {
        asked = request;
        strOut = strChosen;
        return true;
    };
    m_pData->m_strFileFolder = PathOf("before.stx");
    m_pData->OnTestprotocolSaveAs();
    EXPECT_FALSE(asked.bOpen);
    EXPECT_EQ(asked.strDefaultExt, ".stx");
    EXPECT_EQ(asked.strInitialName, PathOf("before.stx"));
    EXPECT_EQ(asked.strFilter, "Statistics/Testprotocol (*.stx)|*.stx||");
    EXPECT_EQ(m_pData->m_strFileFolder, strPath);
    EXPECT_EQ(Protocol().m_bStatisticsSaved, 0u);

    strChosen = PathOf("good.stx");
    m_pData->OnTestprotocolSaveAs();
    EXPECT_TRUE(std::filesystem::exists(strChosen));
    EXPECT_EQ(Protocol().m_bStatisticsSaved, 1u);
}

TEST_F(ProtocolTest, OpenCommandHandsTheChosenFileToTheDispatch)
{
    const std::string strFile = PathOf("Mixed.PTX");
    WriteStatisticsFile(strFile, "Mixed case", 1);
    std::vector<std::string> opened;
    SFileDialogRequest asked;
    bool bOk = false;
    auto& hooks = TestProtocolHooks();
    hooks.FileDialog = [&](const SFileDialogRequest& request, std::string& strOut)
    {
        asked = request;
        strOut = strFile;
        return bOk;
    };
    hooks.OpenDocument = [&](const std::string& strPath)
    {
        opened.push_back(strPath);
        Dispatch(*m_pData, strPath);
    };
    m_pData->OnTestprotocolOpen();
    EXPECT_TRUE(asked.bOpen);
    EXPECT_EQ(asked.strDefaultExt, ".stx| .ptx|");
    EXPECT_EQ(asked.strFilter, "Statistics/Testprotocol (*.stx)|*.stx|Testprotocol (*.ptx)|*.ptx||");
    EXPECT_TRUE(opened.empty()) << "cancelled";

    bOk = true;
    m_pData->m_bOfflineStatistics = 1;
    m_pData->OnTestprotocolOpen();
    EXPECT_EQ(opened, std::vector<std::string>{strFile}) << "the path keeps its case";
    EXPECT_EQ(m_pData->m_strFileFolder, strFile);
    EXPECT_STREQ(Protocol().m_Record.Facility, "Mixed case");
    EXPECT_EQ(m_pData->m_bOfflineStatistics, 0u) << "a protocol file ends the offline state";
}
