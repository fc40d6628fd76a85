#pragma once
// The small self-drawn control of one slave's consecutive-error picture: a
// bar of seven boxes from the slave button model, drawn through the drawing
// context. The consecutive errors page shows one per slave and seven as its
// legend; the statistics sheet uses one, never drawn, as the tool area of its
// hold icon.
#include "statistics/SlaveButtonModel.h"

#include <QWidget>
#include <string>

class CStatisticsStore;

namespace pf
{
class DC;
}

class CSlaveButton : public QWidget
{
  public:
    CSlaveButton(const CStatisticsStore& store, QWidget* pParent = nullptr);

    // The control at that rectangle (right and bottom exclusive), or 120 x 12
    // pixels at x, y, with control id nId.
    bool Create(int left, int top, int right, int bottom, QWidget* pParent, unsigned nId);
    bool Create(int x, int y, QWidget* pParent, unsigned nId);

    // Each redraws at once, only when the value changes.
    void SetVisible(uint8_t bVisible);
    void SetPresent(uint8_t bPresent);
    void SetSlave(uint8_t nSlave) { m_nSlave = nSlave; }
    // Held figures are drawn without their colours.
    void SetHeld(bool bHeld);
    bool Held() const { return m_bHeld; }
    bool IsVisible() const { return m_bVisible != 0; }
    uint8_t Slave() const { return m_nSlave; }
    bool Present() const { return m_bPresent != 0; }
    void Redraw();
    std::string BuildTipText() const;

    // What the control draws, in client coordinates.
    void Draw(pf::DC& dc) const;

  protected:
    void paintEvent(QPaintEvent* e) override;

  private:
    const CStatisticsStore& m_store;
    uint8_t m_bVisible = 0;
    uint8_t m_bPresent = 0;
    uint8_t m_nSlave = 0;
    bool m_bHeld = false;
};
