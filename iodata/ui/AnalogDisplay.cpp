#include "iodata/ui/AnalogDisplay.h"

#include "base/StringTable.h"
#include "iodata/IoDataPages.h"
#include "platform/QtDC.h"
#include "platform/SysColors.h"

#include <QFontMetrics>
#include <QPainter>

namespace
{
// The brushes and pens of every bar, made once, when the first bar is made;
// face and shadow keep the system colours of that moment.
struct SBarColours
{
    pf::Brush brFace{pf::GetSysColor(pf::COLOR_BTNFACE)};
    pf::Brush brShadow{pf::GetSysColor(pf::COLOR_3DDKSHADOW)};
    pf::Brush brGreen{QColor(0, 220, 0)};
    pf::Brush brRed{QColor(220, 50, 50)};
    pf::Pen penWhite{pf::PS_SOLID, 1, QColor(255, 255, 255)};
    pf::Pen penDarkGreen{pf::PS_SOLID, 1, QColor(0, 180, 0)};
    pf::Pen penDarkRed{pf::PS_SOLID, 1, QColor(150, 0, 0)};
};

SBarColours& BarColours()
{
    static SBarColours s_colours;
    return s_colours;
}

constexpr int CHANNEL_WIDTH = 36;
constexpr int BAR_HEIGHT = 6;
constexpr int CHANNEL_HEIGHT = 17;
const char* const SMALL_FACE = "MS Sans Sherif";

void Place(QWidget* w, const pf::Rect& rc, QWidget* pParent)
{
    w->setParent(pParent);
    w->setGeometry(rc.ToQRect());
    w->show();
}

// Vertical one-pixel lines at the columns an odd distance from nOrigin.
void Stripes(pf::DC& dc, int nFrom, int nTo, int nOrigin, int nTop, int nBottom)
{
    for (int x = nFrom; x < nTo; ++x)
        if ((x - nOrigin) % 2 != 0)
        {
            dc.MoveTo(x, nTop);
            dc.LineTo(x, nBottom);
        }
}
} // namespace

// ---------------------------------------------------------------- bar

CAnalogBar::CAnalogBar(QWidget* pParent) : QWidget(pParent)
{
    BarColours();
}

bool CAnalogBar::Create(const pf::Rect& rc, QWidget* pParent)
{
    m_bActive = m_bDrawnActive = m_bAlarm = 0;
    m_nValue = 0;
    Place(this, rc, pParent);
    m_rcClient = pf::Rect(0, 0, rc.Width(), rc.Height());
    return true;
}

void CAnalogBar::Paint(pf::DC& dc)
{
    SBarColours& c = BarColours();
    const pf::Rect& r = m_rcClient;
    if (m_bActive)
    {
        dc.FillRect(r, m_bAlarm ? c.brRed : c.brShadow);
        pf::Pen* pOld = dc.SelectObject(&c.penWhite);
        Stripes(dc, r.left, r.right, r.left, r.top, r.bottom);
        const SAnalogRect b = AnalogBarRect({r.left, r.top, r.right, r.bottom}, m_nValue);
        if (!b.IsEmpty())
        {
            const pf::Rect rcBar(b.left, b.top, b.right, b.bottom);
            dc.FillRect(rcBar, m_bAlarm ? c.brRed : c.brGreen);
            dc.SelectObject(m_bAlarm ? &c.penDarkRed : &c.penDarkGreen);
            Stripes(dc, b.left, b.right, r.left, b.top, b.bottom);
        }
        dc.SelectObject(pOld);
    }
    else if (m_bDrawnActive != m_bActive)
        dc.FillRect(r, c.brFace);
    m_bDrawnActive = m_bActive;
}

void CAnalogBar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    pf::QtDC dc(painter);
    Paint(dc);
}

// ---------------------------------------------------------------- number

CAnalogValueText::CAnalogValueText(QWidget* pParent) : QWidget(pParent) {}

bool CAnalogValueText::Create(const pf::Rect& rc, QWidget* pParent)
{
    m_crText = QColor(0, 0, 30);
    m_strText.clear();
    m_bActive = 0;
    Place(this, rc, pParent);
    m_font = ValueFont(CHANNEL_WIDTH);
    return true;
}

pf::Font CAnalogValueText::ValueFont(int nWidth)
{
    // Six characters fit: the face stands for a narrow one, and where the
    // one found in its place is wider, the font is made smaller.
    pf::Font font;
    for (int nHeight = 14; nHeight >= 8; --nHeight)
    {
        font.CreateFont(nHeight, 400, SMALL_FACE);
        if (QFontMetrics(font.ToQFont()).horizontalAdvance(QStringLiteral("-32768")) <= nWidth)
            break;
    }
    return font;
}

void CAnalogValueText::Paint(pf::DC& dc)
{
    pf::Font* pOld = dc.SelectObject(&m_font);
    dc.SetBkColor(pf::GetSysColor(pf::COLOR_BTNFACE));
    // Blanks over the whole control take the last number away.
    dc.TextOut(0, 0, std::string(11, ' '));
    if (m_bActive)
    {
        dc.SetTextColor(m_crText);
        dc.TextOut(0, 0, AnalogValueShown(m_strText));
    }
    if (pOld)
        dc.SelectObject(pOld);
}

void CAnalogValueText::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    pf::QtDC dc(painter);
    Paint(dc);
}

// ---------------------------------------------------------------- channel

bool CAnalogChannel::Create(int x, int y, QWidget* pParent, int nWidth)
{
    m_rcChannel = pf::Rect(x, y, x + nWidth, y + CHANNEL_HEIGHT);
    m_rcBar = pf::Rect(x, y, x + nWidth, y + BAR_HEIGHT);
    m_rcText = pf::Rect(x, y + BAR_HEIGHT, x + nWidth, y + CHANNEL_HEIGHT);
    if (!m_bar.Create(m_rcBar, pParent))
        return false;
    return m_text.Create(m_rcText, pParent);
}

void CAnalogChannel::SetValue(int16_t nValue)
{
    m_text.SetText(std::to_string(nValue));
    m_bar.SetValue(nValue);
    if (m_model.SetValue(nValue))
        Redraw();
}

void CAnalogChannel::SetActive(uint8_t bActive)
{
    m_text.SetActive(bActive);
    m_bar.SetActive(bActive);
    if (m_model.SetActive(bActive))
        Redraw();
}

void CAnalogChannel::SetAlarm(uint8_t bAlarm)
{
    m_bar.SetAlarm(bAlarm);
    if (m_model.SetAlarm(bAlarm))
        Redraw();
}

void CAnalogChannel::Redraw()
{
    m_text.repaint();
    m_bar.repaint();
}

// ---------------------------------------------------------------- slave display

CAnalogSlaveDisplay::CAnalogSlaveDisplay(QWidget* pParent) : QWidget(pParent), m_font(LabelFont()) {}

QFont CAnalogSlaveDisplay::LabelFont()
{
    QFont font(QString::fromUtf8(SMALL_FACE));
    font.setPixelSize(12);
    font.setWeight(QFont::Normal);
    return font;
}

std::string CAnalogSlaveDisplay::LabelText(bool bInput)
{
    const std::string strLetter = LoadResString(bInput ? IDS_IO_INPUT_LETTER : IDS_IO_OUTPUT_LETTER);
    // The first character, however many bytes it takes.
    std::size_t n = strLetter.empty() ? 0 : 1;
    while (n < strLetter.size() && (static_cast<unsigned char>(strLetter[n]) & 0xC0) == 0x80)
        ++n;
    return strLetter.substr(0, n) + ":";
}

bool CAnalogSlaveDisplay::Create(int x, int y, QWidget* pParent, bool bInput, const SAnalogLayout& layout)
{
    const int nChannels = x + layout.nChannelX;
    m_rcDisplay = pf::Rect(nChannels, y, nChannels + 3 * layout.nChannelPitch + layout.nChannelWidth - 2,
                           y + CHANNEL_HEIGHT);
    if (!pParent)
        return false;
    Place(this, m_rcDisplay, pParent);
    for (int k = 0; k < 4; ++k)
        m_aChannel[k].Create(nChannels + layout.nChannelPitch * k, y, pParent, layout.nChannelWidth);
    m_wndLabel.setText(QString::fromStdString(LabelText(bInput)));
    m_wndLabel.setFont(m_font);
    const int nLabel = x + layout.nLetterLeft;
    Place(&m_wndLabel, pf::Rect(nLabel, y, nLabel + layout.nLetterWidth, y + 15), pParent);
    return true;
}

void CAnalogSlaveDisplay::SetValues(int16_t a0, int16_t a1, int16_t a2, int16_t a3)
{
    const int16_t a[4] = {a0, a1, a2, a3};
    for (int k = 0; k < 4; ++k)
        m_aChannel[k].SetValue(a[k]);
}

void CAnalogSlaveDisplay::SetActive(uint8_t b0, uint8_t b1, uint8_t b2, uint8_t b3)
{
    const uint8_t b[4] = {b0, b1, b2, b3};
    for (int k = 0; k < 4; ++k)
        m_aChannel[k].SetActive(b[k]);
}

void CAnalogSlaveDisplay::SetAlarm(uint8_t b0, uint8_t b1, uint8_t b2, uint8_t b3)
{
    const uint8_t b[4] = {b0, b1, b2, b3};
    for (int k = 0; k < 4; ++k)
        m_aChannel[k].SetAlarm(b[k]);
}
