#include "protocol/ProtocolLayout.h"

#include <algorithm>
#include <vector>

namespace
{
// The header's lines from the title's line (y29) down to the contents
// (y141), alike on the screen page and on paper.
template <class TLayout> void LayOutHeaderLines(const CProtocolUnits& u, TLayout& l)
{
    l.y45 = l.y29 + u.Y(16);
    l.y47 = l.y45 + u.Y(2);
    l.y63 = l.y47 + u.Y(16);
    l.y65 = l.y63 + u.Y(2);
    l.y107 = l.y65 + u.Y(40) + u.Y(2);
    l.y109 = l.y107 + u.Y(2);
    l.y125 = l.y109 + u.Y(16);
    const int nHalf = (l.y125 - l.y109) / 2;
    l.y117 = l.y109 + nHalf;
    l.y133 = l.y125 + nHalf;
    l.y141 = l.y125 + u.Y(16);
}

// The three result lines, 30, 40 and 50 units below y176.
template <class TLayout> void LayOutResultLines(const CProtocolUnits& u, TLayout& l)
{
    l.yResult[0] = l.y176 + u.Y(30);
    l.yResult[1] = l.y176 + u.Y(40);
    l.yResult[2] = l.y176 + u.Y(50);
}
} // namespace

SScreenPageLayout ScreenPageLayout(int W, int H)
{
    const CProtocolUnits u(W, H);
    SScreenPageLayout l{};
    l.W = W;
    l.H = H;

    const int h190 = u.X(380) / 2;
    const int h95 = h190 / 2;
    const int h2 = u.X(4) / 2;
    l.x5 = u.X(5);
    l.x9 = l.x5 + u.X(4);
    l.x15 = l.x5 + u.X(10);
    l.x29 = l.x5 + u.X(4) + u.X(20);
    l.x44 = l.x29 + u.X(15);
    l.x102 = l.x5 + h95 + h2;
    l.x122 = l.x102 + u.X(20);
    l.x187 = (u.X(380) - u.X(5)) / 2;
    l.x195 = l.x5 + h190;
    l.x199 = l.x195 + u.X(4);
    l.x219 = l.x199 + u.X(20);
    l.x244 = l.x219 + u.X(25);
    l.x292 = l.x5 + h190 + h95 + h2;
    l.x312 = l.x292 + u.X(20);
    l.x385 = l.x5 + u.X(380);
    l.x355 = l.x385 - u.X(30);

    l.y5 = u.Y(5);
    l.y7 = l.y5 + u.Y(2);
    l.y27 = l.y7 + u.Y(20);
    l.y29 = l.y27 + u.Y(2);
    LayOutHeaderLines(u, l);
    l.y156 = l.y141 + u.Y(2) + u.Y(13);
    l.y176 = l.y141 + u.Y(2) + u.Y(13) + u.Y(10) + u.Y(10);
    LayOutResultLines(u, l);

    const int n17 = 17 * u.Y(10);
    l.y356 = l.y176 + n17 + u.Y(10);
    l.y573 = l.y356 + u.Y(2) + u.Y(13) + u.Y(10) + u.Y(2) + u.Y(10) + n17 + u.Y(10);
    l.y610 = l.y573 + u.Y(2) + u.Y(13) + u.Y(10) + u.Y(2) + u.Y(10);
    l.y790 = l.y610 + n17 + u.Y(10);
    const int P = l.y790 - l.y573;
    l.nBand = P;
    l.y1007 = l.y573 + 2 * P;
    l.y1224 = l.y790 + 2 * P;
    l.y1441 = l.y790 + 3 * P;
    l.y1658 = l.y790 + 4 * P;
    l.y1875 = l.y790 + 5 * P;
    const int y792 = l.y790 + u.Y(2);
    const int y804 = y792 + u.Y(12);
    const int y814 = y804 + u.Y(10);
    const int y839 = y814 + u.Y(25);
    l.y1924 = y839 + 5 * P;
    l.y1877 = y792 + 5 * P;
    l.y1889 = y804 + 5 * P;
    l.y1899 = y814 + 5 * P;
    l.y1478 = l.y610 + 4 * P;
    l.y1695 = l.y610 + 5 * P;
    return l;
}

SPrintFrameLayout PrintFrameLayout(int W, int H)
{
    const CProtocolUnits u(W, H);
    SPrintFrameLayout l{};
    l.W = W;
    l.H = H;
    l.nInset = u.X(2);

    const int h190 = u.X(380) / 2;
    const int h95 = h190 / 2;
    l.x30 = u.X(30);
    l.x40 = l.x30 + u.X(10);
    l.x60 = l.x40 + u.X(20);
    l.x75 = l.x60 + u.X(15);
    l.x130 = l.x30 + h95 + u.X(10) / 2;
    l.x150 = l.x130 + u.X(20);
    l.x220 = l.x30 + h190;
    l.x230 = l.x220 + u.X(10);
    l.x250 = l.x230 + u.X(20);
    l.x275 = l.x250 + u.X(25);
    l.x320 = l.x220 + h95 + u.X(10) / 2;
    l.x340 = l.x320 + u.X(20);
    l.x380 = l.x320 + u.X(20) + u.X(40);
    l.x410 = u.X(30) + u.X(380);

    l.y5 = u.Y(5);
    l.y13 = l.y5 + u.Y(8);
    l.y25 = l.y5 + u.Y(2) + u.Y(18);
    l.y29 = l.y5 + u.Y(2) + u.Y(20) + u.Y(2);
    LayOutHeaderLines(u, l);
    l.y143 = l.y141 + u.Y(2);
    l.y156 = l.y143 + u.Y(13);
    l.y166 = l.y156 + u.Y(10);
    l.y176 = l.y166 + u.Y(10);
    l.y356 = l.y176 + 17 * u.Y(10) + u.Y(10);
    l.y362 = l.y356 + u.Y(6);
    l.y375 = l.y362 + u.Y(13);
    l.y387 = l.y375 + u.Y(10) + u.Y(2);
    l.y397 = l.y387 + u.Y(10);
    l.y401 = l.y397 + u.Y(4);
    l.y405 = l.y401 + u.Y(4);
    l.y409 = l.y405 + u.Y(4);
    l.y413 = l.y409 + u.Y(4);
    l.y417 = l.y413 + u.Y(4);

    // The label's y adds an x unit term: the inset, applied on all sides.
    l.xPageLabel = l.x380 + u.X(2);
    l.yPageLabel = l.y387 + u.X(2);
    LayOutResultLines(u, l);
    return l;
}

SProtocolPictures ScreenPictures(const SScreenPageLayout& l)
{
    SProtocolPictures p;
    const int d = (l.y29 - l.y5) / 8;
    p.rcEmblem.left = l.x15;
    p.rcEmblem.top = l.y5 + d;
    p.rcEmblem.bottom = l.y29 - d;
    p.rcEmblem.right = static_cast<int>(p.rcEmblem.left + 1.5 * (p.rcEmblem.bottom - p.rcEmblem.top));

    p.rcBanner.left = static_cast<int>(l.x355 - l.W * 75.76 / 500);
    p.rcBanner.top = l.y5 + 14;
    p.rcBanner.right = static_cast<int>(l.x385 - l.W * 10.879 / 500);
    p.rcBanner.bottom = l.y29 - 14;
    return p;
}

SProtocolPictures PrintPictures(const SPrintFrameLayout& l)
{
    const CProtocolUnits u(l.W, l.H);
    SProtocolPictures p;
    const int t0 = u.Y(5) + l.y5;
    const int b0 = u.Y(5) + l.y29;
    const float d = static_cast<float>((b0 - t0) / 8);
    p.rcEmblem.left = l.x40;
    p.rcEmblem.top = static_cast<int>(t0 + 1.5f * d);
    p.rcEmblem.bottom = static_cast<int>(b0 - 0.5f * d);
    p.rcEmblem.right = static_cast<int>(l.x40 + 1.5 * (p.rcEmblem.bottom - p.rcEmblem.top));

    p.rcBanner.left = static_cast<int>(u.X(380) - l.W * 78.0 / 500);
    p.rcBanner.top = static_cast<int>(l.y5 + l.H * 12.0 / 550);
    p.rcBanner.right = l.x410 - u.X(14);
    p.rcBanner.bottom = static_cast<int>(l.y29 + l.H * 0.5 / 550);
    return p;
}

SProtocolRect ScaledPicturePlacement(const SProtocolRect& rc)
{
    SProtocolRect r;
    r.left = rc.left;
    r.top = static_cast<int>(rc.top * 1.4);
    r.right = r.left + static_cast<int>((rc.right - rc.left) * 1.1);
    r.bottom = r.top + static_cast<int>((rc.bottom - rc.top) * 0.8);
    return r;
}

void RecordTextFieldRects(const SScreenPageLayout& l, ProtocolFieldRects& arcField)
{
    auto set = [&](int nField, SProtocolRect rcClick, SProtocolRect rcEditor)
    {
        arcField[FieldClickIndex(nField)] = rcClick;
        arcField[FieldEditorIndex(nField)] = rcEditor;
    };
    set(PROTOCOL_FIELD_FACILITY, {l.x5, l.y45, l.x385, l.y63}, {l.x102, l.y45, l.x385, l.y63});
    set(PROTOCOL_FIELD_DESCRIPTION, {l.x5, l.y63, l.x385, l.y107}, {l.x102, l.y63, l.x385, l.y107});
    // The dates and times have editor places but cannot be clicked.
    set(PROTOCOL_FIELD_START_DATE, {}, {l.x9, l.y109, l.x102, l.y156});
    set(PROTOCOL_FIELD_START_TIME, {}, {l.x102, l.y109, l.x199, l.y156});
    set(PROTOCOL_FIELD_STOP_DATE, {}, {l.x199, l.y109, l.x292, l.y156});
    set(PROTOCOL_FIELD_STOP_TIME, {}, {l.x292, l.y109, l.x385, l.y156});
    set(PROTOCOL_FIELD_PLACE, {l.x9, l.y1877, l.x195, l.y1889}, {l.x44, l.y1877, l.x195, l.y1899});
    set(PROTOCOL_FIELD_COMPANY, {l.x199, l.y1877, l.x385, l.y1889}, {l.x244, l.y1877, l.x385, l.y1899});
    set(PROTOCOL_FIELD_NAME, {l.x9, l.y1899, l.x195, l.y1924}, {l.x44, l.y1899, l.x195, l.y1924});
    set(PROTOCOL_FIELD_SIGNATURE, {l.x199, l.y1899, l.x385, l.y1924}, {l.x244, l.y1899, l.x385, l.y1924});
}

namespace
{
// Left and top of slave entry n's description cell; second column or not.
void SlaveCell(const SScreenPageLayout& l, int n, int& nLeft, int& nTop, bool& bSecond)
{
    const CProtocolUnits u(l.W, l.H);
    bSecond = (n / 16) % 2 == 1;
    nLeft = bSecond ? l.x219 : l.x29;
    nTop = (n < 32 ? l.y1478 : l.y1695) + u.Row(n % 16);
}
} // namespace

SProtocolRect SlaveFieldRect(const SScreenPageLayout& l, int n)
{
    if (n == 32 || n < 0 || n > 63)
        return {};
    int nLeft, nTop;
    bool bSecond;
    SlaveCell(l, n, nLeft, nTop, bSecond);
    return {nLeft, nTop, bSecond ? l.x385 : l.x195, nTop + 20};
}

SProtocolRect SlaveShadingRect(const SScreenPageLayout& l, int n)
{
    int nLeft, nTop;
    bool bSecond;
    SlaveCell(l, n, nLeft, nTop, bSecond);
    return {nLeft, nTop, bSecond ? l.x385 - 1 : l.x195, nTop + 26};
}

void RecordSlaveFieldRects(const SScreenPageLayout& l, ProtocolFieldRects& arcField)
{
    for (int n = 0; n < 64; ++n)
        arcField[static_cast<std::size_t>(n)] = SlaveFieldRect(l, n);
}

SScreenShading ScreenShading(const SScreenPageLayout& l)
{
    SScreenShading s;
    const int nLeft = ScreenValueColumn(l);
    s.rcFacility = {nLeft, l.y47, nLeft + (l.x385 - l.x102) - 16, l.y47 + 20};
    s.rcDescription = {nLeft, l.y65, nLeft + 362, l.y65 + 110};
    s.rcPlace = {l.x44, l.y1877, l.x195, l.y1877 + 20};
    s.rcCompany = {l.x244, l.y1877, l.x385 - 1, l.y1877 + 20};
    s.rcName = {l.x44, l.y1899, l.x195, l.y1899 + 20};
    return s;
}

SProtocolFontSpec ScreenFontSpec(int nKind)
{
    switch (nKind)
    {
    case 2:
        return {20, 600};
    case 3:
        return {18, 600};
    case 4:
        return {14, 400};
    case 5:
        return {10, 400};
    default:
        return {10, 400};
    }
}

SPrintFontSpec PrintFontSpec(int H, int nKind)
{
    struct Kind
    {
        int nFactor;
        int nWeight;
        int nTimes;
    };
    static constexpr Kind kKinds[] = {{8, 400, 6}, {16, 400, 3}, {12, 600, 4}, {10, 600, 5}, {6, 400, 8}};
    const Kind& k = kKinds[(nKind >= 1 && nKind <= 5) ? nKind - 1 : 0];
    // The product is formed in integers and divided in floating point.
    const int nStart = static_cast<int>(static_cast<double>(int64_t(H) * k.nFactor) / 1.5 / 550);
    return {nStart, k.nWeight, k.nTimes};
}

int FitPrintFontHeight(int H, int nKind, int nHorzRes,
                       const std::function<int(int nHeight, int nWeight)>& measure)
{
    const SPrintFontSpec spec = PrintFontSpec(H, nKind);
    int h = std::max(1, spec.nStartHeight);
    while (true)
    {
        const int nWidth = measure(h, spec.nWeight);
        if (nWidth <= 0 || nHorzRes / nWidth >= spec.nTimesAcross)
            return h;
        if (h <= 1)
            return 1;
        --h;
    }
}

std::string ProtocolFontFace(const std::string& strLanguageCode)
{
    if (!strLanguageCode.empty() && strLanguageCode[0] == 'j')
        return "IPAGothic";
    return "MS Sans Sherif";
}

unsigned PageLabelStringId(unsigned nPage)
{
    static constexpr unsigned kIds[PROTOCOL_PAGES] = {40203, 40204, 40205, 40209, 40210, 40225, 40226, 40227};
    return nPage >= 1 && nPage <= PROTOCOL_PAGES ? kIds[nPage - 1] : 0;
}

namespace
{
// The text split into UTF-8 code points (a stray byte is a character of its own).
std::vector<std::string> Characters(const std::string& s)
{
    std::vector<std::string> chars;
    std::size_t i = 0;
    while (i < s.size())
    {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        std::size_t n = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 1;
        n = std::min(n, s.size() - i);
        for (std::size_t k = 1; k < n; ++k)
            if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80)
            {
                n = 1;
                break;
            }
        chars.push_back(s.substr(i, n));
        i += n;
    }
    return chars;
}

std::string Join(const std::vector<std::string>& chars, std::size_t nFrom, std::size_t nTo)
{
    std::string s;
    for (std::size_t i = nFrom; i < nTo; ++i)
        s += chars[i];
    return s;
}
} // namespace

std::string WrapTextToWidth(const std::string& strText, unsigned nWidth,
                            const std::function<int(const std::string&)>& measure)
{
    const std::vector<std::string> chars = Characters(strText);
    if (chars.size() <= 3)
        return strText;
    if (strText.find("\r\n") != std::string::npos)
        return strText;

    std::string strResult;
    std::size_t nStart = 0;
    while (nStart < chars.size())
    {
        const std::size_t nRest = chars.size() - nStart;
        if (nRest == 1)
            return strResult + chars[nStart];
        // The shortest prefix that reaches the width, below the whole rest.
        std::size_t nReach = 0;
        std::string strPrefix;
        for (std::size_t i = 1; i < nRest; ++i)
        {
            strPrefix += chars[nStart + i - 1];
            if (static_cast<unsigned>(std::max(0, measure(strPrefix))) >= nWidth)
            {
                nReach = i;
                break;
            }
        }
        if (nReach == 0)
            return strResult + Join(chars, nStart, chars.size());
        const std::size_t nTake = nReach > 2 ? nReach - 2 : 1;
        strResult += Join(chars, nStart, nStart + nTake) + "\r\n";
        nStart += nTake;
    }
    return strResult;
}

std::string StripLineBreaks(const std::string& strText)
{
    if (Characters(strText).size() <= 3)
        return strText;
    std::string s;
    for (char c : strText)
        if (c != '\r' && c != '\n')
            s += c;
    return s;
}

SSlaveGridCell SlaveGridCell(int nGroup, int nRow)
{
    SSlaveGridCell c;
    const int n = 16 * nGroup + nRow;
    if (n < 0 || n >= 64 || nRow < 0 || nRow >= 16 || n == 32)
        return c;
    c.nEntry = n;
    if (n == 0)
        c.strLabel = "0 :";
    else if (n < 32)
        c.strLabel = std::to_string(n) + "A:";
    else
        c.strLabel = std::to_string(n - 32) + "B:";
    return c;
}

std::string ConsecutiveRowLabel(int nAddress, bool bB)
{
    return std::to_string(nAddress) + (bB ? "B:" : "A:");
}

SDescriptionTableLayout ScreenDescriptionTable(const SScreenPageLayout& l, bool bB)
{
    const CProtocolUnits u(l.W, l.H);
    // The configuration codes' heading line is where the sums of the band
    // lines start; the tables lie whole bands below it.
    const int yHeading = l.y573 + u.Y(2) + (bB ? 5 : 4) * l.nBand;
    SDescriptionTableLayout t{};
    t.yHeading = yHeading;
    t.yTitle = yHeading + u.Y(13);
    t.yAddress = t.yTitle + u.Y(10);
    t.xLeftLabel = l.x9;
    t.xLeftText = l.x9 + u.X(20);
    t.xRightLabel = l.x5 + u.X(380) / 2 + u.X(4);
    t.xRightText = t.xRightLabel + u.X(20);
    return t;
}

unsigned ScreenDescriptionWrapWidth(int W)
{
    const CProtocolUnits u(W, 1);
    const int nHalfEdge = u.X(5) + u.X(380) / 2;
    const int nTextColumn = u.X(5) + u.X(4) + u.X(20);
    return static_cast<unsigned>(std::max(0, nHalfEdge - nTextColumn));
}

SDescriptionTableLayout PrintDescriptionTable(const SPrintFrameLayout& l)
{
    // The sums are formed in floating point and truncated once.
    const int d = l.x250 - l.x230;
    SDescriptionTableLayout t{};
    t.yHeading = l.y143;
    t.yTitle = l.y156;
    t.yAddress = l.y166;
    t.xLeftLabel = l.x40;
    t.xLeftText = static_cast<int>(l.x40 + d / 1.5);
    t.xRightLabel = l.x230;
    t.xRightText = static_cast<int>(l.x230 + d / 1.5);
    return t;
}

int PrintDescriptionRow(int H, int r, int h)
{
    const uint64_t nPitched = uint64_t(static_cast<unsigned>(r)) * 10u *
                              (uint64_t(static_cast<unsigned>(H)) + 10u * uint64_t(static_cast<unsigned>(h)));
    return static_cast<int>(nPitched / 550u);
}
