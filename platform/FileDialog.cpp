#include "platform/FileDialog.h"

#include <QFileDialog>
#include <QFileInfo>
#include <mutex>

namespace pf
{
namespace
{
std::mutex g_mutex;
bool g_bScript = false;
std::deque<std::optional<std::string>> g_answers;
std::vector<FileDialogRequest> g_asked;

// The first extension of the default-extension text, without its dot.
QString FirstExtension(const std::string& strDefaultExt)
{
    QString ext = QString::fromStdString(strDefaultExt).section('|', 0, 0).trimmed();
    if (ext.startsWith('.'))
        ext = ext.mid(1);
    return ext;
}
} // namespace

std::string ToQtFilter(const std::string& strFilter)
{
    QStringList parts = QString::fromStdString(strFilter).split('|');
    QStringList filters;
    for (int i = 0; i + 1 < parts.size(); i += 2)
    {
        if (parts[i].isEmpty())
            break;
        QString label = parts[i];
        QString patterns = parts[i + 1];
        patterns.replace(';', ' ');
        // Qt reads the patterns from the parentheses of the label.
        if (!label.contains('('))
            label += " (" + patterns + ")";
        filters << label;
    }
    return filters.join(";;").toStdString();
}

bool RunFileDialog(const FileDialogRequest& request, std::string& strPath, QWidget* pParent)
{
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        if (g_bScript)
        {
            g_asked.push_back(request);
            std::optional<std::string> answer;
            if (!g_answers.empty())
            {
                answer = g_answers.front();
                g_answers.pop_front();
            }
            if (!answer)
                return false;
            strPath = *answer;
            return true;
        }
    }
    QFileDialog dlg(pParent);
    dlg.setAcceptMode(request.bOpen ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
    dlg.setFileMode(request.bOpen ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    dlg.setOption(QFileDialog::DontConfirmOverwrite, true);
    QString filter = QString::fromStdString(ToQtFilter(request.strFilter));
    if (!filter.isEmpty())
        dlg.setNameFilters(filter.split(";;"));
    QString ext = FirstExtension(request.strDefaultExt);
    if (!ext.isEmpty())
        dlg.setDefaultSuffix(ext);
    QFileInfo initial(QString::fromStdString(request.strInitialName));
    if (!request.strInitialName.empty())
        dlg.setDirectory(initial.isDir() ? initial.absoluteFilePath() : initial.absolutePath());
    if (!request.bOpen)
        dlg.selectFile(QString::fromStdString(request.strDefaultName));
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty())
        return false;
    strPath = dlg.selectedFiles().front().toStdString();
    return true;
}

void FileDialogScript::Begin(std::deque<std::optional<std::string>> answers)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    g_bScript = true;
    g_answers = std::move(answers);
    g_asked.clear();
}

void FileDialogScript::End()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    g_bScript = false;
    g_answers.clear();
}

std::vector<FileDialogRequest> FileDialogScript::Asked()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_asked;
}
} // namespace pf
