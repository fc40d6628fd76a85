#pragma once
// The program's printer: one for the whole run, chosen in Print Setup.
class QPrinter;
class QWidget;

namespace pf
{
QPrinter& AppPrinter();
// The print setup dialog on the program's printer; false when cancelled.
bool RunPrintSetup(QWidget* pParent);
} // namespace pf
