#include "platform/Clipboard.h"

#include <QClipboard>
#include <QGuiApplication>

namespace pf
{
bool SetClipboardText(const std::string& text)
{
    QClipboard* clipboard = qGuiApp ? QGuiApplication::clipboard() : nullptr;
    if (!clipboard)
        return false;
    clipboard->setText(QString::fromStdString(text));
    return true;
}

std::string GetClipboardText()
{
    QClipboard* clipboard = qGuiApp ? QGuiApplication::clipboard() : nullptr;
    return clipboard ? clipboard->text().toStdString() : std::string();
}
} // namespace pf
