#pragma once
// The in-place editor of the test-protocol view: one object for the view's
// whole life, whose window is made over a field for each edit and destroyed
// when the edit ends. A one-line field gets a line edit that scrolls
// sideways; the facility's description gets a word-wrapping editor whose
// own line wrapping is turned into hard line breaks after every change, so
// that the stored description has the lines the editor showed.
//
// The editor's text is exchanged as the protocol stores it: UTF-8, lines
// joined by CR LF. Length limits hold for what the user types (see
// FieldEditAllowed); a longer text it opens with is kept until it is edited.
#include "platform/DC.h"
#include "protocol/ProtocolFields.h"

#include <QPointer>
#include <functional>
#include <string>

class QWidget;
class QLineEdit;
class QPlainTextEdit;

// Window styles as the view asks for them.
constexpr unsigned PROTOKOL_EDIT_STYLE_DESCRIPTION = 0x50800404; // multi-line
constexpr unsigned PROTOKOL_EDIT_STYLE_SINGLE = 0x50800484;      // plus sideways scrolling
constexpr unsigned PROTOKOL_EDIT_AUTOHSCROLL = 0x80;
constexpr int PROTOKOL_EDIT_ID = 1;

class CProtokolEdit
{
  public:
    CProtokolEdit();
    ~CProtokolEdit();
    CProtokolEdit(const CProtokolEdit&) = delete;
    CProtokolEdit& operator=(const CProtokolEdit&) = delete;

    // What the editor's keys ask of the view: Escape cancels; Return in a
    // one-line field and Tab store the text (Tab then moves to the next
    // field, Shift+Tab to the previous one).
    std::function<void()> onCancel;
    std::function<void()> onReturn;
    std::function<void(bool bBackwards)> onTab;

    // Makes the window with the style over rc (client coordinates of
    // pParent) and gives it the editor's font; nMode -1 reformats the text
    // after every change. nField is the field edited, for its limits.
    bool Create(unsigned nStyle, const pf::Rect& rc, QWidget* pParent, int nMode, int nField);
    void DestroyWindow();
    bool HasWindow() const { return Window() != nullptr; }
    QWidget* Window() const;

    std::string GetWindowText() const;
    // Sets the text without reformatting it.
    void SetWindowText(const std::string& strText);
    void LimitText(int nChars) { m_nLimit = nChars; }
    int GetLimitText() const { return m_nLimit; }
    // Selects from nStart to nEnd (-1: the end), in characters with CR LF
    // as two, and scrolls the caret into view.
    void SetSel(int nStart, int nEnd);
    SFieldSelection GetSel() const;
    void SetFocus();

    int Mode() const { return m_nMode; }
    const pf::Font& EditFont() const { return m_font; }

    // After a change of the description: every line the editor wrapped by
    // itself becomes a hard line; a change that would leave the text
    // outside its limits is undone. A change runs it once the control has
    // finished with the key; SettleReflow runs one still waiting at once.
    void ReflowText();
    void SettleReflow();
    // The lengths of the lines the description editor shows.
    std::vector<int> DisplayLineLengths() const;

  private:
    void OnChange();
    void OnLineEdited();

    int m_nMode = 0;
    int m_nField = 0;
    int m_nLimit = 0;
    pf::Font m_font;
    QPointer<QLineEdit> m_pLine;
    QPointer<QPlainTextEdit> m_pText;
    bool m_bApplying = false;
    bool m_bReflowPending = false;
    // The last text and selection that held (the start of an edit, or the
    // last change that was kept).
    std::string m_strAccepted;
    SFieldSelection m_selAccepted;
};
