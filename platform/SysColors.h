#pragma once
// The system colours by the framework's names, taken from the palette of the
// application (or of a widget), so that owner-drawn controls follow the style.
#include <QColor>

class QWidget;

namespace pf
{
enum SysColor
{
    COLOR_WINDOW,        // background of edits and lists
    COLOR_WINDOWTEXT,    // text on it
    COLOR_BTNFACE,       // buttons, dialogs, tabs (also COLOR_3DFACE)
    COLOR_BTNTEXT,       // text on them
    COLOR_HIGHLIGHT,     // selected items
    COLOR_HIGHLIGHTTEXT, // text of selected items
    COLOR_GRAYTEXT,      // disabled text
    COLOR_BTNHIGHLIGHT,  // the light edge of a raised control (also COLOR_3DHILIGHT)
    COLOR_3DLIGHT,       // the edge inside that
    COLOR_BTNSHADOW,     // the shaded edge (also COLOR_3DSHADOW)
    COLOR_3DDKSHADOW     // the dark outer edge
};
constexpr SysColor COLOR_3DFACE = COLOR_BTNFACE;
constexpr SysColor COLOR_3DHILIGHT = COLOR_BTNHIGHLIGHT;
constexpr SysColor COLOR_3DSHADOW = COLOR_BTNSHADOW;

// From the application's palette.
QColor GetSysColor(SysColor nIndex);
// From the palette of pWidget (the application's when null).
QColor GetSysColor(SysColor nIndex, const QWidget* pWidget);
} // namespace pf
