#pragma once
// What the setup launcher does, without its window: the language table, the
// Windows classes, the Run value, the language file and the sequence that
// starts the runtime package, the XML parser package and the setup program.
// CInstallDlg derives from it; the tests drive it directly.
#include <chrono>
#include <functional>
#include <string>

struct SInstallLanguage
{
    const char* pszText;         // the text in the language list
    unsigned nCode;              // its code in "Analyser.tmp"
    const char* pszXmlPackage;   // the XML parser package
    const char* pszSetupProgram; // the setup program
    const char* pszContinueText; // the text of the continue box
};

// In the order of the table: English, Deutsch, Français, Japanese.
extern const SInstallLanguage g_aInstallLanguages[4];

constexpr const char* kDefaultInstallLanguage = "Deutsch";
constexpr const char* kInstallAppName = "install";
constexpr const char* kRunKey = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";
constexpr const char* kRunValue = "Setup for Korvane";
constexpr const char* kLanguageFile = "Analyser.tmp";

class CInstallFlow
{
  public:
    // the chosen language, one of the texts of the language table
    std::string m_strLanguage;

    // The table row of m_strLanguage (English for a text not in the table).
    const SInstallLanguage& Language() const;

    static int GetWindowsClass();
    static bool IsXmlParserPresent();
    static void AddRunEntry();
    static bool RemoveRunEntry();
    bool RunAndWait(const std::string& strPath);
    bool RunInstallSequence(bool bResumed);

    // The start before the dialog shows: the language of an earlier choice,
    // then the resumed sequence when the Run value was there. True when the
    // sequence ran and the dialog is not to be shown.
    bool ResumeOnStart();
    // The choice confirmed: the language file, then the sequence.
    void ConfirmLanguage();

    // "Analyser.tmp": read into m_strLanguage when it holds a number; written
    // with the code of m_strLanguage. A missing state folder or a file that
    // cannot be opened is passed over.
    void ReadLanguageFile();
    void WriteLanguageFile() const;
};

// The running install program and its folder (with a trailing '/'), where the
// packages and setup programs are taken from.
std::string GetInstallProgramPath();
std::string GetInstallFolder();

// Test hooks: the program's path (an empty text returns to the real one), and
// what waits for a started package before its continue box (by default six
// seconds of sleep; an empty function restores that).
void SetInstallProgramPathForTests(const std::string& strPath);
void SetInstallWaitForTests(std::function<void(const std::string& strPath)> fnWait);
