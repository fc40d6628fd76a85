#include "platform/PrintJob.h"
#include "platform/DocView.h"
#include "platform/Printing.h"
#include "platform/QtDC.h"

#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <cstdio>

namespace pf
{
namespace
{
// Runs OnPrepareDC and OnPrint for the chosen pages; the painter starts on
// the first page. False when the printer would not start or take a page.
bool PrintPages(View& view, QPrinter& printer, PrintInfo& info)
{
    QPainter painter;
    QtDC dc(painter, printer);
    dc.SetThinPensShownScaled(info.m_bPreview);
    for (unsigned nPage = info.GetFromPage(); nPage <= info.GetToPage(); ++nPage)
    {
        if (!painter.isActive())
        {
            if (!painter.begin(&printer))
                return false;
        }
        else if (!printer.newPage())
            return false;
        info.m_nCurPage = nPage;
        info.m_rectDraw = Rect(0, 0, dc.GetDeviceCaps(HORZRES), dc.GetDeviceCaps(VERTRES));
        view.OnPrepareDC(dc, &info);
        view.OnPrint(dc, info);
    }
    return !painter.isActive() || painter.end();
}
} // namespace

bool PrintView(View& view, QPrinter& printer, bool bDirect)
{
    PrintInfo info;
    info.m_pPrinter = &printer;
    info.m_bDirect = bDirect;
    if (!view.OnPreparePrinting(info))
        return false;
    // The context of the begin and end steps measures on the printer; the
    // pages get their own.
    QPainter idle;
    QtDC dc(idle, printer);
    view.OnBeginPrinting(dc, info);
    bool bOk = PrintPages(view, printer, info);
    view.OnEndPrinting(dc, info);
    return bOk;
}

void PreviewView(View& view, QPrinter& printer, QWidget* pParent)
{
    PrintInfo info;
    info.m_pPrinter = &printer;
    info.m_bPreview = true;
    if (!view.OnPreparePrinting(info))
        return;
    QPainter idle;
    QtDC dc(idle, printer);
    view.OnBeginPrinting(dc, info);
    {
        QPrintPreviewDialog dlg(&printer, pParent);
        if (pParent)
            dlg.resize(pParent->window()->size());
        // The preview asks for the pages again whenever its layout changes,
        // and once more when the user prints from it.
        QObject::connect(&dlg, &QPrintPreviewDialog::paintRequested,
                         [&](QPrinter* pPrinter) { PrintPages(view, *pPrinter, info); });
        dlg.exec();
    }
    view.OnEndPrinting(dc, info);
}

bool PrintViewToPdf(View& view, const std::string& strPath)
{
    const std::string strPart = strPath + ".part";
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageLayout(AppPrinter().pageLayout());
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString::fromStdString(strPart));
    bool bOk = PrintView(view, printer, true);
    if (bOk && std::rename(strPart.c_str(), strPath.c_str()) == 0)
        return true;
    std::remove(strPart.c_str());
    return false;
}

bool View::DoPreparePrinting(PrintInfo& info)
{
    if (info.m_bPreview || info.m_bDirect || !info.m_pPrinter)
        return true;
    QPrinter& printer = *info.m_pPrinter;
    QPrintDialog dlg(&printer, this);
    dlg.setMinMax(static_cast<int>(info.m_nMinPage), static_cast<int>(info.m_nMaxPage));
    if (dlg.exec() != QDialog::Accepted)
        return false;
    if (printer.printRange() == QPrinter::PageRange)
    {
        info.m_nFromPage = std::max(info.m_nMinPage, static_cast<unsigned>(printer.fromPage()));
        info.m_nToPage = std::min(info.m_nMaxPage, static_cast<unsigned>(printer.toPage()));
    }
    // The choice is this run's; the next print starts from all pages again.
    printer.setPrintRange(QPrinter::AllPages);
    return true;
}

void View::OnFilePrint()
{
    PrintView(*this, AppPrinter(), false);
}

void View::OnFilePrintDirect()
{
    PrintView(*this, AppPrinter(), true);
}

void View::OnFilePrintPreview()
{
    PreviewView(*this, AppPrinter(), window());
}
} // namespace pf
