#include "iodata/ui/DataDigital.h"

#include "base/StringTable.h"
#include "iodata/IoDataPages.h"
#include "iodata/IoDataStore.h"
#include "iodata/ui/DataInOutSheet.h"
#include "iodata/ui/IoDataPageTools.h"

using namespace iodata_ui;

namespace
{
// Units of the layout (558 across, 384 down).
constexpr int GROUP_LEFT[2] = {6, 282};
constexpr int GROUP_WIDTH = 270;
constexpr int COLUMN_WIDTH = 133;
constexpr int HEADER_TOP = 24;
constexpr int BIT_HEADER_TOP = 40;
constexpr int ROW_TOP = 58;
constexpr int ROW_HEIGHT = 15;
constexpr int ROW_PITCH = 18;
constexpr int MODE_TOP = 356;

int ColumnLeft(int nColumn)
{
    return GROUP_LEFT[nColumn / 2] + 4 + (nColumn % 2) * COLUMN_WIDTH;
}

std::string Shown(const QLabel* p)
{
    return p ? p->text().toStdString() : std::string();
}
} // namespace

CDataDigital::CDataDigital(const CIoDataStore& store)
    : pf::TimedPage(IDD_DATA_DIGITAL, IDT_DATA_PAGE, DATA_PAGE_TICK_MS), m_store(store)
{
}

bool CDataDigital::OnInitDialog()
{
    m_strOutputMode =
        LoadResString(m_store.m_bProcessImageOutput ? IDS_IO_PROCESS_IMAGE_OUTPUT : IDS_IO_LEVEL_OUTPUT);
    m_font = PageFont();
    UseFaceBackground(this);
    const SPageScale s(rect());
    const std::string strOutput = LoadResString(IDS_IO_OUTPUT);
    const std::string strInput = LoadResString(IDS_IO_INPUT);
    const unsigned groupTexts[2] = {IDS_IO_SINGLE_A_SLAVES, IDS_IO_B_SLAVES};
    const int nGroupBottom = ROW_TOP + 15 * ROW_PITCH + ROW_HEIGHT + 5;
    for (int g = 0; g < 2; ++g)
        m_awndGroup[g] = Group(this, s.Units(GROUP_LEFT[g], 2, GROUP_LEFT[g] + GROUP_WIDTH, nGroupBottom),
                               LoadResString(groupTexts[g]));
    for (int c = 0; c < 4; ++c)
    {
        const int x = ColumnLeft(c);
        m_awndOutputHeader[c] = Text(this, s.Units(x + 24, HEADER_TOP, x + 74, HEADER_TOP + ROW_HEIGHT),
                                     strOutput, Qt::AlignRight);
        m_awndInputHeader[c] = Text(this, s.Units(x + 78, HEADER_TOP, x + 128, HEADER_TOP + ROW_HEIGHT),
                                    strInput, Qt::AlignRight);
        m_awndBitHeader[2 * c] =
            Text(this, s.Units(x + 24, BIT_HEADER_TOP, x + 74, BIT_HEADER_TOP + ROW_HEIGHT), "3 2 1 0",
                 Qt::AlignRight);
        m_awndBitHeader[2 * c + 1] =
            Text(this, s.Units(x + 78, BIT_HEADER_TOP, x + 128, BIT_HEADER_TOP + ROW_HEIGHT), "3 2 1 0",
                 Qt::AlignRight);
    }
    for (unsigned k = 0; k < 64; ++k)
    {
        const int x = ColumnLeft(static_cast<int>(k / 16));
        const int y = ROW_TOP + static_cast<int>(k % 16) * ROW_PITCH;
        m_awndAddress[k] =
            Text(this, s.Units(x + 2, y, x + 24, y + ROW_HEIGHT), IoAddressLabel(k), Qt::AlignLeft);
        m_awndOutputBits[k] = Text(this, s.Units(x + 24, y, x + 74, y + ROW_HEIGHT), "", Qt::AlignRight);
        m_awndInputBits[k] = Text(this, s.Units(x + 78, y, x + 128, y + ROW_HEIGHT), "", Qt::AlignRight);
    }
    m_wndModeLabel =
        Text(this, s.Units(GROUP_LEFT[0], MODE_TOP, GROUP_LEFT[0] + GROUP_WIDTH, MODE_TOP + ROW_HEIGHT),
             strOutput + " :", Qt::AlignRight);
    m_wndModeText =
        Text(this, s.Units(GROUP_LEFT[1], MODE_TOP, GROUP_LEFT[1] + GROUP_WIDTH, MODE_TOP + ROW_HEIGHT),
             m_strOutputMode, Qt::AlignLeft);
    return true;
}

void CDataDigital::Refresh()
{
    if (!TimerRunning() || !m_pSheet || !IsCreated())
        return;
    const bool bInvert = m_store.m_bProcessImageOutput != 0;
    for (unsigned k = 0; k < 64; ++k)
    {
        const SDigitalTexts t = DigitalEntryTexts(m_pSheet->Poll(), k, bInvert);
        m_awndOutputBits[k]->setText(QString::fromStdString(t.strOutput));
        m_awndInputBits[k]->setText(QString::fromStdString(t.strInput));
    }
}

std::string CDataDigital::OutputBits(unsigned nEntry) const
{
    return nEntry < 64 ? Shown(m_awndOutputBits[nEntry]) : std::string();
}

std::string CDataDigital::InputBits(unsigned nEntry) const
{
    return nEntry < 64 ? Shown(m_awndInputBits[nEntry]) : std::string();
}

std::string CDataDigital::AddressLabel(unsigned nEntry) const
{
    return nEntry < 64 ? Shown(m_awndAddress[nEntry]) : std::string();
}

std::string CDataDigital::OutputModeText() const
{
    return Shown(m_wndModeText);
}
