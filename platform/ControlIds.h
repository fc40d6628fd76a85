#pragma once
// Controls by id. Every control of a dialog, sheet or page carries its id in
// the "ctrlId" property, whether it came from a template (a Designer form of
// the resources) or was made in code. A property page is a scope of its own:
// searching its sheet does not descend into it, so a page's control 1 is not
// the sheet's OK button.
#include <string>

class QWidget;

namespace pf
{
void SetControlId(QWidget* pControl, unsigned nId);
// The control's id; 0 when it has none.
unsigned ControlId(const QWidget* pControl);
// The first control below pRoot (breadth first) with id nId, or null.
QWidget* FindControl(const QWidget* pRoot, unsigned nId);
// Makes pWidget a scope of its own for FindControl from above.
void SetControlScope(QWidget* pWidget);

// The text of an edit, label, button, combo box or text box; empty for others.
std::string ControlText(const QWidget* pControl);
void SetControlText(QWidget* pControl, const std::string& text);
} // namespace pf
