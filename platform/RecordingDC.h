#pragma once
// A drawing context that draws nothing and records every call: tests ask it
// what was drawn where (in device pixels, by the same rules as the painting
// context) without comparing pixels.
#include "platform/DC.h"

#include <QImage>

namespace pf
{
struct DrawCall
{
    std::string op;            // the member called: "TextOut", "Rectangle", "SelectFont", "SetBkColor", ...
    std::vector<int> args;     // its numeric arguments as given; colours as 0xRRGGBB
    std::string text;          // its text: the string drawn, a font's face, a picture's name
    Rect device;               // what it covers in device pixels (right and bottom exclusive)
    std::vector<TextRun> runs; // the text cells it drew
    // The state it drew with.
    Pen pen;
    Brush brush;
    Font font;
    QColor textColor;
    QColor bkColor;
    int nBkMode = OPAQUE;
    std::optional<Rect> clip;
};

class RecordingDC : public DC
{
public:
    // A surface of size pixels at nDpi pixels per inch; text is measured as
    // on an image of that size.
    explicit RecordingDC(QSize size = QSize(1000, 1500), int nDpi = 96);

    const std::vector<DrawCall>& Calls() const { return m_calls; }
    // The calls of one kind, in order.
    std::vector<DrawCall> Find(const std::string& op) const;
    // Every text drawn (each line of DrawText on its own), in order.
    std::vector<std::string> Texts() const;
    void Clear() { m_calls.clear(); }

    Font* SelectObject(Font* pFont) override;
    Pen* SelectObject(Pen* pPen) override;
    Brush* SelectObject(Brush* pBrush) override;
    QColor SetTextColor(QColor color) override;
    QColor SetBkColor(QColor color) override;
    int SetBkMode(int nMode) override;
    unsigned SetTextAlign(unsigned nFlags) override;
    int SetMapMode(int nMode) override;
    QPoint SetViewportOrg(int x, int y) override;
    QSize SetViewportExt(int cx, int cy) override;
    QPoint SetWindowOrg(int x, int y) override;
    QSize SetWindowExt(int cx, int cy) override;
    int SaveDC() override;
    bool RestoreDC(int nSavedDC) override;
    void IntersectClipRect(const Rect& rc) override;
    void RemoveClip() override;

    int GetDeviceCaps(int nIndex) const override;

    void TextOut(int x, int y, const std::string& strText) override;
    int DrawText(const std::string& strText, Rect& rc, unsigned nFormat) override;
    void FillSolidRect(const Rect& rc, QColor color) override;
    void FillRect(const Rect& rc, const Brush& brush) override;
    void FrameRect(const Rect& rc, const Brush& brush) override;
    void Rectangle(const Rect& rc) override;
    void Polygon(const std::vector<QPoint>& points) override;
    QPoint MoveTo(int x, int y) override;
    void LineTo(int x, int y) override;
    void PlayPicture(const Picture& picture, const Rect& rc) override;

protected:
    const QPaintDevice* MetricDevice() const override { return &m_measure; }

private:
    DrawCall& Record(std::string op, std::vector<int> args, std::string text = {}, Rect device = {});

    QSize m_size;
    int m_nDpi;
    QImage m_measure;
    std::vector<DrawCall> m_calls;
};
} // namespace pf
