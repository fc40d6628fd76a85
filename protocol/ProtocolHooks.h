#pragma once
// What the test-protocol logic needs of the windows: message boxes, the file
// dialog, the protocol and offline-statistics windows, the combined Save As,
// the application's document opening, the wait cursor and the analyser's
// identity. The program wires these at start-up; each one left empty is a
// no-op (a question then stops the action, a dialog counts as cancelled), so
// the logic runs and is tested without any window.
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
    // Message-box answers, with the framework's values.
    enum Answer
    {
        Ok = 1,
        Cancel = 2,
        Yes = 6,
        No = 7
    };

    // A message with the exclamation icon: an OK box, or with bQuestion the
    // Yes/No/Cancel question. Empty: messages vanish, questions answer Cancel.
    std::function<int(const std::string& strText, bool bQuestion)> MessageBox;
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
    // Wait cursor on (true) and off (false).
    std::function<void(bool bOn)> WaitCursor;
    // Reads the connected analyser's identity; false when nothing was read.
    std::function<bool(SDeviceIdentity& identity)> ReadIdentity;
};

// The program's one set of hooks.
ProtocolWindowHooks& GetProtocolWindowHooks();
// Back to all no-ops (tests).
void ResetProtocolWindowHooks();

// Shorthands that honour the no-op defaults.
int ProtocolMessage(const std::string& strText, bool bQuestion = false);

// Shows the wait cursor for the lifetime of the object.
class CProtocolWaitCursor
{
  public:
    CProtocolWaitCursor();
    ~CProtocolWaitCursor();
    CProtocolWaitCursor(const CProtocolWaitCursor&) = delete;
    CProtocolWaitCursor& operator=(const CProtocolWaitCursor&) = delete;
};
