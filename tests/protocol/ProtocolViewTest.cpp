// The test-protocol renderer on the recording context, at the screen's and
// at a 600 dpi printer's resolution, and the protocol view offscreen: its
// screen page, the close question, printing into an eight-page PDF, the
// print preview, and a protocol in Japanese.
#include "FullProtocol.h"
#include "PageImages.h"
#include "base/MessageBox.h"
#include "base/StringTable.h"
#include "common/Screenshot.h"
#include "gui/ModalDriver.h"
#include "platform/PrintJob.h"
#include "platform/Printing.h"
#include "platform/QtDC.h"
#include "platform/RecordingDC.h"
#include "protocol/ProtocolHost.h"
#include "protocol/ui/ProtocolRenderer.h"
#include "protocol/ui/ProtokolView.h"
#include "store/MainFrameData.h"

#include <QDir>
#include <QFile>
#include <QFontInfo>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <iostream>
#include <memory>

namespace pf
{
std::ostream& operator<<(std::ostream& os, const Rect& r)
{
    return os << "(" << r.left << ", " << r.top << ", " << r.right << ", " << r.bottom << ")";
}
} // namespace pf

namespace
{
constexpr int kGrey = 0xDCDCDC;
constexpr int kWhite = 0xFFFFFF;

struct FakeCanvas : IProtocolCanvas
{
    QSize client{800, 600};
    std::vector<QSize> totals;
    QSize ClientSize() const override { return client; }
    void SetTotalSize(QSize size) override { totals.push_back(size); }
};

// The first call that drew text, in order, or null.
const pf::DrawCall* FindText(const std::vector<pf::DrawCall>& calls, const std::string& text)
{
    for (const pf::DrawCall& c : calls)
        if (c.op == "TextOut" && c.text == text)
            return &c;
    return nullptr;
}

std::vector<int> At(const pf::DrawCall* c)
{
    return c ? c->args : std::vector<int>{};
}

class ProtocolPages : public FullProtocolTest
{
  protected:
    // Page nPage drawn as the view prints it on a page of nHorzRes by nVertRes dots.
    void PrintPage(CProtocolRenderer& renderer, pf::DC& dc, int nHorzRes, int nVertRes, unsigned nPage)
    {
        renderer.SetPrintHorzRes(nHorzRes);
        renderer.DrawProtocol(dc, true, static_cast<int>(nHorzRes * 1.2), static_cast<int>(nVertRes * 1.3),
                              nPage);
    }

    FakeCanvas m_canvas;
};
} // namespace

TEST_F(ProtocolPages, ScreenPageBoxesShadingHeaderAndSignatureAtTheLeastSize)
{
    SetRecordText(Protocol().m_Record.Name, "");
    SetRecordText(Protocol().m_Record.Signature, "");
    Protocol().m_astrSlaveDescription[5].clear();
    CProtocolRenderer renderer(Protocol(), m_canvas);
    pf::RecordingDC dc(QSize(1000, 1500), 96);
    renderer.DrawProtocol(dc, false, 1, 1, 0);

    // A client area of 800 by 600 counts as 1000 by 1500: 385 by 1924 units.
    ASSERT_EQ(m_canvas.totals.size(), 1u);
    EXPECT_EQ(m_canvas.totals[0], QSize(770, 5185));

    // The boxes, the page first and the signature block last.
    const std::vector<pf::Rect> boxes = {
        {10, 13, 770, 5185},   {10, 72, 770, 378},    {10, 72, 770, 120},    {10, 120, 770, 168},
        {10, 168, 770, 287},   {10, 287, 770, 378},   {10, 378, 770, 958},   {10, 958, 770, 1543},
        {10, 1543, 770, 2128}, {10, 2713, 770, 3298}, {10, 3298, 770, 3883}, {10, 3883, 770, 4468},
        {10, 4468, 770, 5185}, {10, 5053, 770, 5185},
    };
    const auto rects = dc.Find("Rectangle");
    ASSERT_GE(rects.size(), boxes.size());
    for (std::size_t i = 0; i < boxes.size(); ++i)
    {
        EXPECT_EQ(rects[i].device, boxes[i]) << "box " << i;
        EXPECT_EQ(rects[i].pen.nWidth, 0) << "thin pen on screen";
        EXPECT_EQ(rects[i].brush.color, QColor(Qt::white));
    }

    // Shading: grey while empty, white when filled; entry 32 and the
    // signature not at all.
    const auto fills = dc.Find("FillRect");
    EXPECT_EQ(fills.size(), 2u + 63u + 3u);
    auto fillAt = [&](const pf::Rect& rc) -> int
    {
        for (const auto& f : fills)
            if (f.device == rc)
                return f.args[4];
        return -1;
    };
    EXPECT_EQ(fillAt({219, 125, 769, 145}), kWhite) << "facility";
    EXPECT_EQ(fillAt({219, 173, 581, 283}), kWhite) << "description";
    EXPECT_EQ(fillAt({88, 5058, 390, 5078}), kWhite) << "place";
    EXPECT_EQ(fillAt({488, 5058, 769, 5078}), kWhite) << "company";
    EXPECT_EQ(fillAt({88, 5117, 390, 5137}), kGrey) << "name";
    EXPECT_EQ(fillAt({58, 3982 + 136, 390, 3982 + 136 + 26}), kGrey) << "slave 5A";
    EXPECT_EQ(fillAt({438, 3982, 769, 4008}), kWhite) << "slave 16A";
    EXPECT_EQ(fillAt({58, 4567, 390, 4593}), -1) << "entry 32 is no slave";

    const auto calls = dc.Calls();
    // Titles centred on 195 units.
    const pf::DrawCall* title = FindText(calls, "Korvane");
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->args, (std::vector<int>{390, 18}));
    EXPECT_EQ(title->font.Height(), 20);
    EXPECT_EQ(title->font.Weight(), 600);
    EXPECT_NEAR((title->runs[0].cell.left + title->runs[0].cell.right) / 2.0, 390, 1.0) << "centred";
    EXPECT_EQ(At(FindText(calls, "Testprotocol")), (std::vector<int>{390, 77}));
    // Header captions and values.
    EXPECT_EQ(At(FindText(calls, "Facility:")), (std::vector<int>{18, 125}));
    EXPECT_EQ(At(FindText(calls, "Description of Facility:")), (std::vector<int>{18, 173}));
    EXPECT_EQ(At(FindText(calls, "Stop of measuring:")), (std::vector<int>{398, 292}));
    EXPECT_EQ(At(FindText(calls, "HHHH:MM:SS")), (std::vector<int>{18, 356}));
    EXPECT_EQ(At(FindText(calls, "  0001:02:03")), (std::vector<int>{244, 356}));
    EXPECT_EQ(At(FindText(calls, "  14/11/2023")), (std::vector<int>{58, 313}));
    const pf::DrawCall* facility = FindText(calls, "Line 3 conveyor, packing hall");
    ASSERT_NE(facility, nullptr);
    EXPECT_EQ(facility->args, (std::vector<int>{219, 125}));
    EXPECT_EQ(facility->font.Height(), 14);
    const pf::DrawCall* line2 = FindText(calls, "Checked after the refit of the palletiser");
    ASSERT_NE(line2, nullptr);
    EXPECT_EQ(line2->args[1], 173 + line2->runs[0].cell.Height()) << "one text height a line";
    // The result lines, centred on 187.5 units; the cycle-time line is not drawn.
    const pf::DrawCall* count = FindText(calls, "63 slaves existing");
    ASSERT_NE(count, nullptr);
    EXPECT_EQ(count->args, (std::vector<int>{375, 553}));
    EXPECT_EQ(At(FindText(calls, Protocol().m_strVoltageLine)), (std::vector<int>{375, 581}));
    EXPECT_EQ(At(FindText(calls, "Existing slaves NOT OK")), (std::vector<int>{375, 608}));
    EXPECT_EQ(FindText(calls, Protocol().m_strCycleTimeLine), nullptr);
    // The signature block: captions in F3, values in F4 on their fields' shade.
    EXPECT_EQ(At(FindText(calls, "Place:")), (std::vector<int>{18, 5058}));
    EXPECT_EQ(At(FindText(calls, "Company:")), (std::vector<int>{398, 5058}));
    EXPECT_EQ(At(FindText(calls, "Name:")), (std::vector<int>{18, 5117}));
    EXPECT_EQ(At(FindText(calls, "Signature:")), (std::vector<int>{398, 5117}));
    const pf::DrawCall* place = FindText(calls, "Bremen");
    ASSERT_NE(place, nullptr);
    EXPECT_EQ(place->args, (std::vector<int>{88, 5058}));
    EXPECT_EQ(place->bkColor, QColor(Qt::white));
    EXPECT_EQ(At(FindText(calls, "Harbour Automation Ltd")), (std::vector<int>{488, 5058}));
    // No text is black on a colour: every text in the default colour.
    for (const auto& c : dc.Find("TextOut"))
        EXPECT_EQ(c.textColor, QColor(Qt::black)) << c.text;

    // The pictures of the title band.
    const auto pictures = dc.Find("PlayPicture");
    ASSERT_EQ(pictures.size(), 2u);
    EXPECT_EQ(pictures[0].text, "168");
    EXPECT_EQ(pictures[0].device, pf::Rect(30, 21, 102, 69));
    EXPECT_EQ(pictures[1].text, "166");
    EXPECT_EQ(pictures[1].device, pf::Rect(558, 37, 767, 65));

    // The hit-test array as the paint left it.
    const ProtocolFieldRects& fields = renderer.FieldRects();
    EXPECT_EQ(fields[FieldClickIndex(PROTOCOL_FIELD_FACILITY)], (SProtocolRect{10, 120, 770, 168}));
    EXPECT_EQ(fields[FieldEditorIndex(PROTOCOL_FIELD_NAME)], (SProtocolRect{88, 5117, 390, 5185}));
    EXPECT_EQ(fields[16], (SProtocolRect{438, 3982, 770, 4002})) << "20 pixels, to the right edge";
    EXPECT_EQ(fields[32], SProtocolRect{});

    // The context gets back the font, pen and brush it had.
    dc.Rectangle(pf::Rect(0, 0, 1, 1));
    dc.TextOut(0, 0, "x");
    EXPECT_EQ(dc.Calls().back().font.Face(), "");
    EXPECT_EQ(dc.Calls().back().font.Height(), 16);
    EXPECT_EQ(dc.GetTextAlign(), pf::TA_LEFT | pf::TA_TOP);
}

TEST_F(ProtocolPages, EmptyFieldsStandOnGreyAndTheSignatureAlwaysOnWhite)
{
    SStatisticRecord& r = Protocol().m_Record;
    SetRecordText(r.Facility, "");
    SetRecordText(r.Place, "");
    SetRecordText(r.Company, "");
    SetRecordText(r.Name, "");
    SetRecordText(r.Signature, "X");
    SetRecordText(r.Description, "");
    CProtocolRenderer renderer(Protocol(), m_canvas);
    pf::RecordingDC dc(QSize(1000, 1500), 96);
    renderer.DrawProtocol(dc, false, 1, 1, 0);
    const auto calls = dc.Calls();
    const pf::DrawCall* signature = FindText(calls, "X");
    ASSERT_NE(signature, nullptr);
    EXPECT_EQ(signature->args, (std::vector<int>{488, 5117}));
    EXPECT_EQ(signature->bkColor, QColor(Qt::white)) << "after a grey name, the signature is on white";
    // The text drawn after the header values is on the colour of its field;
    // before them the slave descriptions set back the white they found.
    const auto backs = dc.Find("SetBkColor");
    ASSERT_EQ(backs.size(), 7u) << "descriptions, facility, description, place, company, name, signature";
    EXPECT_EQ(backs[0].args[0], kWhite);
    for (int i = 1; i < 6; ++i)
        EXPECT_EQ(backs[static_cast<std::size_t>(i)].args[0], kGrey) << i;
    EXPECT_EQ(backs[6].args[0], kWhite);
}

TEST_F(ProtocolPages, PrintedPageOneAt600DpiHasTheFrameHeaderResultsAndSignature)
{
    CProtocolRenderer renderer(Protocol(), m_canvas);
    pf::RecordingDC dc(QSize(4960, 7016), 600);
    PrintPage(renderer, dc, 4960, 7016, 1);
    EXPECT_TRUE(m_canvas.totals.empty()) << "paper sets no scroll sizes";

    // Three outer boxes with the thick pen, then the inner ones inset by 23.
    const auto rects = dc.Find("Rectangle");
    const std::vector<std::pair<pf::Rect, int>> boxes = {
        {{357, 82, 4880, 6559}, 12},   {{357, 744, 4880, 2334}, 12}, {{357, 5882, 4880, 6559}, 12},
        {{380, 105, 4857, 721}, 0},    {{380, 767, 4857, 1042}, 0},  {{380, 1042, 4857, 1771}, 0},
        {{380, 1771, 4857, 2311}, 0},  {{380, 2357, 4857, 5859}, 0}, {{380, 5905, 4857, 6536}, 0},
        {{4521, 6394, 4857, 6536}, 0},
    };
    ASSERT_EQ(rects.size(), boxes.size());
    for (std::size_t i = 0; i < boxes.size(); ++i)
    {
        EXPECT_EQ(rects[i].device, boxes[i].first) << "box " << i;
        EXPECT_EQ(rects[i].pen.nWidth, boxes[i].second) << "box " << i;
    }

    const auto calls = dc.Calls();
    EXPECT_EQ(At(FindText(calls, "Korvane")), (std::vector<int>{2618, 214}));
    EXPECT_EQ(At(FindText(calls, "Testprotocol")), (std::vector<int>{2618, 413}));
    EXPECT_EQ(At(FindText(calls, "Facility:")), (std::vector<int>{476, 777}));
    EXPECT_EQ(At(FindText(calls, "Line 3 conveyor, packing hall")), (std::vector<int>{1784, 777}));
    EXPECT_EQ(At(FindText(calls, "  14/11/2023")), (std::vector<int>{714 + 30, 1936}));
    EXPECT_EQ(At(FindText(calls, "Place:")), (std::vector<int>{476, 5981}));
    EXPECT_EQ(At(FindText(calls, "Company:")), (std::vector<int>{2737, 5981}));
    EXPECT_EQ(At(FindText(calls, "Name:")), (std::vector<int>{476, 6196}));
    EXPECT_EQ(At(FindText(calls, "Signature:")), (std::vector<int>{2737, 6196}));
    EXPECT_EQ(At(FindText(calls, "Bremen")), (std::vector<int>{892, 5981}));
    EXPECT_EQ(At(FindText(calls, "KB")), (std::vector<int>{3272, 6196}));
    EXPECT_EQ(At(FindText(calls, "Korvane Analyser")), (std::vector<int>{476, 6625}));
    EXPECT_EQ(At(FindText(calls, "EXTSTAT1")), (std::vector<int>{476, 6823}));
    EXPECT_EQ(At(FindText(calls, "1 of 8")), (std::vector<int>{4544, 6417}));
    const pf::DrawCall* count = FindText(calls, "63 slaves existing");
    ASSERT_NE(count, nullptr);
    EXPECT_EQ(count->args, (std::vector<int>{2618, 3409}));
    EXPECT_LT(count->runs[0].cell.left, 2618) << "centred";
    // Time captions: on the start and stop block and on the duration line.
    std::vector<std::vector<int>> times;
    for (const auto& c : dc.Find("TextOut"))
        if (c.text == "Time:")
            times.push_back(c.args);
    EXPECT_EQ(times, (std::vector<std::vector<int>>{{1546, 1936}, {3807, 1936}, {1546, 2201}}));

    // No background is ever set on paper.
    EXPECT_TRUE(dc.Find("SetBkColor").empty());
    const auto pictures = dc.Find("PlayPicture");
    ASSERT_EQ(pictures.size(), 2u);
    EXPECT_EQ(pictures[0].device, pf::Rect(476, 237, 924, 536));
    EXPECT_EQ(pictures[1].device, pf::Rect(3594, 392, 4826, 557));
}

TEST_F(ProtocolPages, PrinterFontsAreTheLargestThatFitTheirCountAcrossThePage)
{
    CProtocolRenderer renderer(Protocol(), m_canvas);
    pf::RecordingDC dc(QSize(4960, 7016), 600);
    PrintPage(renderer, dc, 4960, 7016, 1);
    // The font each kind's text was drawn in: F1 page label, F2 title, F3
    // facility caption, F4 start caption, F5 footer.
    struct Kind
    {
        const char* text;
        int nStart;
        int nWeight;
        int nTimes;
    };
    const Kind kinds[] = {{"1 of 8", 88, 400, 6},
                          {"Korvane", 176, 400, 3},
                          {"Facility:", 132, 600, 4},
                          {"Start of measuring:", 110, 600, 5},
                          {"Korvane Analyser", 66, 400, 8}};
    const auto calls = dc.Calls();
    auto widthOfFit = [&](int h, int w)
    {
        pf::RecordingDC probe(QSize(4960, 7016), 600);
        pf::Font f(h, w, "MS Sans Sherif");
        probe.SelectObject(&f);
        return probe.GetTextExtent("Description of Facility").width();
    };
    for (const Kind& k : kinds)
    {
        SCOPED_TRACE(k.text);
        const pf::DrawCall* c = FindText(calls, k.text);
        ASSERT_NE(c, nullptr);
        const int h = c->font.Height();
        EXPECT_EQ(c->font.Weight(), k.nWeight);
        EXPECT_LE(h, k.nStart);
        EXPECT_GE(4960 / widthOfFit(h, k.nWeight), k.nTimes) << "fits";
        if (h < k.nStart)
        {
            EXPECT_LT(4960 / widthOfFit(h + 1, k.nWeight), k.nTimes) << "one more would not";
        }
    }
}

TEST_F(ProtocolPages, EveryPageFitsItsPaperAndPrintingLeavesTheScreensFieldsAlone)
{
    CProtocolRenderer renderer(Protocol(), m_canvas);
    pf::RecordingDC screen(QSize(1000, 1500), 96);
    renderer.DrawProtocol(screen, false, 1, 1, 0);
    const ProtocolFieldRects afterScreen = renderer.FieldRects();

    // A4 and Letter at 600 dpi (printable areas), and a wide, short page.
    const QSize papers[] = {{4960, 7016}, {5100, 6600}, {2400, 1600}};
    for (const QSize& paper : papers)
        for (unsigned nPage = 1; nPage <= 8; ++nPage)
        {
            SCOPED_TRACE(std::to_string(paper.width()) + " page " + std::to_string(nPage));
            pf::RecordingDC dc(paper, 600);
            PrintPage(renderer, dc, paper.width(), paper.height(), nPage);
            const pf::Rect page(0, 0, paper.width(), paper.height());
            for (const auto& c : dc.Calls())
                if (!c.device.IsEmpty())
                {
                    EXPECT_EQ(c.device.Intersected(page), c.device) << c.op << " " << c.text << " runs off";
                }
            EXPECT_NE(FindText(dc.Calls(), LoadResString(PageLabelStringId(nPage))), nullptr)
                << "the page label";
            EXPECT_EQ(dc.Find("PlayPicture").size(), 2u);
            EXPECT_EQ(renderer.FieldRects(), afterScreen) << "paper records no field rectangles";
        }

    // A page above 8: the frame and nothing else.
    pf::RecordingDC dc(QSize(4960, 7016), 600);
    PrintPage(renderer, dc, 4960, 7016, 9);
    EXPECT_EQ(dc.Find("Rectangle").size(), 10u);
    EXPECT_TRUE(dc.Find("PlayPicture").empty());
    EXPECT_EQ(FindText(dc.Calls(), "1 of 8"), nullptr);
    EXPECT_EQ(FindText(dc.Calls(), "Date:"), nullptr);
    EXPECT_NE(FindText(dc.Calls(), "Facility:"), nullptr);
}

TEST_F(ProtocolPages, AJapaneseProtocolDrawsEveryTextInTheJapaneseFace)
{
    auto table = ParseStringTable(
        []
        {
            QFile f(KORVANE_SOURCE_DIR "/res/strings.txt");
            f.open(QIODevice::ReadOnly);
            return f.readAll().toStdString();
        }());
    std::map<unsigned, std::string> japanese = JapaneseProtocolLabels();
    japanese.insert({
        {40211, " 台のスレーブが存在します"},
        {40212, "電圧 OK"},
        {40217, "既存のスレーブに異常あり"},
        {40300, "コルヴァネ販売株式会社"},
    });
    for (const auto& [nId, text] : japanese)
        table[nId] = text;
    SetStringTable(table);
    Protocol().LoadLabelTexts();
    FillFullProtocol(Protocol());
    SStatisticRecord& r = Protocol().m_Record;
    SetRecordText(r.Facility, "第3ライン 搬送装置");
    SetRecordText(r.Description, "東棟、電源は一つ\r\n改修後に点検");
    SetRecordText(r.Place, "横浜");
    SetRecordText(r.Company, "港湾オートメーション株式会社");
    SetRecordText(r.Name, "山田 太郎");

    struct Page
    {
        unsigned nPage;
        QSize size;
        int nDpi;
    };
    for (const Page& page : {Page{0, {1000, 1500}, 96}, Page{1, {2480, 3508}, 300}})
    {
        SCOPED_TRACE(page.nPage);
        CProtocolRenderer renderer(Protocol(), m_canvas);
        pf::RecordingDC dc(page.size, page.nDpi);
        if (page.nPage == 0)
            renderer.DrawProtocol(dc, false, 1, 1, 0);
        else
            PrintPage(renderer, dc, page.size.width(), page.size.height(), page.nPage);
        int nJapanese = 0;
        for (const auto& c : dc.Find("TextOut"))
        {
            EXPECT_EQ(c.font.Face(), "IPAGothic") << c.text;
            QImage device(1, 1, QImage::Format_RGB32);
            device.setDotsPerMeterX(static_cast<int>(page.nDpi / 0.0254 + 0.5));
            device.setDotsPerMeterY(static_cast<int>(page.nDpi / 0.0254 + 0.5));
            const QFont font = c.font.ToQFont(c.font.Height(), &device);
            EXPECT_EQ(QFontInfo(font).family(), "IPAGothic") << "the face is installed";
            const QFontMetrics fm(font, &device);
            for (char32_t ch : QString::fromStdString(c.text).toUcs4())
            {
                EXPECT_TRUE(fm.inFontUcs4(ch))
                    << c.text << ": U+" << std::hex << unsigned(ch) << " has no glyph";
                nJapanese += ch > 0x3000;
            }
        }
        EXPECT_GT(nJapanese, 40);
    }

    // For the reviewer: the Japanese screen page's head and page 1 on pixels.
    QImage screen(1000, 700, QImage::Format_RGB32);
    screen.fill(Qt::white);
    {
        QPainter painter(&screen);
        pf::QtDC dc(painter);
        CProtocolRenderer renderer(Protocol(), m_canvas);
        renderer.DrawProtocol(dc, false, 1, 1, 0);
    }
    SaveScreenshot(screen, "protocol_japanese_screen.png");
    QImage paper(1240, 1754, QImage::Format_RGB32);
    paper.setDotsPerMeterX(static_cast<int>(150 / 0.0254 + 0.5));
    paper.setDotsPerMeterY(static_cast<int>(150 / 0.0254 + 0.5));
    paper.fill(Qt::white);
    {
        QPainter painter(&paper);
        pf::QtDC dc(painter);
        CProtocolRenderer renderer(Protocol(), m_canvas);
        PrintPage(renderer, dc, paper.width(), paper.height(), 1);
    }
    SaveScreenshot(paper, "protocol_japanese_page1.png");
}

namespace
{
// What the view asks of the application: the combined Save As and the
// closing of its window.
struct ViewHost : IProtocolHost
{
    int nSaveDataAs = 0;
    bool bSaveWrites = false;
    int nClosed = 0;
    bool SaveDataAs() override
    {
        ++nSaveDataAs;
        return bSaveWrites;
    }
    void CloseProtocolWindow() override { ++nClosed; }
};

class ProtocolView : public ProtocolPages
{
  protected:
    void SetUp() override
    {
        ProtocolPages::SetUp();
        pf::MessageBoxScript::Begin();
        m_pView = std::make_unique<CProtokolView>(*m_pData, m_host);
    }
    void TearDown() override
    {
        m_pView.reset();
        pf::MessageBoxScript::End();
        ProtocolPages::TearDown();
    }

    ViewHost m_host;
    std::unique_ptr<CProtokolView> m_pView;
};
} // namespace

TEST_F(ProtocolView, TheScreenPageScrollsOverItsWholeLengthAndFollowsTheWindow)
{
    CProtokolView& view = *m_pView;
    view.resize(640, 480);
    view.OnInitialUpdate();
    EXPECT_EQ(view.GetTotalSize(), QSize(1000, 1500)) << "a small client counts as 1000 by 1500";
    view.show();
    QImage top = view.grab().toImage();
    EXPECT_EQ(view.GetTotalSize(), QSize(770, 5185)) << "385 by 1924 units of the least page";
    EXPECT_EQ(view.FieldRects()[FieldClickIndex(PROTOCOL_FIELD_FACILITY)],
              (SProtocolRect{10, 120, 770, 168}));

    // A larger window: every position follows it, the fonts keep their sizes.
    view.resize(1300, 900);
    view.OnInitialUpdate();
    top = view.grab().toImage();
    const pf::Rect rcClient = view.GetClientRect();
    const int W = std::max(rcClient.Width(), 1000);
    const int H = std::max(rcClient.Height(), 1500);
    const SScreenPageLayout l = ScreenPageLayout(W, H);
    EXPECT_GT(W, 1000);
    EXPECT_EQ(view.GetTotalSize(), QSize(l.x385, l.y1924));
    EXPECT_EQ(view.FieldRects()[FieldClickIndex(PROTOCOL_FIELD_SIGNATURE)].bottom, l.y1924);
    SaveScreenshot(top, "protocol_view_top.png");
    EXPECT_EQ(top.pixelColor(l.x5, l.y5 + 5), QColor(Qt::black)) << "the page box's left edge";

    view.ScrollToPosition(QPoint(0, l.y1924));
    SaveScreenshot(view.grab().toImage(), "protocol_view_bottom.png");
    EXPECT_EQ(view.GetScrollPosition().y(), l.y1924 - rcClient.Height());

    view.OnActivateView(true);
    EXPECT_EQ(m_pData->m_nActiveViews & ACTIVE_PROTOCOL_VIEW, ACTIVE_PROTOCOL_VIEW);
    view.OnActivateView(false);
    EXPECT_EQ(m_pData->m_nActiveViews & ACTIVE_PROTOCOL_VIEW, 0);
}

TEST_F(ProtocolView, ClosingWithUnsavedStatisticsAsksFirstAndCancelKeepsTheWindow)
{
    struct Case
    {
        const char* what;
        uint32_t bSaved;
        std::deque<int> answers;
        bool bSaveWrites;
        bool bClosed;
        uint32_t bSavedAfter;
        int nSaveDataAs;
    };
    const Case cases[] = {
        {"saved: nothing is asked", 1, {}, false, true, 1, 0},
        {"No", 0, {pf::IDNO}, false, true, 1, 0},
        {"Cancel keeps the window", 0, {pf::IDCANCEL}, false, false, 0, 0},
        {"Yes and a Save As that wrote nothing", 0, {pf::IDYES}, false, false, 0, 1},
        {"Yes and the file written", 0, {pf::IDYES}, true, true, 1, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        m_host = ViewHost{};
        m_host.bSaveWrites = c.bSaveWrites;
        Protocol().m_bStatisticsSaved = c.bSaved;
        pf::MessageBoxScript::Begin(c.answers);
        m_pView->OnFileClose();
        EXPECT_EQ(pf::MessageBoxScript::Asked().size(), c.answers.size());
        for (const auto& asked : pf::MessageBoxScript::Asked())
        {
            EXPECT_EQ(asked.text, "The data on statistics are not saved yet. Do you want to save?");
            EXPECT_EQ(asked.buttons, pf::MbButtons::YesNoCancel);
        }
        EXPECT_EQ(m_host.nClosed, c.bClosed ? 1 : 0);
        EXPECT_EQ(Protocol().m_bStatisticsSaved, c.bSavedAfter);
        EXPECT_EQ(m_host.nSaveDataAs, c.nSaveDataAs);
        // The close box asks the same question.
        Protocol().m_bStatisticsSaved = c.bSaved;
        pf::MessageBoxScript::Begin(c.answers);
        EXPECT_EQ(m_pView->OnQueryClose(), c.bClosed);
    }
}

TEST_F(ProtocolView, TheProtocolPrintsAsEightPortraitPagesIntoAPdf)
{
    pf::AppPrinter().setPageSize(QPageSize(QPageSize::A4));
    pf::AppPrinter().setPageOrientation(QPageLayout::Landscape);
    QTemporaryDir dir;
    const QString pdf = dir.filePath("protocol.pdf");
    m_pView->resize(1000, 700);
    ASSERT_TRUE(pf::PrintViewToPdf(*m_pView, pdf.toStdString()));
    EXPECT_FALSE(m_pView->IsPrinting());
    EXPECT_EQ(pf::AppPrinter().pageLayout().orientation(), QPageLayout::Portrait)
        << "the program's printer stays on portrait";

    if (Pdftoppm().isEmpty())
        GTEST_SKIP() << "pdftoppm (poppler-utils) is not installed: the PDF's pages were not rendered";
    QProcess render;
    render.start(Pdftoppm(), {"-r", "50", "-png", pdf, dir.filePath("page")});
    ASSERT_TRUE(render.waitForFinished(30000));
    ASSERT_EQ(render.exitCode(), 0) << render.readAllStandardError().toStdString();
    const QStringList pngs = QDir(dir.path()).entryList({"page*.png"}, QDir::Files, QDir::Name);
    ASSERT_EQ(pngs.size(), 8);
    for (int i = 0; i < pngs.size(); ++i)
    {
        QImage page(dir.filePath(pngs[i]));
        ASSERT_FALSE(page.isNull());
        EXPECT_NEAR(double(page.height()) / page.width(), 297.0 / 210.0, 0.01) << "A4 portrait";
        SaveScreenshot(page, QStringLiteral("protocol_printed_page_%1.png").arg(i + 1));
    }
    // Page 1 against the picture that was reviewed: the boxes, texts and
    // pictures where they were, allowing for the fonts' smoothing.
    const QImage reviewed(KORVANE_TEST_DATA "/protocol/printed_page1.png");
    ASSERT_FALSE(reviewed.isNull());
    const QImage page1(dir.filePath(pngs[0]));
    const QImage page2(dir.filePath(pngs[1]));
    const double dSame = Difference(page1, reviewed);
    const double dOther = Difference(page2, reviewed);
    std::cout << "page 1 differs from the reviewed picture in " << dSame * 100
              << " % of its pixels, page 2 in " << dOther * 100 << " %\n";
    EXPECT_LT(dSame, 0.001);
    EXPECT_GT(dOther, 0.001) << "the comparison sees the result lines that page 2 does not have";

    // Letter paper: the same eight pages on the printer's own paper size.
    pf::AppPrinter().setPageSize(QPageSize(QPageSize::Letter));
    const QString letter = dir.filePath("letter.pdf");
    const bool bLetter = pf::PrintViewToPdf(*m_pView, letter.toStdString());
    pf::AppPrinter().setPageSize(QPageSize(QPageSize::A4));
    ASSERT_TRUE(bLetter);
    QProcess renderLetter;
    renderLetter.start(Pdftoppm(), {"-r", "50", "-png", letter, dir.filePath("letter")});
    ASSERT_TRUE(renderLetter.waitForFinished(30000));
    const QStringList letters = QDir(dir.path()).entryList({"letter*.png"}, QDir::Files, QDir::Name);
    ASSERT_EQ(letters.size(), 8);
    const QImage letter1(dir.filePath(letters[0]));
    EXPECT_NEAR(double(letter1.height()) / letter1.width(), 11.0 / 8.5, 0.01) << "Letter portrait";
    SaveScreenshot(letter1, "protocol_printed_letter_page_1.png");
}

namespace
{
// The thin boxes of a printed page 1, found in a picture of it: the line
// between the facility and the description boxes, and the box around the
// page label. Positions are in the frame's units (x 30..410, y 5..397),
// mapped onto the picture through the outer frame found in it.
struct SThinBoxes
{
    bool bFrameFound = false;
    double dFacilityLine = 0; // the darkest share of a row near y 63, x 40..400
    double dLabelBoxTop = 0;  // near y 387, x 382..406
    double dLabelBoxLeft = 0; // the darkest share of a column near x 380, y 389..395
};

SThinBoxes FindThinBoxes(const QImage& picture)
{
    const QImage img = picture.convertToFormat(QImage::Format_Grayscale8);
    auto dark = [&](int x, int y) { return qGray(img.pixel(x, y)) < 140; };
    auto rowShare = [&](int y, int x0, int x1)
    {
        int n = 0;
        for (int x = x0; x <= x1; ++x)
            n += dark(x, y);
        return double(n) / std::max(1, x1 - x0 + 1);
    };
    auto columnShare = [&](int x, int y0, int y1)
    {
        int n = 0;
        for (int y = y0; y <= y1; ++y)
            n += dark(x, y);
        return double(n) / std::max(1, y1 - y0 + 1);
    };
    SThinBoxes found;
    // The outer frame: the first and last rows and columns that are mostly dark.
    int top = -1, bottom = -1, left = -1, right = -1;
    for (int y = 0; y < img.height(); ++y)
        if (rowShare(y, 0, img.width() - 1) > 0.6)
        {
            if (top < 0)
                top = y;
            bottom = y;
        }
    for (int x = 0; x < img.width(); ++x)
        if (columnShare(x, 0, img.height() - 1) > 0.6)
        {
            if (left < 0)
                left = x;
            right = x;
        }
    if (top < 0 || left < 0 || bottom - top < 100 || right - left < 100)
        return found;
    found.bFrameFound = true;
    auto px = [&](double xu) { return int(left + (xu - 30) / 380 * (right - left)); };
    auto py = [&](double yu) { return int(top + (yu - 5) / 392 * (bottom - top)); };
    for (int d = -3; d <= 3; ++d)
    {
        found.dFacilityLine = std::max(found.dFacilityLine, rowShare(py(63) + d, px(40), px(400)));
        found.dLabelBoxTop = std::max(found.dLabelBoxTop, rowShare(py(387) + d, px(382), px(406)));
        found.dLabelBoxLeft = std::max(found.dLabelBoxLeft, columnShare(px(380) + d, py(389), py(395)));
    }
    return found;
}

// The page itself in a picture of the preview: the white area.
QImage PageOf(const QImage& shot)
{
    QRect page;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x)
            if (shot.pixelColor(x, y) == Qt::white)
                page |= QRect(x, y, 1, 1);
    return shot.copy(page);
}
} // namespace

TEST_F(ProtocolView, ThePreviewShowsTheThinBoxesThatThePdfHas)
{
    if (Pdftoppm().isEmpty())
        GTEST_SKIP() << "pdftoppm (poppler-utils) is not installed: the PDF's pages were not rendered";
    pf::AppPrinter().setPageSize(QPageSize(QPageSize::A4));
    m_pView->resize(1000, 700);
    QTemporaryDir dir;
    const QString pdf = dir.filePath("protocol.pdf");
    ASSERT_TRUE(pf::PrintViewToPdf(*m_pView, pdf.toStdString()));
    QProcess render;
    render.start(Pdftoppm(), {"-f", "1", "-l", "1", "-scale-to", "1000", "-png", pdf, dir.filePath("page")});
    ASSERT_TRUE(render.waitForFinished(30000));
    const QStringList pngs = QDir(dir.path()).entryList({"page*.png"}, QDir::Files, QDir::Name);
    ASSERT_EQ(pngs.size(), 1);
    const SThinBoxes inPdf = FindThinBoxes(QImage(dir.filePath(pngs[0])));

    // Page 1 in the preview, fitted into a window about as high as the PDF's picture.
    QImage previewPage;
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageLayout(pf::AppPrinter().pageLayout());
    ModalDriver driver({[&](QWidget* w)
                        {
                            RepeatLater(
                                [&, w](bool bLast)
                                {
                                    auto* preview = w->findChild<QPrintPreviewWidget*>();
                                    if (!preview || (preview->pageCount() < 8 && !bLast))
                                        return false;
                                    w->resize(900, 1100);
                                    preview->setViewMode(QPrintPreviewWidget::SinglePageView);
                                    preview->setCurrentPage(1);
                                    preview->fitInView();
                                    QApplication::processEvents();
                                    previewPage = PageOf(preview->grab().toImage());
                                    QMetaObject::invokeMethod(w, "reject", Qt::QueuedConnection);
                                    return true;
                                },
                                10000);
                        }});
    pf::PreviewView(*m_pView, printer, nullptr);
    ASSERT_FALSE(previewPage.isNull());
    SaveScreenshot(previewPage, "protocol_preview_page_1.png");
    const SThinBoxes inPreview = FindThinBoxes(previewPage);

    ASSERT_TRUE(inPdf.bFrameFound);
    ASSERT_TRUE(inPreview.bFrameFound);
    std::cout << "thin lines, PDF / preview: facility " << inPdf.dFacilityLine << " / "
              << inPreview.dFacilityLine << ", label box top " << inPdf.dLabelBoxTop << " / "
              << inPreview.dLabelBoxTop << ", left " << inPdf.dLabelBoxLeft << " / "
              << inPreview.dLabelBoxLeft << "\n";
    for (const SThinBoxes* p : {&inPdf, &inPreview})
    {
        const char* pszWhere = p == &inPdf ? "PDF" : "preview";
        EXPECT_GT(p->dFacilityLine, 0.9) << pszWhere;
        EXPECT_GT(p->dLabelBoxTop, 0.9) << pszWhere;
        EXPECT_GT(p->dLabelBoxLeft, 0.9) << pszWhere;
    }
}

TEST_F(ProtocolView, TheScreenWaitsWhilePrintingRuns)
{
    pf::PrintInfo info;
    QPrinter printer(QPrinter::HighResolution);
    info.m_pPrinter = &printer;
    info.m_bDirect = true;
    pf::RecordingDC dc;
    ASSERT_TRUE(m_pView->OnPreparePrinting(info));
    EXPECT_EQ(info.m_nMinPage, 1u);
    EXPECT_EQ(info.m_nMaxPage, 8u);
    m_pView->OnBeginPrinting(dc, info);
    EXPECT_TRUE(m_pView->IsPrinting());
    m_pView->OnDraw(dc);
    EXPECT_TRUE(dc.Calls().empty()) << "the screen page is not drawn meanwhile";
    m_pView->OnEndPrinting(dc, info);
    m_pView->OnDraw(dc);
    EXPECT_FALSE(dc.Find("Rectangle").empty());
}

TEST_F(ProtocolView, PrintPreviewShowsTheEightPagesOffscreen)
{
    m_pView->resize(1000, 700);
    QPrinter printer(QPrinter::HighResolution);
    int nShownPages = -1;
    bool bPrintingMeanwhile = false;
    ModalDriver driver({[&](QWidget* w)
                        {
                            EXPECT_NE(qobject_cast<QPrintPreviewDialog*>(w), nullptr);
                            RepeatLater(
                                [&, w](bool bLast)
                                {
                                    auto* preview = w->findChild<QPrintPreviewWidget*>();
                                    if (!preview || (preview->pageCount() < 8 && !bLast))
                                        return false;
                                    nShownPages = preview->pageCount();
                                    bPrintingMeanwhile = m_pView->IsPrinting();
                                    w->resize(900, 1000);
                                    SaveScreenshot(w->grab().toImage(), "protocol_print_preview.png");
                                    QMetaObject::invokeMethod(w, "reject", Qt::QueuedConnection);
                                    return true;
                                },
                                10000);
                        }});
    pf::PreviewView(*m_pView, printer, nullptr);
    EXPECT_EQ(nShownPages, 8);
    EXPECT_TRUE(bPrintingMeanwhile);
    EXPECT_FALSE(m_pView->IsPrinting());
    EXPECT_EQ(printer.pageLayout().orientation(), QPageLayout::Portrait);
}
