/*
 * Draws a test protocol onto a device context, either as one tall scrolling page for the screen
 * (page 0) or as a numbered paper page. DrawProtocol is the entry: it creates the five fonts,
 * selects brush, pen and alignment, hands over to the screen or paper functions and then gives the
 * context its own objects back. Positions come from layout structures computed from the width and
 * height, texts from the protocol and its record. The screen page leaves two results behind: the
 * field rectangles in m_arcField and the wrapped slave descriptions in the protocol. Paper never
 * wraps, so it prints the line breaks that the screen page or WrapSlaveDescriptions stored
 * earlier.
 */
#include "protocol/ui/ProtocolRenderer.h"

#include "platform/QtDC.h"
#include "protocol/ProtocolStrings.h"
#include "protocol/TestProtocol.h"
#include "store/MainFrameData.h"

#include <QImage>
#include <QPainter>
#include <algorithm>
#include <array>

namespace
{
// These two colours serve both as the fill of a field and as the background of the text on it, so
// a value blends into its field.
const QColor kFieldEmpty(220, 220, 220);
const QColor kFieldFilled(255, 255, 255);

pf::Rect ToRect(const SProtocolRect& r)
{
    return pf::Rect(r.left, r.top, r.right, r.bottom);
}

// Calls fn(nRow, nColumn, cell) for every slave in the nColumns groups from
// nFirstGroup, row by row; entry 32 has no cell.
template <class F> void ForEachSlaveCell(int nFirstGroup, int nColumns, F fn)
{
    // The column given to fn counts from 0 whatever the first group is, so callers can index their
    // x positions with it: groups 2 and 3 arrive as columns 0 and 1.
    for (int r = 0; r < 16; ++r)
        for (int k = 0; k < nColumns; ++k)
        {
            const SSlaveGridCell c = SlaveGridCell(nFirstGroup + k, r);
            // A negative entry marks a place without a slave. Because it is filtered here, the
            // callbacks index the 64-entry arrays without a test of their own.
            if (c.nEntry >= 0)
                fn(r, k, c);
        }
}

// The picture nId, read and parsed once for the run.
pf::Picture Picture(unsigned nId)
{
    // The cache is shared by all renderers and lives until the program ends. A picture that came
    // back null is stored too, so a failed load is not tried again at each repaint.
    static std::map<unsigned, pf::Picture> s_pictures;
    auto it = s_pictures.find(nId);
    if (it == s_pictures.end())
        it = s_pictures.emplace(nId, pf::LoadPicture(nId)).first;
    return it->second;
}
} // namespace

CProtocolRenderer::CProtocolRenderer(CTestProtocol& protocol, IProtocolCanvas& canvas)
    : m_protocol(protocol), m_canvas(canvas)
{
    // The base font is made once and is not among those DeleteProtocolFonts deletes, so it lasts
    // from one draw to the next. F1 to F5 exist only during a draw.
    m_fontBase.CreateFont(PROTOCOL_BASE_FONT.nHeight, PROTOCOL_BASE_FONT.nWeight, FontFace());
}

std::string CProtocolRenderer::FontFace()
{
    // The face follows the language code string, which is read at each call, so the fonts of the
    // next draw use the face for the string as it is then.
    return ProtocolFontFace(LoadResString(IDS_LANGUAGE_CODE));
}

int CProtocolRenderer::CountTextLines(const std::string& strText)
{
    return CMainFrameData::CountTextLines(strText);
}

std::string CProtocolRenderer::GetTextLine(const std::string& strText, int nLine)
{
    return CMainFrameData::GetTextLine(strText, nLine);
}

std::string CProtocolRenderer::WrapTextToWidth(pf::DC& dc, const std::string& strText, unsigned nWidth)
{
    // The leading :: is needed: without it the name would find this member, which takes other
    // parameters. Widths are measured with the font selected in dc, so the caller must first
    // select the font the lines will be drawn in.
    return ::WrapTextToWidth(strText, nWidth,
                             [&dc](const std::string& s) { return dc.GetTextExtent(s).width(); });
}

void CProtocolRenderer::Text(pf::DC& dc, int x, int y, const std::string& strText)
{
    // Dropping empty strings here lets callers pass optional fields without checking them.
    if (!strText.empty())
        dc.TextOut(x, y, strText);
}

void CProtocolRenderer::DrawSlaveTitles(pf::DC& dc, std::span<const int> ax, int yTitle, int yAddress)
{
    // Both lines use the font and alignment the caller has selected. The span lets the two-column
    // description tables and the four-column grids share this function.
    for (int x : ax)
        Text(dc, x, yTitle, m_protocol.m_strLabelSlave);
    for (int x : ax)
        Text(dc, x, yAddress, Caption(m_protocol.m_strLabelAddress));
}

void CProtocolRenderer::DrawDescriptionCell(pf::DC& dc, const SDescriptionTableLayout& t, int nSide, int y,
                                            int h, const SSlaveGridCell& c)
{
    const std::string& strText = m_protocol.m_astrSlaveDescription[c.nEntry];
    // Side 0 is the left half of the table and any other value the right half; label and text each
    // have their own column there.
    Text(dc, nSide ? t.xRightLabel : t.xLeftLabel, y, c.strLabel);
    // Lines are neither clipped nor limited but to the first ten: a long
    // text runs down over the rows below.
    const int xText = nSide ? t.xRightText : t.xLeftText;
    // Line j stands j text heights below the first: with h = 12 a text of three lines is drawn at
    // y, y + 12 and y + 24. The height h must belong to the font selected in dc.
    for (int j = 0, n = CountTextLines(strText); j < n; ++j)
        Text(dc, xText, y + j * h, GetTextLine(strText, j));
}

void CProtocolRenderer::DrawDateTimeCaptions(pf::DC& dc, int xLeft, int xRight, int xLeftTime, int xRightTime,
                                             int y1, int y2)
{
    const CTestProtocol& p = m_protocol;
    // The upper line gets a date and a time caption for both start and stop; the lower line, that
    // of the measuring time, gets only the time caption on the left.
    Text(dc, xLeft, y1, Caption(p.m_strLabelDate));
    Text(dc, xRight, y1, Caption(p.m_strLabelDate));
    Text(dc, xLeftTime, y1, Caption(p.m_strLabelTime));
    Text(dc, xRightTime, y1, Caption(p.m_strLabelTime));
    Text(dc, xLeftTime, y2, Caption(p.m_strLabelTime));
}

void CProtocolRenderer::DrawStartStop(pf::DC& dc, const int (&ax)[4], int y)
{
    const SStatisticRecord& r = m_protocol.m_Record;
    // The x positions are taken in the order start date, start time, stop date, stop time.
    Text(dc, ax[0], y, GetRecordText(r.StartDate));
    Text(dc, ax[1], y, GetRecordText(r.StartTime));
    Text(dc, ax[2], y, GetRecordText(r.StopDate));
    Text(dc, ax[3], y, GetRecordText(r.StopTime));
}

void CProtocolRenderer::DrawSignatureCaptions(pf::DC& dc, int xLeft, int xRight, int yUpper, int yLower)
{
    const CTestProtocol& p = m_protocol;
    Text(dc, xLeft, yUpper, Caption(p.m_strLabelPlace));
    Text(dc, xRight, yUpper, Caption(p.m_strLabelCompany));
    Text(dc, xLeft, yLower, Caption(p.m_strLabelName));
    Text(dc, xRight, yLower, Caption(p.m_strLabelSignature));
}

void CProtocolRenderer::CreateScreenFonts()
{
    const std::string strFace = FontFace();
    pf::Font* fonts[] = {&m_fontF1, &m_fontF2, &m_fontF3, &m_fontF4, &m_fontF5};
    for (int k = 1; k <= 5; ++k)
    {
        // Font numbers count from 1 and the array from 0, hence k - 1 below.
        const SProtocolFontSpec spec = ScreenFontSpec(k);
        fonts[k - 1]->CreateFont(spec.nHeight, spec.nWeight, strFace);
    }
}

void CProtocolRenderer::CreateFittedPrintFont(pf::DC& dc, int H, pf::Font& font, int nKind)
{
    const std::string strFace = FontFace();
    const std::string strFit = LoadResString(IDS_FACILITY_DESCRIPTION);
    // The key holds everything the trial widths depend on: page height, horizontal resolution,
    // font kind, vertical dots per inch, face and measured string. A change of printer or language
    // thus leads to a new fit instead of a stale height. The weight is left out because it follows
    // from H and nKind.
    const auto key =
        std::make_tuple(H, m_nPrintHorzRes, nKind, dc.GetDeviceCaps(pf::LOGPIXELSY), strFace, strFit);
    const SPrintFontSpec spec = PrintFontSpec(H, nKind);
    auto it = m_fitted.find(key);
    if (it == m_fitted.end())
    {
        // The fit calls back with trial heights and weights and gets the width of the facility
        // description string in each of them. This costs a font per trial, so it is done once per
        // key.
        const int h = FitPrintFontHeight(H, nKind, m_nPrintHorzRes,
                                         [&](int nHeight, int nWeight)
                                         {
                                             pf::Font trial(nHeight, nWeight, strFace);
                                             pf::Font* pOld = dc.SelectObject(&trial);
                                             const int nWidth = dc.GetTextExtent(strFit).width();
                                             // The previous font goes back before trial is
                                             // destroyed at the end of the lambda, so the context
                                             // never holds a deleted font.
                                             dc.SelectObject(pOld);
                                             return nWidth;
                                         });
        it = m_fitted.emplace(key, h).first;
    }
    // Only the height is cached. The font itself is created for each draw, because
    // DeleteProtocolFonts removes it at the end of the previous one.
    font.CreateFont(it->second, spec.nWeight, strFace);
}

void CProtocolRenderer::DeleteProtocolFonts()
{
    // None of these fonts may still be selected in a context at this point; DrawProtocol selects
    // the old font first.
    for (pf::Font* f : {&m_fontF1, &m_fontF2, &m_fontF3, &m_fontF4, &m_fontF5})
        f->DeleteObject();
}

void CProtocolRenderer::DrawMetafile(pf::DC& dc, const SProtocolRect& rc, unsigned nId)
{
    // A missing picture is left out; the page goes on.
    const pf::Picture picture = Picture(nId);
    if (!picture.IsNull())
        dc.PlayPicture(picture, ToRect(rc));
}

void CProtocolRenderer::DrawMetafileScaled(pf::DC& dc, const SProtocolRect& rc, unsigned nId)
{
    // The rectangle is first adapted by the layout code; the picture is then drawn, or left out
    // when missing, as in DrawMetafile.
    DrawMetafile(dc, ScaledPicturePlacement(rc), nId);
}

void CProtocolRenderer::DrawProtocol(pf::DC& dc, bool bPrinting, int W, int H, unsigned nPage)
{
    // 1. Fonts.
    if (bPrinting)
    {
        // The fonts depend on bPrinting, while the kind of page depends on nPage further down.
        // When printing, the caller's W and H are used as they are.
        CreateFittedPrintFont(dc, H, m_fontF1, 1);
        CreateFittedPrintFont(dc, H, m_fontF2, 2);
        CreateFittedPrintFont(dc, H, m_fontF3, 3);
        CreateFittedPrintFont(dc, H, m_fontF4, 4);
        CreateFittedPrintFont(dc, H, m_fontF5, 5);
        // This first selection is the one that returns the context's own font. Later selections
        // return one of ours, so m_pOldFont must be set here and nowhere later.
        m_pOldFont = dc.SelectObject(&m_fontF1);
    }
    else
    {
        CreateScreenFonts();
        const QSize client = m_canvas.ClientSize();
        // On screen the passed size is replaced by the client size with a lower limit: a window of
        // 800 by 2000 is laid out as 1000 by 2000. WrapSlaveDescriptions applies the same limit of
        // 1000, and the two must stay equal for the line breaks to agree.
        W = std::max(client.width(), 1000);
        H = std::max(client.height(), 1500);
        m_pOldFont = dc.SelectObject(&m_fontBase);
    }

    // 2. The white brush, the thin pen, centred text.
    pf::Brush* pOldBrush = dc.SelectObject(pf::Brush::White());
    pf::Pen thin(pf::PS_SOLID, 0, Qt::black);
    pf::Pen* pOldPen = dc.SelectObject(&thin);
    // The screen head and the paper frame both begin with their centred titles and rely on this
    // setting. They switch to left alignment themselves afterwards.
    dc.SetTextAlign(pf::TA_CENTER | pf::TA_TOP);

    if (nPage == 0)
        DrawScreenPage(dc, W, H);
    else
    {
        const SPrintFrameLayout l = PrintFrameLayout(W, H);
        // The thick pen lives only in this block. DrawPageFrame selects the thin pen again before
        // it returns, so the context does not keep a pointer to it.
        pf::Pen thick(pf::PS_SOLID, 12, Qt::black);
        DrawPageFrame(dc, l, thick);
        // A page number above the last one still gets its frame with titles and values, but no
        // page label, contents or pictures.
        if (nPage <= PROTOCOL_PAGES)
        {
            DrawPageItems(dc, l, nPage);
            DrawPageContents(dc, l, nPage);
            const SProtocolPictures pictures = PrintPictures(l);
            DrawMetafile(dc, pictures.rcEmblem, PROTOCOL_PICTURE_EMBLEM);
            DrawMetafileScaled(dc, pictures.rcBanner, PROTOCOL_PICTURE_BANNER);
        }
    }

    // 7. The context's own font, pen and brush again.
    dc.SelectObject(m_pOldFont);
    m_pOldFont = nullptr;
    DeleteProtocolFonts();
    dc.SelectObject(pOldPen);
    dc.SelectObject(pOldBrush);
}

void CProtocolRenderer::DrawScreenPage(pf::DC& dc, int W, int H)
{
    const SScreenPageLayout l = ScreenPageLayout(W, H);
    // The right and bottom edges of the page box are the size of the whole drawing, which may be
    // larger than the window.
    m_canvas.SetTotalSize(QSize(l.x385, l.y1924));
    // The head fills the boxes and field shades of the entire page, including the lower bands, so
    // it has to run before the sections and the tail put their texts on top.
    DrawScreenHead(dc, l);
    DrawScreenSections(dc, l);
    DrawScreenTail(dc, l);
}

void CProtocolRenderer::DrawScreenHead(pf::DC& dc, const SScreenPageLayout& l)
{
    const SStatisticRecord& r = m_protocol.m_Record;
    const CTestProtocol& p = m_protocol;

    // The page, the header's boxes and the bands. The advanced statistics'
    // band (790 to 1007) has no box of its own: its neighbours close it. The
    // signature block goes last, over the bottom of the band before it.
    const pf::Rect boxes[] = {
        {l.x5, l.y5, l.x385, l.y1924},    {l.x5, l.y27, l.x385, l.y141},    {l.x5, l.y27, l.x385, l.y45},
        {l.x5, l.y45, l.x385, l.y63},     {l.x5, l.y63, l.x385, l.y107},    {l.x5, l.y107, l.x385, l.y141},
        {l.x5, l.y141, l.x385, l.y356},   {l.x5, l.y356, l.x385, l.y573},   {l.x5, l.y573, l.x385, l.y790},
        {l.x5, l.y1007, l.x385, l.y1224}, {l.x5, l.y1224, l.x385, l.y1441}, {l.x5, l.y1441, l.x385, l.y1658},
        {l.x5, l.y1658, l.x385, l.y1924}, {l.x5, l.y1875, l.x385, l.y1924},
    };
    // Each rectangle is filled with the white brush as well as outlined, so the list order counts:
    // the page box comes first because it would wipe out the others.
    for (const pf::Rect& rc : boxes)
        dc.Rectangle(rc);

    // The fields' rectangles, and their shading: grey while empty, white
    // when filled. The signature and entry 32 are not shaded.
    RecordTextFieldRects(l, m_arcField);
    const pf::Brush grey(kFieldEmpty);
    const pf::Brush white(kFieldFilled);
    auto shade = [&](const SProtocolRect& rc, const std::string& strText)
    { dc.FillRect(ToRect(rc), strText.empty() ? grey : white); };
    const SScreenShading s = ScreenShading(l);
    shade(s.rcFacility, GetRecordText(r.Facility));
    shade(s.rcDescription, GetRecordText(r.Description));
    // Only whether a description is empty matters here, so it makes no difference that the texts
    // are wrapped later, in DrawDescriptionsScreen.
    for (int n = 0; n < 64; ++n)
        if (n != 32)
            shade(SlaveShadingRect(l, n), p.m_astrSlaveDescription[n]);
    shade(s.rcPlace, GetRecordText(r.Place));
    shade(s.rcCompany, GetRecordText(r.Company));
    shade(s.rcName, GetRecordText(r.Name));

    // Titles, centred.
    dc.SelectObject(&m_fontF2);
    Text(dc, l.x195, l.y7, p.m_strLabelProduct);
    dc.SelectObject(&m_fontF3);
    Text(dc, l.x195, l.y29, p.m_strLabelTestprotocol);
    // From here on x means the left edge of a text instead of its middle.
    dc.SetTextAlign(pf::TA_LEFT | pf::TA_TOP);

    // Captions.
    Text(dc, l.x9, l.y47, Caption(p.m_strLabelFacility));
    Text(dc, l.x9, l.y65, Caption(p.m_strLabelDescription));
    Text(dc, l.x9, l.y109, Caption(p.m_strLabelStart));
    Text(dc, l.x9, l.y125, Caption(p.m_strLabelMeasuringTime));
    Text(dc, l.x199, l.y109, Caption(p.m_strLabelStop));
    dc.SelectObject(&m_fontF4);
    DrawDateTimeCaptions(dc, l.x9, l.x199, l.x102, l.x292, l.y117, l.y133);

    // The result lines, centred in F3, which the next section starts with.
    dc.SelectObject(&m_fontF3);
    DrawResultLines(dc, l.x187, l.yResult);
}

void CProtocolRenderer::DrawResultLines(pf::DC& dc, int x, const int (&ay)[3])
{
    // The cycle-time line is not part of the pages.
    dc.SetTextAlign(pf::TA_CENTER | pf::TA_TOP);
    // The font is the caller's choice, F3 on screen and F4 on paper. The alignment is left at left
    // and top, whatever it was before.
    Text(dc, x, ay[0], m_protocol.m_strSlaveCountLine);
    Text(dc, x, ay[1], m_protocol.m_strVoltageLine);
    Text(dc, x, ay[2], m_protocol.m_strExistingSlavesLine);
    dc.SetTextAlign(pf::TA_LEFT | pf::TA_TOP);
}

void CProtocolRenderer::DrawScreenSections(pf::DC& dc, const SScreenPageLayout& l)
{
    // Each band starts in F3 with left and top alignment. The bands' lines
    // are those of the configuration codes' band moved by whole bands; the
    // status overview's lines are the printed pages' contents lines one band
    // down.
    const CProtocolUnits u(l.W, l.H);
    const int P = l.nBand;
    dc.SetTextAlign(pf::TA_LEFT | pf::TA_TOP);
    dc.SelectObject(&m_fontF3);
    const int y143 = l.y141 + u.Y(2);
    // The four values are the y positions of the heading, the slave title, the address title and
    // the first row, in the order in which DrawGridScreen reads them.
    const int aStatus[4] = {y143 + P, l.y156 + P, l.y156 + u.Y(10) + P, l.y176 + P};
    DrawGridScreen(dc, l, aStatus, (l.x102 - l.x9) / 3.5, StatusTable());
    dc.SelectObject(&m_fontF3);
    const int y575 = l.y573 + u.Y(2);
    const int aConfig[4] = {y575, y575 + u.Y(13), y575 + u.Y(13) + u.Y(10), l.y610};
    DrawGridScreen(dc, l, aConfig, (u.X(20) + u.X(15)) / 1.8, ConfigurationTable());
    dc.SelectObject(&m_fontF3);
    DrawAdvancedScreen(dc, l);

    // Both consecutive-error tables use the lines of the configuration
    // codes' band, two and three bands down.
    for (int nBands : {2, 3})
    {
        // Two bands below the configuration codes stands the table of single and A slaves, three
        // bands below that of the B slaves; nBands == 3 therefore doubles as the B flag.
        const int y = nBands * P;
        // The values are assigned by position, so their order must follow the fields of
        // SConsecutivePlace, here and in DrawPageContents.
        const SConsecutivePlace at{
            l.x9, l.x9 + u.X(20), aConfig[0] + y, aConfig[1] + y, aConfig[2] + y, aConfig[3] + y, l.W,
            l.H,  &m_fontF5,      &m_fontF4,      &m_fontF4};
        DrawConsecutive(dc, at, nBands == 3, true);
    }

    // The slave description fields answer clicks within their rows' upper
    // 20 device units; the slave descriptions stand at the rows these
    // rectangles give, and leave the background as they found it.
    RecordSlaveFieldRects(l, m_arcField);
    DrawDescriptionsScreen(dc, l, false);
    DrawDescriptionsScreen(dc, l, true);
}

void CProtocolRenderer::WrapDescriptions(CTestProtocol& protocol, pf::DC& dc, unsigned nWidth)
{
    // The wrapped text replaces the stored one, so everything that reads the descriptions later
    // sees these line breaks. A repaint passes in text that has been wrapped before.
    for (std::string& strDescription : protocol.m_astrSlaveDescription)
        strDescription = WrapTextToWidth(dc, strDescription, nWidth);
}

void CProtocolRenderer::WrapSlaveDescriptions(CTestProtocol& protocol, pf::DC& dc, int W)
{
    // Font 4 is used because DrawDescriptionsScreen has F4 selected when it wraps. With another
    // font the lines would break at other words than on screen.
    const SProtocolFontSpec spec = ScreenFontSpec(4);
    pf::Font f4(spec.nHeight, spec.nWeight, FontFace());
    pf::Font* pOld = dc.SelectObject(&f4);
    WrapDescriptions(protocol, dc, ScreenDescriptionWrapWidth(std::max(W, 1000)));
    // The local font must be deselected before it is destroyed on return.
    dc.SelectObject(pOld);
}

void CProtocolRenderer::WrapSlaveDescriptions(CTestProtocol& protocol, int W)
{
    // Fonts have pixel heights, so an image measures as the screen does.
    QImage image(1, 1, QImage::Format_RGB32);
    // Nothing is painted; the painter only gives the context something to measure with. The
    // declaration order makes dc go first, then the painter, then the image, as a QPainter must
    // end before its image is destroyed.
    QPainter painter(&image);
    pf::QtDC dc(painter);
    WrapSlaveDescriptions(protocol, dc, W);
}

void CProtocolRenderer::DrawDescriptionsScreen(pf::DC& dc, const SScreenPageLayout& l, bool bB)
{
    const CTestProtocol& p = m_protocol;
    const SDescriptionTableLayout t = ScreenDescriptionTable(l, bB);
    dc.SelectObject(&m_fontF3);
    Text(dc, t.xLeftLabel, t.yHeading, Caption(p.m_strLabelSlaveDescription));
    dc.SelectObject(&m_fontF4);
    // Selecting F5 returns the F4 selected just before. The titles are drawn in F5, and selecting
    // pRows then brings F4 back for the rows. The grids use the same pattern.
    pf::Font* pRows = dc.SelectObject(&m_fontF5);
    DrawSlaveTitles(dc, std::array{t.xLeftLabel, t.xRightLabel}, t.yTitle, t.yAddress);
    dc.SelectObject(pRows);

    // The first table wraps all 64 descriptions, the B slaves' too, before
    // either table draws a line of them.
    if (!bB)
        WrapDescriptions(m_protocol, dc, ScreenDescriptionWrapWidth(l.W));

    // The line step is read with F4 selected, the font the rows are drawn in.
    const int h = dc.GetTextMetrics().tmHeight;
    const QColor crBack = dc.GetBkColor();
    // With 16 rows to a group, the B slaves' entries from 32 on begin at group 2.
    const int nGroup = bB ? 2 : 0;
    // Entry 32 is no slave: row 0 of the B table has no left cell.
    ForEachSlaveCell(
        nGroup, 2,
        [&](int, int nSide, const SSlaveGridCell& c)
        { DrawDescriptionCell(dc, t, nSide, m_arcField[static_cast<std::size_t>(c.nEntry)].top, h, c); });
    if (bB)
        dc.SetBkColor(crBack);
}

void CProtocolRenderer::DrawDescriptionsPaper(pf::DC& dc, const SPrintFrameLayout& l, bool bB)
{
    const CTestProtocol& p = m_protocol;
    const SDescriptionTableLayout t = PrintDescriptionTable(l);
    dc.SetTextAlign(pf::TA_LEFT | pf::TA_TOP);
    dc.SelectObject(&m_fontF3);
    Text(dc, t.xLeftLabel, t.yHeading, Caption(p.m_strLabelSlaveDescription));
    dc.SelectObject(&m_fontF5);
    DrawSlaveTitles(dc, std::array{t.xLeftLabel, t.xRightLabel}, t.yTitle, t.yAddress);

    // Paper draws the lines the screen page stored; it never wraps.
    const int h = dc.GetTextMetrics().tmHeight;
    const int nGroup = bB ? 2 : 0;
    // Row positions come from the print layout and the height of F5, which must therefore be
    // selected before h is read. The tops in m_arcField are screen coordinates and are of no use
    // on paper.
    ForEachSlaveCell(nGroup, 2,
                     [&](int r, int nSide, const SSlaveGridCell& c)
                     { DrawDescriptionCell(dc, t, nSide, l.y176 + PrintDescriptionRow(l.H, r, h), h, c); });
    dc.SetTextAlign(pf::TA_LEFT | pf::TA_TOP);
}

CProtocolRenderer::SGridTable CProtocolRenderer::StatusTable() const
{
    const CTestProtocol& p = m_protocol;
    // The lambda captures a reference to the protocol itself, not to the local name p, so the
    // table stays usable after this function returns, for as long as the protocol exists.
    return {Caption(p.m_strLabelOverview), p.m_strLabelStatus,
            [&p](int n) { return p.m_astrSlaveStatus[n]; }};
}

CProtocolRenderer::SGridTable CProtocolRenderer::ConfigurationTable() const
{
    const CTestProtocol& p = m_protocol;
    // The codes are read from the record when a cell is drawn; entry n is the same slave index as
    // in the status table.
    return {Caption(p.m_strLabelConfiguration), p.m_strLabelCodes,
            [&p](int n) { return GetRecordText(p.m_Record.Cdi[n]); }};
}

void CProtocolRenderer::DrawGridScreen(pf::DC& dc, const SScreenPageLayout& l, const int (&ay)[4],
                                       double dColumn, const SGridTable& t)
{
    const CProtocolUnits u(l.W, l.H);
    const int ax[4] = {l.x9, l.x102, l.x199, l.x292};
    Text(dc, l.x9, ay[0], t.strHeading);
    dc.SelectObject(&m_fontF4);
    pf::Font* pRows = dc.SelectObject(&m_fontF5);
    DrawSlaveTitles(dc, ax, ay[1], ay[2]);
    // The offset stays a double until it is added to x and the sum is truncated once: x = 20 with
    // an offset of 48.3 puts the title at 68.
    for (int x : ax)
        Text(dc, static_cast<int>(x + dColumn), ay[1], t.strColumn);
    dc.SelectObject(pRows);
    ForEachSlaveCell(0, 4,
                     [&](int r, int g, const SSlaveGridCell& c)
                     {
                         const int y = ay[3] + u.Row(r);
                         Text(dc, ax[g], y, c.strLabel);
                         // The cell's text starts 20 layout units right of the label,
                         // left-aligned; the paper grid aligns its cells to the right instead.
                         Text(dc, ax[g] + u.X(20), y, t.cell(c.nEntry));
                     });
}

void CProtocolRenderer::DrawGridPaper(pf::DC& dc, const SPrintFrameLayout& l, double dColumn,
                                      const SGridTable& t)
{
    const CProtocolUnits u(l.W, l.H);
    const int ax[4] = {l.x40, l.x130, l.x230, l.x320};
    dc.SelectObject(&m_fontF3);
    Text(dc, l.x40, l.y143, t.strHeading);
    dc.SelectObject(&m_fontF1);
    // As on screen, the titles use F5, but pRows holds F1 here, so the rows are printed in F1.
    pf::Font* pRows = dc.SelectObject(&m_fontF5);
    DrawSlaveTitles(dc, ax, l.y156, l.y166);
    for (int x : ax)
        Text(dc, static_cast<int>(x + dColumn), l.y156, t.strColumn);
    dc.SelectObject(pRows);
    // Labels stand at their group's start, cells end at its right edge.
    ForEachSlaveCell(0, 4,
                     [&](int r, int g, const SSlaveGridCell& c)
                     {
                         const int y = l.y176 + u.Row(r);
                         // Alignment is set twice per cell because the label needs left and the
                         // value right; the previous cell has left it at right.
                         dc.SetTextAlign(pf::TA_LEFT | pf::TA_TOP);
                         Text(dc, ax[g], y, c.strLabel);
                         dc.SetTextAlign(pf::TA_RIGHT | pf::TA_TOP);
                         Text(dc, ax[g] + u.X(20) + u.X(40), y, t.cell(c.nEntry));
                     });
    dc.SetTextAlign(pf::TA_LEFT | pf::TA_TOP);
}

void CProtocolRenderer::DrawLegend(pf::DC& dc, const SPrintFrameLayout& l)
{
    const CTestProtocol& p = m_protocol;
    const CProtocolUnits u(l.W, l.H);
    dc.SetTextAlign(pf::TA_LEFT | pf::TA_TOP);
    dc.SelectObject(&m_fontF5);
    // The second line is one text height of the printer's F5 down.
    const int h = dc.GetTextMetrics().tmHeight;
    // The grid occupies rows 0 to 15, so row 16 is the first free line below it. The four legend
    // texts stand in two lines under the first and third groups.
    const int y = l.y176 + u.Row(16);
    Text(dc, l.x40, y, p.m_strLegendGreen);
    Text(dc, l.x40, y + h, p.m_strLegendError);
    Text(dc, l.x230, y, p.m_strLegendWarning);
    Text(dc, l.x230, y + h, p.m_strLegendInactive);
}

void CProtocolRenderer::DrawAdvancedScreen(pf::DC& dc, const SScreenPageLayout& l)
{
    const CTestProtocol& p = m_protocol;
    const SStatisticRecord& rec = p.m_Record;
    const CProtocolUnits u(l.W, l.H);
    const int ax[4] = {l.x9, l.x102, l.x199, l.x292};
    const int yHeading = l.y790 + u.Y(2);
    const int yTitle = yHeading + u.Y(13);
    const int yAddress = yTitle + u.Y(10);
    // The rows are those of the configuration codes' band moved down by one band.
    const int yRow = l.y610 + l.nBand;
    const int x20 = u.X(20);

    Text(dc, l.x9, yHeading, Caption(p.m_strLabelAdvanced));
    dc.SelectObject(&m_fontF4);
    pf::Font* pRows = dc.SelectObject(&m_fontF5);
    DrawSlaveTitles(dc, ax, yTitle, yAddress);
    // The title's offset is a fraction of the column: with 40 and 30 for the two widths it is 70 /
    // 1.5 = 46.7, so a group at x = 18 gets its title at 64.
    for (int x : ax)
        Text(dc, static_cast<int>(x + (x20 + u.X(15)) / 1.5), yTitle, p.m_strLabelMasterTel);
    for (int x : ax)
        Text(dc, x + x20 + 2 * x20, yTitle, Caption(p.m_strLabelMissing));
    dc.SelectObject(pRows);
    ForEachSlaveCell(0, 4,
                     [&](int r, int g, const SSlaveGridCell& c)
                     {
                         const int y = yRow + u.Row(r);
                         Text(dc, ax[g], y, c.strLabel);
                         Text(dc, ax[g] + x20, y, GetRecordText(rec.Adv[c.nEntry]));
                         // The count starts at the same x as its title, three label widths from
                         // the group's start. It is a number, so zero is drawn as "0", whereas an
                         // empty Adv text leaves its place blank.
                         Text(dc, ax[g] + x20 + 2 * x20, y, std::to_string(rec.Error[c.nEntry]));
                     });
}

void CProtocolRenderer::DrawAdvancedPaper(pf::DC& dc, const SPrintFrameLayout& l)
{
    const CTestProtocol& p = m_protocol;
    const SStatisticRecord& rec = p.m_Record;
    const CProtocolUnits u(l.W, l.H);
    // The third group starts at the half without an inset, unlike the
    // other grids on paper.
    const int ax[4] = {l.x40, l.x130, l.x220, l.x320};
    const int x55 = u.X(55);
    const int x77 = u.X(77);
    // Integer division gives a margin of a tenth: x55 = 137 makes d = 13, so the telegram value
    // ends 124 right of the group's start. The missing count is moved the other way, to d beyond
    // x77.
    const int d = x55 / 10;

    dc.SelectObject(&m_fontF3);
    dc.SetTextAlign(pf::TA_LEFT | pf::TA_TOP);
    Text(dc, l.x40, l.y143, Caption(p.m_strLabelAdvanced));
    dc.SelectObject(&m_fontF1);
    // pLabels receives F1, which was selected on the line before. The labels use it, while titles
    // and values are in F5.
    pf::Font* pLabels = dc.SelectObject(&m_fontF5);
    DrawSlaveTitles(dc, ax, l.y156, l.y166);
    dc.SetTextAlign(pf::TA_RIGHT | pf::TA_TOP);
    for (int x : ax)
        Text(dc, static_cast<int>(x + x77 / 1.5), l.y156, p.m_strLabelMasterTel);
    for (int x : ax)
        Text(dc, x + x77 + d, l.y156, Caption(p.m_strLabelMissing));
    ForEachSlaveCell(0, 4,
                     [&](int r, int g, const SSlaveGridCell& c)
                     {
                         const int y = l.y176 + u.Row(r);
                         // Each cell has to set font and alignment anew, since the cell before it
                         // ended in F5 with right alignment.
                         dc.SelectObject(pLabels);
                         dc.SetTextAlign(pf::TA_LEFT | pf::TA_TOP);
                         Text(dc, ax[g], y, c.strLabel);
                         dc.SelectObject(&m_fontF5);
                         dc.SetTextAlign(pf::TA_RIGHT | pf::TA_TOP);
                         Text(dc, ax[g] + x55 - d, y, GetRecordText(rec.Adv[c.nEntry]));
                         Text(dc, ax[g] + x77 + d, y, std::to_string(rec.Error[c.nEntry]));
                     });
    // The telegrams without master call, on the 18th row line, ending under
    // the last group's missing titles.
    dc.SelectObject(pLabels);
    // The right alignment left by the last cell is still in force, so the x given here is where
    // the line ends.
    Text(dc, ax[3] + x77, l.y176 + u.Row(17), p.m_strSnokLine);
    dc.SetTextAlign(pf::TA_LEFT | pf::TA_TOP);
}

void CProtocolRenderer::DrawConsecutive(pf::DC& dc, const SConsecutivePlace& at, bool bB, bool bScreen)
{
    const CTestProtocol& p = m_protocol;
    const CProtocolUnits u(at.W, at.H);
    const std::string* apTitles[6] = {&p.m_strLabel1x, &p.m_strLabel2x, &p.m_strLabel3x,
                                      &p.m_strLabel4x, &p.m_strLabel5x, &p.m_strLabel6x};
    // Six columns 1.4 spans of 40 units apart, the first half a span before
    // the span's end; each step truncated on its own.
    const int d = u.X(40);
    // For xA = 30 and d = 96, b is 126 and the columns stand at 78, 212, 346, 480, 614 and 748.
    // Adding the steps of 134.4 without truncation would put the last at 750.
    const int b = at.xA + d;
    int ax[6];
    ax[0] = static_cast<int>(b - 0.5 * d);
    for (int k = 1; k < 6; ++k)
        ax[k] = static_cast<int>(ax[k - 1] + 1.4 * d);

    dc.SelectObject(&m_fontF3);
    Text(dc, at.x, at.yHeading, Caption(p.m_strLabelConsecutive));
    if (bScreen)
        dc.SelectObject(&m_fontF4);
    dc.SelectObject(at.pTitleFont);
    Text(dc, at.x, at.yTitle, p.m_strLabelSlave);
    Text(dc, at.x, at.yAddress, Caption(p.m_strLabelAddress));
    dc.SelectObject(at.pCountTitleFont);
    for (int k = 0; k < 6; ++k)
        Text(dc, ax[k], at.yTitle, *apTitles[k]);
    dc.SelectObject(at.pRowFont);
    // Addresses run from 1 to 31, so entries 0 and 32 have no row in these tables.
    for (int n = 1; n <= 31; ++n)
    {
        // Each row is computed from the first one, so rounding does not add up: with yRow = 1000
        // and H = 1550 the step is 15.5 and the first rows stand at 1000, 1015 and 1031.
        const int y = static_cast<int>(at.yRow + (n - 1) * 5.5 * at.H / 550);
        // In the B table address 1 is entry 33 and address 31 is entry 63.
        const int nEntry = bB ? 32 + n : n;
        Text(dc, at.x, y, ConsecutiveRowLabel(n, bB));
        for (int k = 0; k < 6; ++k)
            Text(dc, ax[k], y, p.m_astrConsecutive[k][nEntry]);
    }
}

void CProtocolRenderer::DrawScreenTail(pf::DC& dc, const SScreenPageLayout& l)
{
    const SStatisticRecord& r = m_protocol.m_Record;
    const CTestProtocol& p = m_protocol;
    dc.SetTextAlign(pf::TA_LEFT | pf::TA_TOP);

    // 9. The duration line: pattern, time caption (drawn with the captions), value.
    dc.SelectObject(&m_fontF4);
    Text(dc, l.x9, l.y133, p.m_strDurationPattern);
    Text(dc, l.x122, l.y133, p.m_strMeasuringTime);

    // 10. The signature block's captions.
    dc.SelectObject(&m_fontF3);
    DrawSignatureCaptions(dc, l.x9, l.x199, l.y1877, l.y1899);

    // 11. Start and stop.
    dc.SelectObject(&m_fontF4);
    DrawStartStop(dc, {l.x29, l.x122, l.x219, l.x312}, l.y117);

    // 12. The editable values, each on its field's shade.
    auto onShade = [&](const std::string& strText)
    { dc.SetBkColor(strText.empty() ? kFieldEmpty : kFieldFilled); };
    const int xValue = ScreenValueColumn(l);
    const std::string strFacility = GetRecordText(r.Facility);
    // For an empty value the grey background is set but Text draws nothing, so a value that does
    // appear stands on white.
    onShade(strFacility);
    Text(dc, xValue, l.y47, strFacility);
    const std::string strDescription = GetRecordText(r.Description);
    onShade(strDescription);
    // F4 is selected here, so h is the height of the font the description is drawn in.
    const int h = dc.GetTextMetrics().tmHeight;
    // Neither wrapped nor clipped: more lines than fit run on below the box.
    for (int i = 0, n = CountTextLines(strDescription); i < n; ++i)
        Text(dc, xValue, l.y65 + i * h, GetTextLine(strDescription, i));
    const std::string strPlace = GetRecordText(r.Place);
    onShade(strPlace);
    Text(dc, l.x44, l.y1877, strPlace);
    const std::string strCompany = GetRecordText(r.Company);
    onShade(strCompany);
    Text(dc, l.x244, l.y1877, strCompany);
    const std::string strName = GetRecordText(r.Name);
    onShade(strName);
    Text(dc, l.x44, l.y1899, strName);
    // The signature field has no shade, so its background is set to white explicitly; an empty
    // name would otherwise have left grey behind.
    dc.SetBkColor(kFieldFilled);
    Text(dc, l.x244, l.y1899, GetRecordText(r.Signature));

    // 13. The pictures of the title band.
    const SProtocolPictures pictures = ScreenPictures(l);
    DrawMetafile(dc, pictures.rcEmblem, PROTOCOL_PICTURE_EMBLEM);
    DrawMetafileScaled(dc, pictures.rcBanner, PROTOCOL_PICTURE_BANNER);
}

void CProtocolRenderer::DrawPageFrame(pf::DC& dc, const SPrintFrameLayout& l, pf::Pen& thick)
{
    const SStatisticRecord& r = m_protocol.m_Record;
    const CTestProtocol& p = m_protocol;
    const int i = l.nInset;

    // 1. The outer boxes with the thick pen; each box is filled white, so
    // every box comes before every text.
    pf::Pen* pThin = dc.SelectObject(&thick);
    dc.Rectangle(pf::Rect(l.x30, l.y5, l.x410, l.y397));
    dc.Rectangle(pf::Rect(l.x30, l.y45, l.x410, l.y141));
    dc.Rectangle(pf::Rect(l.x30, l.y356, l.x410, l.y397));
    // 2. The inner boxes with the thin pen, inset.
    dc.SelectObject(pThin);
    // The inset keeps the thin boxes clear of the thick lines: with an inset of 10 the left edge
    // moves 10 right and the right edge 10 left. Edges shared by two inner boxes, such as y63 and
    // y107, have no thick line and take no inset.
    dc.Rectangle(pf::Rect(l.x30 + i, l.y5 + i, l.x410 - i, l.y45 - i));
    dc.Rectangle(pf::Rect(l.x30 + i, l.y45 + i, l.x410 - i, l.y63));
    dc.Rectangle(pf::Rect(l.x30 + i, l.y63, l.x410 - i, l.y107));
    dc.Rectangle(pf::Rect(l.x30 + i, l.y107, l.x410 - i, l.y141 - i));
    dc.Rectangle(pf::Rect(l.x30 + i, l.y141 + i, l.x410 - i, l.y356 - i));
    dc.Rectangle(pf::Rect(l.x30 + i, l.y356 + i, l.x410 - i, l.y397 - i));
    // This small corner box must follow the one before it, whose white fill would cover it.
    dc.Rectangle(pf::Rect(l.x380, l.y387, l.x410 - i, l.y397 - i));
    // (Paper is not edited: the screen's field rectangles stay as the screen
    // recorded them.)

    // 4. Titles, centred.
    dc.SelectObject(&m_fontF2);
    Text(dc, l.x220, l.y13, p.m_strLabelProduct);
    Text(dc, l.x220, l.y25, p.m_strLabelTestprotocol);

    // 5., 6. Captions.
    dc.SetTextAlign(pf::TA_LEFT | pf::TA_TOP);
    dc.SelectObject(&m_fontF3);
    Text(dc, l.x40, l.y47, Caption(p.m_strLabelFacility));
    Text(dc, l.x40, l.y65, Caption(p.m_strLabelDescription));
    dc.SelectObject(&m_fontF4);
    Text(dc, l.x40, l.y109, Caption(p.m_strLabelStart));
    Text(dc, l.x40, l.y125, Caption(p.m_strLabelMeasuringTime));
    Text(dc, l.x230, l.y109, Caption(p.m_strLabelStop));
    dc.SelectObject(&m_fontF1);
    DrawSignatureCaptions(dc, l.x40, l.x230, l.y362, l.y375);

    // 7. Values, in F1.
    Text(dc, l.x150, l.y47, GetRecordText(r.Facility));
    const std::string strDescription = GetRecordText(r.Description);
    // The height is that of F1, selected before the signature captions, so the line step suits the
    // printed values.
    const int h = dc.GetTextMetrics().tmHeight;
    // Lines are not cut at the box.
    for (int k = 0, n = CountTextLines(strDescription); k < n; ++k)
        Text(dc, l.x150, l.y65 + k * h, GetTextLine(strDescription, k));
    Text(dc, l.x40, l.y133, p.m_strDurationPattern);
    Text(dc, l.x150, l.y133, p.m_strMeasuringTime);
    // The 30 is added in device units to positions already taken from the layout, so it does not
    // grow with the page.
    DrawStartStop(dc, {l.x60 + 30, l.x150, l.x250 + 30, l.x340}, l.y117);
    Text(dc, l.x75, l.y362, GetRecordText(r.Place));
    Text(dc, l.x275, l.y362, GetRecordText(r.Company));
    Text(dc, l.x75, l.y375, GetRecordText(r.Name));
    Text(dc, l.x275, l.y375, GetRecordText(r.Signature));

    // 8. Below the frame: the analyser's identity and the footer lines.
    dc.SelectObject(&m_fontF5);
    Text(dc, l.x40, l.y401, GetRecordText(r.HardwareName));
    Text(dc, l.x40, l.y405, GetRecordText(r.HardwareVersion));
    Text(dc, l.x40, l.y409, GetRecordText(r.HardwareDate));
    Text(dc, l.x40, l.y413, GetRecordText(r.HardwareFeature));
    // The first four footer lines share their heights with the analyser's lines on the left; the
    // fifth stands alone below them.
    Text(dc, l.x320, l.y401, p.m_strFooter1);
    Text(dc, l.x320, l.y405, p.m_strFooter2);
    Text(dc, l.x320, l.y409, p.m_strFooter3);
    Text(dc, l.x320, l.y413, p.m_strFooter4);
    Text(dc, l.x320, l.y417, p.m_strFooter5);
}

void CProtocolRenderer::DrawPageItems(pf::DC& dc, const SPrintFrameLayout& l, unsigned nPage)
{
    dc.SelectObject(&m_fontF1);
    dc.SetTextAlign(pf::TA_LEFT | pf::TA_TOP);
    Text(dc, l.xPageLabel, l.yPageLabel, LoadResString(PageLabelStringId(nPage)));
    // These captions belong to the start, stop and duration values DrawPageFrame has already
    // drawn, so they must use the same two lines, y117 and y133.
    DrawDateTimeCaptions(dc, l.x40, l.x230, l.x130, l.x320, l.y117, l.y133);
}

void CProtocolRenderer::DrawPageContents(pf::DC& dc, const SPrintFrameLayout& l, unsigned nPage)
{
    // Each page fills the contents area between (141) and (356) y units.
    const CProtocolUnits u(l.W, l.H);
    // Each case sets the fonts and alignment it needs or calls a function that does, so no page
    // depends on what another left selected.
    switch (nPage)
    {
    case 1:
        // DrawResultLines selects no font itself, so it has to be chosen here.
        dc.SelectObject(&m_fontF4);
        DrawResultLines(dc, l.x220, l.yResult);
        break;
    case 2: // the status overview with its legend
        DrawGridPaper(dc, l, (l.x130 - l.x40) / 2.5, StatusTable());
        DrawLegend(dc, l);
        break;
    case 3: // the configuration codes
        DrawGridPaper(dc, l, (u.X(20) + u.X(15)) / 1.3, ConfigurationTable());
        break;
    case 4: // the advanced statistics
        DrawAdvancedPaper(dc, l);
        break;
    case 5: // the consecutive errors of single and A slaves
    case 6: // the consecutive errors of B slaves
    {
        // The count columns are measured from x60, while the slave labels start at x40. Width and
        // height are passed along because DrawConsecutive builds its own unit conversion from
        // them.
        const SConsecutivePlace at{l.x40, l.x60, l.y143,    l.y156,    l.y166,   l.y176,
                                   l.W,   l.H,   &m_fontF5, &m_fontF5, &m_fontF1};
        DrawConsecutive(dc, at, nPage == 6, false);
        dc.SetTextAlign(pf::TA_LEFT | pf::TA_TOP);
        break;
    }
    case 7: // the descriptions of single and A slaves
    case 8: // the descriptions of B slaves
        DrawDescriptionsPaper(dc, l, nPage == 8);
        break;
    default:
        break;
    }
}
