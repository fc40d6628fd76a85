#include "iodata/ui/DataSafety.h"

#include "base/StringTable.h"
#include "iodata/IoDataPages.h"
#include "iodata/ui/DataDigital.h"
#include "iodata/ui/DataInOutSheet.h"
#include "iodata/ui/IoDataPageTools.h"
#include "store/ConnectionStore.h"

using namespace iodata_ui;

namespace
{
// Units of the layout (558 across, 384 down).
constexpr int COLUMN_LEFT[2] = {10, 284};
constexpr int COLUMN_WIDTH = 264;
constexpr int HEADER_TOP = 24;
constexpr int ROW_TOP = 44;
constexpr int ROW_HEIGHT = 15;
constexpr int ROW_PITCH = 18;

std::string Shown(const QLabel* p)
{
    return p ? p->text().toStdString() : std::string();
}
} // namespace

CDataSafety::CDataSafety(const CConnectionStore& store)
    : pf::TimedPage(IDD_DATA_SAFETY, IDT_DATA_PAGE, DATA_PAGE_TICK_MS), m_store(store)
{
}

bool CDataSafety::OnInitDialog()
{
    m_font = PageFont();
    UseFaceBackground(this);
    const SPageScale s(rect());
    std::string strGroup = LoadResString(IDS_IO_SAFETY_GROUP);
    if (strGroup.empty())
        strGroup = LoadResString(IDS_IO_SINGLE_SLAVES);
    m_wndGroup = Group(this, s.Units(6, 2, 552, ROW_TOP + 15 * ROW_PITCH + ROW_HEIGHT + 5), strGroup);
    const std::string strHeader = LoadResString(IDS_IO_CHANNEL_STATE);
    for (int c = 0; c < 2; ++c)
    {
        const int x = COLUMN_LEFT[c];
        m_awndStateHeader[c] =
            Text(this, s.Units(x + 26, HEADER_TOP, x + COLUMN_WIDTH, HEADER_TOP + ROW_HEIGHT), strHeader,
                 Qt::AlignLeft);
    }
    for (unsigned k = 0; k < 32; ++k)
    {
        const int x = COLUMN_LEFT[k / 16];
        const int y = ROW_TOP + static_cast<int>(k % 16) * ROW_PITCH;
        if (k != 0)
            m_awndAddress[k] =
                Text(this, s.Units(x + 2, y, x + 24, y + ROW_HEIGHT), IoAddressLabel(k), Qt::AlignLeft);
        m_awndState[k] = Text(this, s.Units(x + 26, y, x + COLUMN_WIDTH, y + ROW_HEIGHT), "", Qt::AlignLeft);
    }
    return true;
}

void CDataSafety::Refresh()
{
    if (!TimerRunning() || !m_pSheet || !IsCreated())
        return;
    for (unsigned n = 1; n < 32; ++n)
        if (const auto text = SafetyStateText(m_pSheet->Poll(), n, m_store.m_nFirmwareLevel))
            m_awndState[n]->setText(QString::fromStdString(*text));
}

std::string CDataSafety::StateText(unsigned nAddress) const
{
    return nAddress < 32 ? Shown(m_awndState[nAddress]) : std::string();
}

std::string CDataSafety::AddressLabel(unsigned nAddress) const
{
    return nAddress < 32 ? Shown(m_awndAddress[nAddress]) : std::string();
}

std::string CDataSafety::GroupText() const
{
    return m_wndGroup ? m_wndGroup->title().toStdString() : std::string();
}
