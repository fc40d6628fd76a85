#include "iodata/ui/DataAnalog.h"

#include "base/StringTable.h"
#include "iodata/IoDataPages.h"
#include "iodata/ui/DataInOutSheet.h"
#include "iodata/ui/IoDataPageTools.h"
#include "platform/QtDC.h"
#include "platform/SysColors.h"

#include <QPainter>

namespace
{
constexpr int ROW_PITCH = 49;
constexpr int OUTPUT_ROW = 19; // the output row below the input row

QFrame* Line(QWidget* pPage, const QRect& rc, QFrame::Shape shape)
{
    auto* f = new QFrame(pPage);
    f->setFrameShape(shape);
    f->setFrameShadow(QFrame::Sunken);
    f->setGeometry(rc);
    f->show();
    return f;
}
} // namespace

CTabbedText::CTabbedText(const std::string& strText, QWidget* pParent) : QWidget(pParent), m_strText(strText)
{
    setFont(iodata_ui::PageFont());
}

void CTabbedText::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setFont(font());
    painter.setPen(pf::GetSysColor(pf::COLOR_BTNTEXT, this));
    const QFontMetrics fm(font());
    const std::size_t nTab = m_strText.find('\t');
    const QString before = QString::fromStdString(m_strText.substr(0, nTab));
    painter.drawText(0, fm.ascent(), before);
    if (nTab == std::string::npos)
        return;
    const int nStop = 8 * std::max(1, fm.averageCharWidth());
    const int x = (fm.horizontalAdvance(before) / nStop + 1) * nStop;
    painter.drawText(x, fm.ascent(), QString::fromStdString(m_strText.substr(nTab + 1)));
}

SAnalogTextWidths MeasureAnalogTexts(const QFont& addressFont)
{
    SAnalogTextWidths w;
    const QFontMetrics address(addressFont);
    for (int k = 1; k < 32; ++k)
        w.nAddress = std::max(w.nAddress, address.horizontalAdvance(QString::number(k) + ":"));
    const QFontMetrics letter(CAnalogSlaveDisplay::LabelFont());
    for (bool bInput : {true, false})
        w.nLetter = std::max(w.nLetter, letter.horizontalAdvance(
                                            QString::fromStdString(CAnalogSlaveDisplay::LabelText(bInput))));
    // The widest number, at most a minus and five of the widest digit, and
    // the blank that pads every number.
    const QFontMetrics value(CAnalogValueText::ValueFont(SAnalogLayout{}.nChannelWidth).ToQFont());
    QChar widest('0');
    for (char c = '1'; c <= '9'; ++c)
        if (value.horizontalAdvance(QChar(c)) > value.horizontalAdvance(widest))
            widest = QChar(c);
    w.nValue = value.horizontalAdvance(QStringLiteral("-") + QString(5, widest) + QStringLiteral(" "));
    return w;
}

CDataAnalog::CDataAnalog() : PropertyPage(IDD_DATA_ANALOG)
{
    m_layout = AnalogLayout(MeasureAnalogTexts(iodata_ui::PageFont()));
    // Four columns of it, wider than the template where the fonts need it.
    setMinimumWidth(AnalogPageWidth(m_layout, 0));
}

bool CDataAnalog::OnInitDialog()
{
    m_font = iodata_ui::PageFont();
    // The controls clear to the face colour: it is the page's.
    iodata_ui::UseFaceBackground(this);
    QRect rc = rect();
    const int left = rc.left() + 5;
    const int right = rc.left() + rc.width() - 5;
    const int top = rc.top() + 2;
    const int bottom = rc.top() + rc.height();
    const int y0 = top + 7;
    const int cw = (right - left) / 4;
    auto columnX = [&](int i) { return left + i * cw; };

    for (int k = 1; k < 32; ++k)
    {
        const int x = columnX(k / 8);
        const int y = y0 + ROW_PITCH * (k % 8);
        m_awndAddress[k] =
            iodata_ui::Text(this, QRect(x + m_layout.nAddressLeft, y, m_layout.nAddressWidth, 15),
                            std::to_string(k) + ":", Qt::AlignLeft);
        m_awndAddress[k]->setFont(m_font);
        const int xDisplay = x + m_layout.nDisplayX;
        m_aInputDisplay[k].Create(xDisplay, y, this, true, m_layout);
        m_aOutputDisplay[k].Create(xDisplay, y + OUTPUT_ROW, this, false, m_layout);
        for (CAnalogSlaveDisplay* d : {&m_aInputDisplay[k], &m_aOutputDisplay[k]})
        {
            d->SetActive(0, 0, 0, 0);
            d->SetValues(0, 0, 0, 0);
        }
    }
    for (int i = 1; i <= 7; ++i)
        m_awndRowLine[i - 1] =
            Line(this, QRect(left, y0 + ROW_PITCH * i - 10, right - left, 2), QFrame::HLine);
    for (int i = 0; i < 4; ++i)
        m_awndColumnLine[i] =
            Line(this, QRect(columnX(i) - 1, y0 - 10, 2, bottom - (y0 - 10)), QFrame::VLine);
    m_wndFrame = Line(this, QRect(left - 1, y0 - 11, right - left + 2, bottom + 1 - (y0 - 11)), QFrame::Box);
    m_wndFrame->lower();

    m_wndInputLegend = new CTabbedText(LoadResString(IDS_IO_INPUT_LEGEND), this);
    m_wndInputLegend->setGeometry(left + 20, y0 + 2, columnX(1) - 3 - (left + 20), 15);
    m_wndInputLegend->show();
    m_wndOutputLegend = new CTabbedText(LoadResString(IDS_IO_OUTPUT_LEGEND), this);
    m_wndOutputLegend->setGeometry(left + 20, y0 + 19, columnX(1) - 3 - (left + 20), 15);
    m_wndOutputLegend->show();
    return true;
}

void CDataAnalog::Refresh()
{
    if (!m_bActive || !m_pSheet || !IsCreated())
        return;
    for (unsigned n = 1; n < 32; ++n)
    {
        CAnalogSlaveDisplay& in = m_aInputDisplay[n];
        CAnalogSlaveDisplay& out = m_aOutputDisplay[n];
        const SAnalogSlaveView v = AnalogSlaveView(m_pSheet->Poll(), n);
        if (v.eRow == EAnalogRow::Blank)
        {
            in.SetActive(0, 0, 0, 0);
            out.SetActive(0, 0, 0, 0);
            continue;
        }
        // The row not used keeps its values and alarms; inactive, it shows nothing.
        CAnalogSlaveDisplay& used = v.eRow == EAnalogRow::Input ? in : out;
        CAnalogSlaveDisplay& unused = v.eRow == EAnalogRow::Input ? out : in;
        used.SetAlarm(v.abAlarm[0], v.abAlarm[1], v.abAlarm[2], v.abAlarm[3]);
        unused.SetActive(0, 0, 0, 0);
        used.SetValues(v.anValue[0], v.anValue[1], v.anValue[2], v.anValue[3]);
        used.SetActive(v.abActive[0], v.abActive[1], v.abActive[2], v.abActive[3]);
    }
}
