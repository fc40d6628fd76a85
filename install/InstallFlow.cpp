#include "install/InstallFlow.h"

#include "base/MessageBox.h"
#include "base/ProgramPath.h"
#include "platform/LibraryCheck.h"
#include "platform/MachineKeys.h"
#include "platform/OsVersion.h"
#include "platform/ShellOpen.h"
#include "platform/StateFolder.h"

#include <cstdio>
#include <thread>

const SInstallLanguage g_aInstallLanguages[4] = {
    {"English", 0, "msxml3usa.msi", "Setup_en.exe", "Next"},
    {"Deutsch", 1, "msxml3ger.msi", "Setup_de.exe", "Weiter"},
    {"Français ", 2, "msxml3usa.msi", "Setup_fr.exe", "Poursuivre"},
    {"Japanese", 3, "msxml3usa.msi", "Setup_jp.exe", "Next"},
};

namespace
{
std::string g_strTestProgramPath;
std::function<void(const std::string&)> g_fnTestWait;

// A started installer gets this long to show itself before the continue box
// asks the user to confirm that it has finished.
constexpr std::chrono::seconds kInstallerWait{6};

std::string FileNameOf(const std::string& strPath)
{
    auto nSlash = strPath.rfind('/');
    return nSlash == std::string::npos ? strPath : strPath.substr(nSlash + 1);
}

void WaitForInstaller(const std::string& strPath)
{
    if (g_fnTestWait)
        g_fnTestWait(strPath);
    else
        std::this_thread::sleep_for(kInstallerWait);
}
} // namespace

std::string GetInstallProgramPath()
{
    return g_strTestProgramPath.empty() ? GetProgramPath() : g_strTestProgramPath;
}

std::string GetInstallFolder()
{
    std::string strPath = GetInstallProgramPath();
    auto nSlash = strPath.rfind('/');
    return nSlash == std::string::npos ? std::string("./") : strPath.substr(0, nSlash + 1);
}

void SetInstallProgramPathForTests(const std::string& strPath)
{
    g_strTestProgramPath = strPath;
}

void SetInstallWaitForTests(std::function<void(const std::string& strPath)> fnWait)
{
    g_fnTestWait = std::move(fnWait);
}

const SInstallLanguage& CInstallFlow::Language() const
{
    for (const SInstallLanguage& language : g_aInstallLanguages)
    {
        if (m_strLanguage == language.pszText)
            return language;
    }
    return g_aInstallLanguages[0];
}

int CInstallFlow::GetWindowsClass()
{
    pf::OsVersionInfo info;
    info.nSize = sizeof(info);
    if (!pf::GetOsVersion(info))
        return 6;
    if (info.nPlatform == pf::OS_PLATFORM_9X)
    {
        if (info.nMajor != 4)
            return 6;
        switch (info.nMinor)
        {
        case 0:
            return 0;
        case 10:
            return 1;
        case 90:
            return 2;
        default:
            return 6;
        }
    }
    if (info.nPlatform == pf::OS_PLATFORM_NT)
    {
        if (info.nMajor <= 4)
            return 3;
        if (info.nMajor == 5 && info.nMinor == 0)
            return 4;
        if (info.nMajor == 5 && info.nMinor == 1)
            return 5;
        return 6;
    }
    return 6;
}

bool CInstallFlow::IsXmlParserPresent()
{
    return pf::CanLoadLibrary("msxml3.dll");
}

void CInstallFlow::AddRunEntry()
{
    auto key = pf::MachineKey::Open(kRunKey, true);
    if (!key)
        return;
    key->SetString(kRunValue, GetInstallProgramPath());
}

bool CInstallFlow::RemoveRunEntry()
{
    auto key = pf::MachineKey::Open(kRunKey, false);
    return key && key->DeleteValue(kRunValue);
}

bool CInstallFlow::RunAndWait(const std::string& strPath)
{
    int nResult = pf::ShellOpen(strPath);
    // The setup program is the last step: nothing waits for it. It is known
    // by its file name alone, so a folder named like it changes nothing.
    if (FileNameOf(strPath) == Language().pszSetupProgram)
        return true;
    if (nResult <= 32)
        return false;
    WaitForInstaller(strPath);
    pf::MessageBox(Language().pszContinueText, kInstallAppName, pf::MbButtons::Ok, pf::MbIcon::Information);
    return true;
}

bool CInstallFlow::RunInstallSequence(bool bResumed)
{
    const std::string strFolder = GetInstallFolder();
    const SInstallLanguage& language = Language();
    const std::string strXmlPackage = strFolder + language.pszXmlPackage;

    if (!bResumed)
    {
        if (!IsXmlParserPresent())
        {
            AddRunEntry();
            const char* pszRuntime = nullptr;
            switch (GetWindowsClass())
            {
            case 0:
            case 1:
            case 2:
                pszRuntime = "InstMsiA.exe";
                break;
            case 3:
            case 4:
                pszRuntime = "InstMsiW.exe";
                break;
            case 5:
                break;
            default:
                // An installation that stops here must not come back at
                // every logon.
                RemoveRunEntry();
                return false;
            }
            if (pszRuntime && !RunAndWait(strFolder + pszRuntime))
            {
                RemoveRunEntry();
                return false;
            }
            RemoveRunEntry();
            RunAndWait(strXmlPackage);
        }
    }
    else
    {
        RunAndWait(strXmlPackage);
    }
    RemoveRunEntry();
    RunAndWait(strFolder + language.pszSetupProgram);
    return true;
}

void CInstallFlow::ReadLanguageFile()
{
    // Only a choice confirmed with OK makes the folder.
    std::string strFolder = pf::GetStateFolder(false);
    if (strFolder.empty())
        return;
    int fd = pf::OpenStateFileForReading(strFolder + kLanguageFile);
    if (fd < 0)
        return;
    FILE* pFile = fdopen(fd, "r");
    if (!pFile)
    {
        close(fd);
        return;
    }
    unsigned nCode = 0;
    if (std::fscanf(pFile, "%x", &nCode) == 1)
    {
        m_strLanguage = g_aInstallLanguages[0].pszText;
        for (const SInstallLanguage& language : g_aInstallLanguages)
        {
            if (language.nCode == nCode)
                m_strLanguage = language.pszText;
        }
    }
    std::fclose(pFile);
}

void CInstallFlow::WriteLanguageFile() const
{
    std::string strFolder = pf::GetStateFolder();
    if (strFolder.empty())
        return;
    int fd = pf::OpenStateFileForWriting(strFolder + kLanguageFile);
    if (fd < 0)
        return;
    FILE* pFile = fdopen(fd, "w");
    if (!pFile)
    {
        close(fd);
        return;
    }
    std::fprintf(pFile, "%x", Language().nCode);
    std::fclose(pFile);
}

bool CInstallFlow::ResumeOnStart()
{
    ReadLanguageFile();
    // The Run value is there only when the machine was restarted while the
    // runtime package ran: carry on where that start left off.
    if (!RemoveRunEntry())
        return false;
    RunInstallSequence(true);
    return true;
}

void CInstallFlow::ConfirmLanguage()
{
    WriteLanguageFile();
    RunInstallSequence(false);
}
