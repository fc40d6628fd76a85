#pragma once
// What the test-protocol logic asks of the windows and of the analyser link:
// the file dialog, the protocol and offline-statistics windows, the combined
// Save As, the application's document opening and the analyser's identity.
// The application registers one host for the life of its main window; with
// none registered each call is a no-op (a dialog counts as cancelled, a Save
// As as not saved, no analyser answers), so the logic runs and is tested
// without any window. Message boxes go through the window-free front end in
// base/.
#include <string>

// The analyser's identity as the identity reader gives it; all empty when no
// analyser is connected or the read did not complete.
struct SDeviceIdentity
{
    std::string strName;
    std::string strVersion;
    std::string strDatecode;
    std::string strFeatures;
};

// One file dialog: open dialogs start with an empty name field, save dialogs
// with the default name; both start in the folder of strInitialName. Flags are
// always long names, explorer style and path must exist (no overwrite prompt).
struct SFileDialogRequest
{
    bool bOpen = true;
    std::string strDefaultExt; // ".stx", or ".stx| .ptx|" for the open dialog
    std::string strInitialName;
    std::string strFilter; // "Text (*.txt)|*.txt||"
};

class IProtocolHost
{
public:
    virtual ~IProtocolHost() = default;
    // Runs the dialog; true on OK with the chosen full path in strPath.
    virtual bool FileDialog(const SFileDialogRequest& /*request*/, std::string& /*strPath*/) { return false; }
    // Shows (creating on first use) the test-protocol window.
    virtual void ShowProtocolWindow() {}
    // Closes the test-protocol window, when there is one, asking nothing.
    virtual void CloseProtocolWindow() {}
    // Runs the offline statistics window modally; returns when it closes.
    virtual void OnOfflineStatistics() {}
    // The combined Save As; true only when the chosen file was written.
    virtual bool SaveDataAs() { return false; }
    // The application's document opening, which ends in the file dispatch.
    virtual void OpenDocument(const std::string& /*strPath*/) {}
    // Reads the connected analyser's identity; false when nothing was read.
    virtual bool ReadIdentity(SDeviceIdentity& /*identity*/) { return false; }
    // On while a file is read or written.
    virtual void WaitCursor(bool /*bOn*/) {}
    // Before the protocol is saved, printed or exported: the protocol window
    // stores a field edit still open and wraps the slave descriptions as its
    // screen page does, so what is written never depends on the last paint.
    virtual void SettleProtocolFields() {}
};

// The registered host, or one that does nothing.
IProtocolHost& ProtocolHost();
// Registers pHost (nullptr unregisters); a host unregisters before it goes.
void SetProtocolHost(IProtocolHost* pHost);

// A message with the exclamation icon: an OK box, or with bQuestion the
// Yes/No/Cancel question; the framework's answer.
int ProtocolMessage(const std::string& strText, bool bQuestion = false);

// Shows the wait cursor for the lifetime of the object.
class CProtocolWaitCursor
{
public:
    CProtocolWaitCursor() { ProtocolHost().WaitCursor(true); }
    ~CProtocolWaitCursor() { ProtocolHost().WaitCursor(false); }
    CProtocolWaitCursor(const CProtocolWaitCursor&) = delete;
    CProtocolWaitCursor& operator=(const CProtocolWaitCursor&) = delete;
};
