#pragma once
// What the digital and safety pages share: their font, their proportional
// layout (vertical measures in 384ths of the page's height less 20 pixels,
// horizontal ones in 558ths of its width) and the plain texts and group
// boxes they place with it.
#include <QFont>
#include <QGroupBox>
#include <QLabel>
#include <QRect>
#include <string>

namespace iodata_ui
{
// The digital and safety pages' repaint timer, running while the page is shown.
constexpr unsigned IDT_DATA_PAGE = 3;
constexpr unsigned DATA_PAGE_TICK_MS = 290;

// The pages' control font: the dialog face at its smallest size.
QFont PageFont();

struct SPageScale
{
    explicit SPageScale(const QRect& rcClient);
    int X(int nUnits) const { return m_nLeft + nUnits * m_nWidth / 558; }
    int Y(int nUnits) const { return m_nTop + nUnits * m_nHeight / 384; }
    // The rectangle of units (l, t) to (r, b).
    QRect Units(int l, int t, int r, int b) const { return QRect(X(l), Y(t), X(r) - X(l), Y(b) - Y(t)); }

    int m_nLeft, m_nTop, m_nWidth, m_nHeight;
};

// The page's background in the face colour that its controls paint with.
void UseFaceBackground(QWidget* pPage);

QLabel* Text(QWidget* pPage, const QRect& rc, const std::string& strText, Qt::Alignment align);
QGroupBox* Group(QWidget* pPage, const QRect& rc, const std::string& strText);
} // namespace iodata_ui
