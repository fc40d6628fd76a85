#pragma once
// The test protocol's renderer: one call draws one page of the protocol into
// a drawing context, page 0 the long screen page with every section, pages 1
// to 8 the printed pages with their common frame. It reads the test-protocol
// object and, on the screen page, records the rectangles of the editable
// fields for the view's hit test and stores the slave descriptions back
// wrapped to their column; it needs no window, so tests draw with the
// recording context.
//
// Screen and paper share the renderer but not the layout: every page
// computes its positions from the width and height it is given. The screen
// page's fonts have fixed pixel heights; the printer fonts are fitted to
// the page (protocol/ProtocolLayout.h).
#include "platform/DC.h"
#include "protocol/ProtocolLayout.h"

#include <QSize>
#include <functional>
#include <map>
#include <span>
#include <string>
#include <tuple>

class CTestProtocol;

// What the screen page asks of the window it is drawn in.
class IProtocolCanvas
{
  public:
    virtual ~IProtocolCanvas() = default;
    // The client area's size in device units.
    virtual QSize ClientSize() const = 0;
    // The scrolling page's total size (map mode MM_TEXT).
    virtual void SetTotalSize(QSize sizeTotal) = 0;
};

class CProtocolRenderer
{
  public:
    CProtocolRenderer(CTestProtocol& protocol, IProtocolCanvas& canvas);
    CProtocolRenderer(const CProtocolRenderer&) = delete;
    CProtocolRenderer& operator=(const CProtocolRenderer&) = delete;

    // Draws page nPage (0 the screen page, 1 to 8 the printed pages) into
    // dc. On the screen page W and H are replaced by the client area's
    // size, at least 1000 by 1500; on paper they are the page's scaled
    // resolution. A page above 8 gets the frame alone.
    void DrawProtocol(pf::DC& dc, bool bPrinting, int W, int H, unsigned nPage);

    // The printer's horizontal resolution, which the printer fonts must fit.
    void SetPrintHorzRes(int nHorzRes) { m_nPrintHorzRes = nHorzRes; }
    int PrintHorzRes() const { return m_nPrintHorzRes; }

    // The field rectangles the last screen paint recorded, in page
    // coordinates; printing never writes them.
    const ProtocolFieldRects& FieldRects() const { return m_arcField; }

    // The multi-line texts' lines (the protocol's own line rules).
    static int CountTextLines(const std::string& strText);
    static std::string GetTextLine(const std::string& strText, int nLine);
    // Wraps strText to nWidth device units, measured with dc's current font.
    static std::string WrapTextToWidth(pf::DC& dc, const std::string& strText, unsigned nWidth);
    static std::string StripLineBreaks(const std::string& strText) { return ::StripLineBreaks(strText); }

    // Wraps every slave description (all 64 entries) as the screen page of
    // width W does, measured with the screen's F4, and stores the texts back
    // into protocol. A text that holds a line break already stays as it is,
    // so wrapping twice changes nothing. The first form measures on dc, the
    // second on an image of its own, for when no screen page is painted.
    // Neither touches the protocol's saved flag.
    static void WrapSlaveDescriptions(CTestProtocol& protocol, pf::DC& dc, int W);
    static void WrapSlaveDescriptions(CTestProtocol& protocol, int W);

    // The face the protocol fonts are made with, by the current language.
    static std::string FontFace();

  private:
    void CreateScreenFonts();
    void CreateFittedPrintFont(pf::DC& dc, int H, pf::Font& font, int nKind);
    void DeleteProtocolFonts();
    void DrawMetafile(pf::DC& dc, const SProtocolRect& rc, unsigned nId);
    void DrawMetafileScaled(pf::DC& dc, const SProtocolRect& rc, unsigned nId);

    // The screen page: its layout, boxes and shading, titles, captions and
    // result lines; the sections of the tables; the header values, the
    // signature block and the pictures.
    void DrawScreenPage(pf::DC& dc, int W, int H);
    void DrawScreenHead(pf::DC& dc, const SScreenPageLayout& l);
    void DrawScreenSections(pf::DC& dc, const SScreenPageLayout& l);
    void DrawScreenTail(pf::DC& dc, const SScreenPageLayout& l);

    // The printed pages: the common frame, the items every page adds, and
    // each page's own contents.
    void DrawPageFrame(pf::DC& dc, const SPrintFrameLayout& l, pf::Pen& thick);
    void DrawPageItems(pf::DC& dc, const SPrintFrameLayout& l, unsigned nPage);
    void DrawPageContents(pf::DC& dc, const SPrintFrameLayout& l, unsigned nPage);
    void DrawResultLines(pf::DC& dc, int x, const int (&ay)[3]);

    // The tables. The status overview and the configuration codes share one
    // grid of 16 rows in four column groups and differ in their heading,
    // their column header and what a cell shows.
    struct SGridTable
    {
        std::string strHeading;
        std::string strColumn;
        std::function<std::string(int nEntry)> cell;
    };
    SGridTable StatusTable() const;
    SGridTable ConfigurationTable() const;
    // On screen: heading, title, address and first-row lines, and the
    // column header's offset from its group's start.
    void DrawGridScreen(pf::DC& dc, const SScreenPageLayout& l, const int (&ay)[4], double dColumn,
                        const SGridTable& t);
    void DrawGridPaper(pf::DC& dc, const SPrintFrameLayout& l, double dColumn, const SGridTable& t);
    void DrawLegend(pf::DC& dc, const SPrintFrameLayout& l);
    void DrawAdvancedScreen(pf::DC& dc, const SScreenPageLayout& l);
    void DrawAdvancedPaper(pf::DC& dc, const SPrintFrameLayout& l);
    // The consecutive errors of single and A slaves, or of B slaves, with
    // the heading line yHeading and the first-row line yRow; x is the
    // left column L, xA the start of the count columns' span.
    struct SConsecutivePlace
    {
        int x, xA, yHeading, yTitle, yAddress, yRow, W, H;
        pf::Font* pTitleFont;
        pf::Font* pCountTitleFont;
        pf::Font* pRowFont;
    };
    void DrawConsecutive(pf::DC& dc, const SConsecutivePlace& at, bool bB, bool bScreen);
    // The slave descriptions of single and A slaves, or of B slaves.
    void DrawDescriptionsScreen(pf::DC& dc, const SScreenPageLayout& l, bool bB);
    void DrawDescriptionsPaper(pf::DC& dc, const SPrintFrameLayout& l, bool bB);
    // The wrap with the font dc has selected.
    static void WrapDescriptions(CTestProtocol& protocol, pf::DC& dc, unsigned nWidth);

    // Pieces the screen page and the printed pages draw alike, each at its
    // own places and in the font already selected.
    // The slave and address titles over the columns starting at ax.
    void DrawSlaveTitles(pf::DC& dc, std::span<const int> ax, int yTitle, int yAddress);
    // One slave's label and its description's lines.
    void DrawDescriptionCell(pf::DC& dc, const SDescriptionTableLayout& t, int nSide, int y, int h,
                             const SSlaveGridCell& c);
    // The date and time captions of the start and stop lines (y1) and the
    // measuring time's line (y2).
    void DrawDateTimeCaptions(pf::DC& dc, int xLeft, int xRight, int xLeftTime, int xRightTime, int y1,
                              int y2);
    // Start date and time, stop date and time.
    void DrawStartStop(pf::DC& dc, const int (&ax)[4], int y);
    // Place and company on the upper line, name and signature on the lower.
    void DrawSignatureCaptions(pf::DC& dc, int xLeft, int xRight, int yUpper, int yLower);

    // Draws a text (nothing for an empty one).
    static void Text(pf::DC& dc, int x, int y, const std::string& strText);

    CTestProtocol& m_protocol;
    IProtocolCanvas& m_canvas;
    int m_nPrintHorzRes = 0;
    pf::Font m_fontBase;
    pf::Font m_fontF1;
    pf::Font m_fontF2;
    pf::Font m_fontF4;
    pf::Font m_fontF5;
    pf::Font m_fontF3;
    pf::Font* m_pOldFont = nullptr;
    ProtocolFieldRects m_arcField{};
    // Fitted printer heights: the same page, resolution, kind, face and
    // fitting text always give the same height, so each page after the
    // first reuses it.
    std::map<std::tuple<int, int, int, int, std::string, std::string>, int> m_fitted;
};
