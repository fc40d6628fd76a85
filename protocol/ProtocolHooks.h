#pragma once
// What the test-protocol logic needs of the windows and of the analyser link:
// the file dialog, the protocol and offline-statistics windows, the combined
// Save As, the application's document opening and the analyser's identity.
// The program wires these at start-up; each one left empty is a no-op (a
// dialog counts as cancelled, a Save As as not saved, no analyser answers),
// so the logic runs and is tested without any window. Message boxes go
// through the platform's window-free front end, the wait cursor through the
// data store's.
#include <functional>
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

struct ProtocolWindowHooks
{
    // Runs the dialog; true on OK with the chosen full path in strPath.
    std::function<bool(const SFileDialogRequest& request, std::string& strPath)> FileDialog;
    // Shows (creating on first use) the test-protocol window.
    std::function<void()> ShowProtocolWindow;
    // Runs the offline statistics window modally; returns when it closes.
    std::function<void()> OnOfflineStatistics;
    // The combined Save As; true only when the chosen file was written.
    std::function<bool()> SaveDataAs;
    // The application's document opening, which ends in the file dispatch.
    std::function<void(const std::string& strPath)> OpenDocument;
    // Reads the connected analyser's identity; false when nothing was read.
    std::function<bool(SDeviceIdentity& identity)> ReadIdentity;
};

// The program's one set of hooks.
ProtocolWindowHooks& GetProtocolWindowHooks();
// Back to all no-ops (tests).
void ResetProtocolWindowHooks();

// A message with the exclamation icon: an OK box, or with bQuestion the
// Yes/No/Cancel question; the framework's answer.
int ProtocolMessage(const std::string& strText, bool bQuestion = false);

// Shows the data store's wait cursor for the lifetime of the object.
class CProtocolWaitCursor
{
  public:
    CProtocolWaitCursor();
    ~CProtocolWaitCursor();
    CProtocolWaitCursor(const CProtocolWaitCursor&) = delete;
    CProtocolWaitCursor& operator=(const CProtocolWaitCursor&) = delete;
};
