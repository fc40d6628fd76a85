#pragma once
// The file dialog: open dialogs start with an empty name, save dialogs with a
// default name, both in the folder of an initial file name. Filters come in
// the framework's form "Trace (*.trc)|*.trc||". Tests script the answers.
#include <deque>
#include <optional>
#include <string>
#include <vector>

class QWidget;

namespace pf
{
struct FileDialogRequest
{
    bool bOpen = true;
    std::string strDefaultExt;  // ".trc", or a list ".ptx| .stx| .trc"
    std::string strInitialName; // its folder is where the dialog starts
    std::string strFilter;
    std::string strDefaultName = "name"; // the save dialog's name field
};

// True on OK with the chosen path (the default extension added when the typed
// name has none).
bool RunFileDialog(const FileDialogRequest& request, std::string& strPath, QWidget* pParent = nullptr);

// The framework filter as Qt's: "Trace (*.trc);;Text (*.txt)".
std::string ToQtFilter(const std::string& strFilter);

class FileDialogScript
{
public:
    // Each dialog takes the next answer: a path for OK, nullopt for Cancel
    // (Cancel as well when the queue is empty).
    static void Begin(std::deque<std::optional<std::string>> answers = {});
    static void End();
    static std::vector<FileDialogRequest> Asked();
};
} // namespace pf
