#pragma once
// The clipboard's text, as UTF-8.
#include <string>

namespace pf
{
// Replaces what the clipboard holds by the text. False when there is no
// clipboard (no application running).
bool SetClipboardText(const std::string& text);
// The clipboard's text; empty when it holds none.
std::string GetClipboardText();
} // namespace pf
