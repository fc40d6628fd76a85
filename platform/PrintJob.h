#pragma once
// Printing a view: the print and preview commands run the view's printing
// steps (View::OnPreparePrinting, OnBeginPrinting, then OnPrepareDC and
// OnPrint for every page, OnEndPrinting) on a printer, the print preview or
// a PDF file.
#include "platform/DC.h"

#include <string>

class QPrinter;
class QWidget;

namespace pf
{
class View;

struct PrintInfo
{
    QPrinter* m_pPrinter = nullptr; // this run's printer; OnBeginPrinting may turn its pages
    bool m_bPreview = false;
    bool m_bDirect = false;  // printed without the print dialog
    unsigned m_nMinPage = 1; // the document's pages
    unsigned m_nMaxPage = 1;
    unsigned m_nFromPage = 0; // the pages chosen to print; 0: from the first, to the last
    unsigned m_nToPage = 0;
    unsigned m_nCurPage = 0; // the page being printed
    Rect m_rectDraw;         // its drawing area in device units

    void SetMinPage(unsigned n) { m_nMinPage = n; }
    void SetMaxPage(unsigned n) { m_nMaxPage = n; }
    unsigned GetFromPage() const { return m_nFromPage ? m_nFromPage : m_nMinPage; }
    unsigned GetToPage() const { return m_nToPage ? m_nToPage : m_nMaxPage; }
};

// Prints the view on printer, with the print dialog unless bDirect. False
// when the dialog was cancelled or the printer could not print.
bool PrintView(View& view, QPrinter& printer, bool bDirect);
// Shows the view's pages in the print preview on printer (from which the
// user may print them).
void PreviewView(View& view, QPrinter& printer, QWidget* pParent);
// Prints every page of the view into a PDF file, on the page layout of the
// program's printer; the file is replaced only when the whole run succeeded.
bool PrintViewToPdf(View& view, const std::string& strPath);
} // namespace pf
