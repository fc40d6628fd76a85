#include "platform/SysColors.h"

#include <QApplication>
#include <QPalette>
#include <QWidget>

namespace pf
{
namespace
{
QColor FromPalette(SysColor nIndex, const QPalette& pal)
{
    switch (nIndex)
    {
    case COLOR_WINDOW:
        return pal.color(QPalette::Active, QPalette::Base);
    case COLOR_WINDOWTEXT:
        return pal.color(QPalette::Active, QPalette::Text);
    case COLOR_BTNFACE:
        return pal.color(QPalette::Active, QPalette::Button);
    case COLOR_BTNTEXT:
        return pal.color(QPalette::Active, QPalette::ButtonText);
    case COLOR_HIGHLIGHT:
        return pal.color(QPalette::Active, QPalette::Highlight);
    case COLOR_HIGHLIGHTTEXT:
        return pal.color(QPalette::Active, QPalette::HighlightedText);
    case COLOR_GRAYTEXT:
        return pal.color(QPalette::Disabled, QPalette::ButtonText);
    case COLOR_BTNHIGHLIGHT:
        return pal.color(QPalette::Active, QPalette::Light);
    case COLOR_3DLIGHT:
        return pal.color(QPalette::Active, QPalette::Midlight);
    case COLOR_BTNSHADOW:
        return pal.color(QPalette::Active, QPalette::Dark);
    case COLOR_3DDKSHADOW:
        return pal.color(QPalette::Active, QPalette::Shadow);
    }
    return pal.color(QPalette::Active, QPalette::Button);
}
} // namespace

QColor GetSysColor(SysColor nIndex)
{
    return FromPalette(nIndex, QApplication::palette());
}

QColor GetSysColor(SysColor nIndex, const QWidget* pWidget)
{
    return FromPalette(nIndex, pWidget ? pWidget->palette() : QApplication::palette());
}
} // namespace pf
