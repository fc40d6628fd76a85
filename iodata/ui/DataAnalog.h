#pragma once
// The analog data page of the I/O data window: for every analog slave at
// addresses 1 to 31 an input and an output row of four channels, bars with
// numbers; the slave's ID2 code chooses the row and the channels in use,
// and flagged channels are red. Placed at fixed pixel offsets in four
// columns of eight rows, the first row of the first column holding the
// legends.
#include "iodata/ui/AnalogDisplay.h"
#include "platform/PropertySheet.h"

#include <QFrame>
#include <QLabel>
#include <cstdint>

class CDataInOutSheet;

constexpr unsigned IDD_DATA_ANALOG = 252;

// The legend: the text before a tab at the left, the text after it at the
// next tab stop (every eight average character widths).
class CTabbedText : public QWidget
{
  public:
    CTabbedText(const std::string& strText, QWidget* pParent);
    std::string Text() const { return m_strText; }

  protected:
    void paintEvent(QPaintEvent* e) override;

  private:
    std::string m_strText;
};

class CDataAnalog : public pf::PropertyPage
{
  public:
    CDataAnalog();

    void SetSheet(CDataInOutSheet* pSheet) { m_pSheet = pSheet; }
    // The displays from the sheet's buffers; nothing while another page is active.
    void Refresh();

    bool OnInitDialog() override;
    void OnSetActive() override { m_bActive = 1; }
    bool OnKillActive() override
    {
        m_bActive = 0;
        return true;
    }

    uint8_t m_bActive = 0;
    CAnalogSlaveDisplay m_aInputDisplay[32];
    CAnalogSlaveDisplay m_aOutputDisplay[32];
    QLabel* m_awndAddress[32] = {};
    QFrame* m_awndRowLine[7] = {};
    QFrame* m_awndColumnLine[4] = {};
    QFrame* m_wndFrame = nullptr;
    CTabbedText* m_wndInputLegend = nullptr;
    CTabbedText* m_wndOutputLegend = nullptr;
    QFont m_font;
    CDataInOutSheet* m_pSheet = nullptr;
    // Where each slave's texts and channels go in its column.
    SAnalogLayout m_layout;
};

// The widest address label in addressFont, letter label and number of the page.
SAnalogTextWidths MeasureAnalogTexts(const QFont& addressFont);
