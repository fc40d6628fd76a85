#pragma once
// The drawing context on a QPainter: a window's paint event, an image, a
// printer page or the print preview.
#include "platform/DC.h"

#include <QPainter>
#include <QRegion>

namespace pf
{
class QtDC : public DC
{
public:
    // Draws with painter, which must be painting, on its device; the
    // painter's state is put back when the context ends.
    explicit QtDC(QPainter& painter);
    // Draws with painter on device, which painter may begin later (a printer
    // before its first page): until then the context measures but draws
    // nothing.
    QtDC(QPainter& painter, QPaintDevice& device);
    ~QtDC() override;

    QPainter& Painter() { return m_painter; }
    // For a device that is shown scaled down (the print preview): lines of a
    // one-unit pen are drawn at least one pixel wide where they are shown,
    // instead of one device unit that the scaling would lose.
    void SetThinPensShownScaled(bool bScaled) { m_bThinPensScaled = bScaled; }

    int GetDeviceCaps(int nIndex) const override;

    void TextOut(int x, int y, const std::string& strText) override;
    int DrawText(const std::string& strText, Rect& rc, unsigned nFormat) override;
    void FillSolidRect(const Rect& rc, QColor color) override;
    void FillRect(const Rect& rc, const Brush& brush) override;
    void FrameRect(const Rect& rc, const Brush& brush) override;
    void Rectangle(const Rect& rc) override;
    void Polygon(const std::vector<QPoint>& points) override;
    void LineTo(int x, int y) override;
    void PlayPicture(const Picture& picture, const Rect& rc) override;

protected:
    const QPaintDevice* MetricDevice() const override { return m_pDevice; }

private:
    // False while the painter is not painting; else the clip is applied.
    bool Ready();
    void PaintRuns(const std::vector<TextRun>& runs);
    void Fill(const Rect& rcDevice, const QColor& color);

    QPainter& m_painter;
    QPaintDevice* m_pDevice;
    bool m_bSaved = false;
    bool m_bThinPensScaled = false;
    bool m_bInitialClipping = false;
    QRegion m_initialClip;
    std::optional<Rect> m_appliedClip;
};
} // namespace pf
