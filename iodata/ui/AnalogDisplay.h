#pragma once
// The small controls of the analog data page: a striped bar graph of one
// signed 16-bit value (green, red while the channel is flagged), the value
// as a number, a channel made of a bar above a number, and the row of four
// channels of one analog slave behind its label "I:" or "O:". The page
// pushes values, active states and alarms in; a channel repaints at once,
// and only when one of them changed. Bars and numbers paint through the
// drawing context, so tests record what they draw.
#include "iodata/AnalogChannelModel.h"
#include "iodata/AnalogLayout.h"
#include "platform/DC.h"

#include <QLabel>
#include <QWidget>
#include <cstdint>
#include <string>

class CAnalogBar : public QWidget
{
  public:
    explicit CAnalogBar(QWidget* pParent = nullptr);

    // Over rc in the parent; clears value, active, drawn-active and alarm
    // state and takes the client rectangle.
    bool Create(const pf::Rect& rc, QWidget* pParent);
    // Stored only; the channel repaints.
    void SetValue(int16_t nValue) { m_nValue = nValue; }
    void SetActive(uint8_t bActive) { m_bActive = bActive; }
    void SetAlarm(uint8_t bAlarm) { m_bAlarm = bAlarm; }

    // One paint into the client rectangle.
    void Paint(pf::DC& dc);

    int16_t m_nValue = 0;
    pf::Rect m_rcClient;
    uint8_t m_bActive = 0;
    uint8_t m_bDrawnActive = 0;
    uint8_t m_bAlarm = 0;

  protected:
    void paintEvent(QPaintEvent* e) override;
};

class CAnalogValueText : public QWidget
{
  public:
    explicit CAnalogValueText(QWidget* pParent = nullptr);

    bool Create(const pf::Rect& rc, QWidget* pParent);
    // The font of the numbers: the face at the largest height from 14 down
    // to 8 whose widest number fits nWidth pixels.
    static pf::Font ValueFont(int nWidth);
    // Stored padded to seven characters (an empty text stays empty).
    void SetText(const std::string& strText) { m_strText = PadAnalogValueText(strText); }
    void SetActive(uint8_t bActive) { m_bActive = bActive; }

    void Paint(pf::DC& dc);

    pf::Font m_font;
    uint8_t m_bActive = 0;
    std::string m_strText;
    QColor m_crText;

  protected:
    void paintEvent(QPaintEvent* e) override;
};

// Not a window of its own: a bar and a number made as children of the
// parent window it is given.
class CAnalogChannel
{
  public:
    CAnalogChannel() = default;
    CAnalogChannel(const CAnalogChannel&) = delete;
    CAnalogChannel& operator=(const CAnalogChannel&) = delete;

    // The channel at (x, y): a bar nWidth x 6 with the number nWidth x 11 below it.
    bool Create(int x, int y, QWidget* pParent, int nWidth = 36);
    void SetValue(int16_t nValue);
    void SetActive(uint8_t bActive);
    void SetAlarm(uint8_t bAlarm);
    // Both controls repainted now, the number first.
    void Redraw();

    CAnalogChannelModel m_model;
    pf::Rect m_rcChannel;
    pf::Rect m_rcBar;
    pf::Rect m_rcText;
    CAnalogBar m_bar;
    CAnalogValueText m_text;
};

class CAnalogSlaveDisplay : public QWidget
{
  public:
    explicit CAnalogSlaveDisplay(QWidget* pParent = nullptr);

    // The four channels from (x + 12, y), 38 pixels apart, and the label at
    // x - 2, or where layout puts them; the label's letter is the first of
    // the input or output string.
    bool Create(int x, int y, QWidget* pParent, bool bInput, const SAnalogLayout& layout = {});
    static QFont LabelFont();
    static std::string LabelText(bool bInput);
    void SetValues(int16_t a0, int16_t a1, int16_t a2, int16_t a3);
    void SetActive(uint8_t b0, uint8_t b1, uint8_t b2, uint8_t b3);
    void SetAlarm(uint8_t b0, uint8_t b1, uint8_t b2, uint8_t b3);

    CAnalogChannel m_aChannel[4];
    QLabel m_wndLabel;
    QFont m_font;
    pf::Rect m_rcDisplay;
};
