#pragma once
// The analyser's identity: device name, date code, firmware version and
// feature text, read synchronously with the identity command. A caller makes
// a CDeviceInfo on the stack; its constructor reads, the getters give the texts.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

constexpr std::size_t IDENTITY_ANSWER_SIZE = 48;

// Frame offsets of the identity answer.
constexpr std::size_t IDENT_NAME = 3;      // 16 characters, blank padded
constexpr std::size_t IDENT_YEAR = 19;     // 4 characters
constexpr std::size_t IDENT_MONTH = 23;    // 2 characters
constexpr std::size_t IDENT_DAY = 25;      // 2 characters
constexpr std::size_t IDENT_VERSION = 27;  // 4 characters
constexpr std::size_t IDENT_NUMBER = 31;   // u32 little-endian
constexpr std::size_t IDENT_FEATURES = 35; // 8 characters

// Results of CDeviceInfo::PollIdentity.
constexpr unsigned IDENT_POLL_BUSY = 0;
constexpr unsigned IDENT_POLL_DONE = 1;
constexpr unsigned IDENT_POLL_FAILED = 3;
constexpr unsigned IDENT_POLL_NO_ANSWER = 4;

// The 48-byte identity answer frame as texts: the name ("Korvane" when the
// field is the product name padded with blanks), the date code year first
// ("2004/07/15"), the version (the four version characters, a blank and the
// number in decimal) and the features. Each field ends at its first NUL.
void DecodeIdentity(const uint8_t* pAnswer, std::string& strName, std::string& strDatecode,
                    std::string& strVersion, std::string& strFeatures);

// What the reader needs of the program around it. The link knows no data
// store and no application object; the program binds these to its own.
struct SDeviceLink
{
    std::function<bool()> fnConnected;       // the analyser counts as connected
    std::function<bool()> fnLinkConfigured;  // port and baud rate are set (the program records it)
    std::function<void()> fnResetErrorCount; // the program's consecutive-error counter back to 0
    std::function<bool()> fnMayUseDriver;    // no other thread holds the driver now (does not wait)
    std::function<uint32_t()> fnBaudRate;
    std::function<uint8_t()> fnComPort;
};

// One step of the identity exchange: a driver reset, then the identity
// request once the link is configured; IDENT_POLL_BUSY until the answer is in
// abAnswer (IDENT_POLL_DONE), the exchange failed or nobody answered. The
// reader and the dialogs that poll on their own timer share it.
unsigned PollIdentityStep(const SDeviceLink& link, int& nStep, uint8_t& bFailed,
                          uint8_t (&abAnswer)[IDENTITY_ANSWER_SIZE]);

class CDeviceInfo
{
  public:
    // Reads the identity (nothing is sent while not connected), then
    // abandons whatever exchange is left.
    explicit CDeviceInfo(SDeviceLink link);
    virtual ~CDeviceInfo();
    CDeviceInfo(const CDeviceInfo&) = delete;
    CDeviceInfo& operator=(const CDeviceInfo&) = delete;

    std::string GetName() const { return m_strName; }
    std::string GetVersion() const { return m_strVersion; }
    std::string GetDatecode() const { return m_strDatecode; }
    std::string GetFeatures() const { return m_strFeatures; }

    // Up to ten polls; true when the answer came and the texts were published.
    bool ReadIdentity();
    // One step of the exchange: IDENT_POLL_BUSY, _DONE, _FAILED or _NO_ANSWER.
    unsigned PollIdentity();

    std::string m_strName;
    std::string m_strVersion;
    std::string m_strDatecode;
    std::string m_strFeatures;
    std::string m_strNameRead;
    std::string m_strVersionRead;
    std::string m_strDatecodeRead;
    std::string m_strFeaturesRead;
    int m_nStep = 0;
    uint8_t m_bFailed = 0;
    uint8_t m_abAnswer[IDENTITY_ANSWER_SIZE] = {};

  private:
    bool MayUseDriver() const;
    SDeviceLink m_link;
};
