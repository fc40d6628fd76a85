#include "platform/Printing.h"

#include <QPrintDialog>
#include <QPrinter>
#include <memory>

namespace pf
{
QPrinter& AppPrinter()
{
    static std::unique_ptr<QPrinter> printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    return *printer;
}

bool RunPrintSetup(QWidget* pParent)
{
    QPrintDialog dlg(&AppPrinter(), pParent);
    return dlg.exec() == QDialog::Accepted;
}
} // namespace pf
