#pragma once
// A static text of the statistics pages: one line drawn from the top of its
// rectangle, left or right aligned and clipped to it. A background colour
// fills only the text's own cell, blanks included, so the blanks inside the
// status texts give the coloured fields their width; without one the text
// stands on the page's background.
#include "statistics/SlaveGridLayout.h"
#include "statistics/StatisticsPageModels.h"

#include <QWidget>
#include <string>

class QPushButton;

class CStatCell : public QWidget
{
  public:
    explicit CStatCell(QWidget* pParent, const std::string& strText = {}, bool bRight = false);

    void SetText(const std::string& strText);
    std::string Text() const { return m_strText; }
    void SetColours(const SCellColours& colours);
    const SCellColours& Colours() const { return m_colours; }

  protected:
    void paintEvent(QPaintEvent*) override;

  private:
    std::string m_strText;
    bool m_bRight;
    SCellColours m_colours;
};

// A 0xRRGGBB colour for Qt.
QColor CellColour(uint32_t nRgb);

// A layout rectangle as Qt's.
QRect GridQRect(const SGridRect& r);
// A shown cell on a page, placed at r with the page's font.
CStatCell* MakeStatCell(QWidget* pPage, const SGridRect& r, const std::string& strText, const QFont& font,
                        bool bRight = false);
// A shown push button on a page with control id nId, placed at r: never the
// default button, and reached by Tab.
QPushButton* MakeStatButton(QWidget* pPage, const SGridRect& r, const std::string& strText, unsigned nId,
                            const QFont& font);
