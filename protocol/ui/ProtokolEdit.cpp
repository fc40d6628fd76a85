/*
 * Runs the text editor laid over a protocol field and keeps what is typed within the field's
 * limits. Create makes either a line edit or a wrapping text edit, and SetWindowText then fills it
 * and records that text and selection as the accepted state. Typing in the line edit is judged at
 * once by OnLineEdited; typing in the text edit goes through OnChange, which queues SettleReflow,
 * and ReflowText hardens the wrapped lines before judging the result. A refused change falls back
 * to the accepted state. Selections are converted between Qt's UTF-16 positions and the model's
 * characters, where a line break counts as two.
 */
#include "protocol/ui/ProtokolEdit.h"

#include "protocol/ui/ProtocolRenderer.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextDocumentLayout>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextLayout>
#include <type_traits>

namespace
{
constexpr int kEditFontHeight = 14;

// A surrogate pair counts once, through its high half: a letter followed by one emoji is three
// UTF-16 units but 2 characters.
int Chars(QStringView s)
{
    int n = 0;
    for (qsizetype i = 0; i < s.size(); ++i)
        n += !s[i].isLowSurrogate();
    return n;
}

// The UTF-16 offset of character nChar in s (its end when it has fewer).
qsizetype Utf16Offset(QStringView s, int nChar)
{
    qsizetype i = 0;
    // A high surrogate is stepped over together with the unit after it, so in a letter, an emoji
    // and a letter, character 2 is at offset 3. One at the very end advances by a single unit,
    // which keeps the offset within s.
    for (int n = 0; i < s.size() && n < nChar; ++n)
        i += s[i].isHighSurrogate() && i + 1 < s.size() ? 2 : 1;
    return i;
}

// The keys every editor window shares; the rest is the control's own.
template <class Base> class KeyedEdit : public Base
{
  public:
    explicit KeyedEdit(CProtokolEdit& owner, QWidget* pParent) : Base(pParent), m_owner(owner) {}

  protected:
    // Tab is caught here because QWidget::event treats it as focus navigation before keyPressEvent
    // would see it.
    bool event(QEvent* e) override
    {
        // Tab never types a character nor leaves the field by itself.
        if (e->type() == QEvent::KeyPress)
        {
            auto* k = static_cast<QKeyEvent*>(e);
            if ((k->key() == Qt::Key_Tab || k->key() == Qt::Key_Backtab) &&
                !(k->modifiers() & (Qt::ControlModifier | Qt::AltModifier)))
            {
                // Shift+Tab can arrive as Backtab or as Tab with Shift held; both mean backwards.
                if (m_owner.onTab)
                    m_owner.onTab(k->key() == Qt::Key_Backtab || (k->modifiers() & Qt::ShiftModifier));
                return true;
            }
        }
        return Base::event(e);
    }
    void keyPressEvent(QKeyEvent* e) override
    {
        // Escape reaches the control only when no shortcut took it.
        if (e->key() == Qt::Key_Escape && e->modifiers() == Qt::NoModifier)
        {
            if (m_owner.onCancel)
                m_owner.onCancel();
            return;
        }
        const bool bReturn = e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter;
        if (bReturn && std::is_base_of_v<QLineEdit, Base>)
        {
            if (m_owner.onReturn)
                m_owner.onReturn();
            return;
        }
        // Qt's text edit answers Shift+Return with a line separator inside the same block, which
        // GetWindowText would not write as CR LF. The plain event starts a new block instead.
        // Enter on the keypad comes this way too, as it carries a modifier of its own.
        if (bReturn && e->modifiers() != Qt::NoModifier)
        {
            // A line break is always a hard one, whatever key goes with Return.
            QKeyEvent plain(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
            Base::keyPressEvent(&plain);
            return;
        }
        Base::keyPressEvent(e);
    }

  private:
    CProtokolEdit& m_owner;
};
} // namespace

CProtokolEdit::CProtokolEdit()
{
    m_font.CreateFont(kEditFontHeight, 400, CProtocolRenderer::FontFace());
}

CProtokolEdit::~CProtokolEdit()
{
    DestroyWindow();
}

// Both members are QPointers, so this also turns null when Qt deletes the window along with its
// parent.
QWidget* CProtokolEdit::Window() const
{
    if (m_pLine)
        return m_pLine;
    return m_pText;
}

bool CProtokolEdit::Create(unsigned nStyle, const pf::Rect& rc, QWidget* pParent, int nMode, int nField)
{
    m_nMode = nMode;
    m_nField = nField;
    if (HasWindow() || !pParent)
        return false;
    QWidget* w = nullptr;
    // This bit alone picks the control: 0x50800484 contains 0x80 and gives the line edit,
    // 0x50800404 does not and gives the text edit.
    if (nStyle & PROTOKOL_EDIT_AUTOHSCROLL)
    {
        auto* pLine = new KeyedEdit<QLineEdit>(*this, pParent);
        pLine->setTextMargins(0, 0, 0, 0);
        // textEdited is emitted for the user's edits but not for setText, so filling or restoring
        // the field does not come back here.
        QObject::connect(pLine, &QLineEdit::textEdited, pLine, [this] { OnLineEdited(); });
        m_pLine = pLine;
        w = pLine;
    }
    else
    {
        auto* pText = new KeyedEdit<QPlainTextEdit>(*this, pParent);
        pText->setLineWrapMode(QPlainTextEdit::WidgetWidth);
        pText->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        pText->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // A bar that came and went would change the width available, and with it the wraps that
        // become hard breaks.
        pText->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // Each reformatting replaces the text; an undo step would only bring
        // back the soft wrap that the next change hardens again.
        pText->setUndoRedoEnabled(false);
        pText->document()->setDocumentMargin(2);
        QObject::connect(pText->document(), &QTextDocument::contentsChanged, pText, [this] { OnChange(); });
        m_pText = pText;
        w = pText;
    }
    w->setObjectName("protokolEdit");
    w->setProperty("ctrlId", PROTOKOL_EDIT_ID);
    w->setFont(m_font.ToQFont());
    w->setGeometry(rc.left, rc.top, rc.Width(), rc.Height());
    w->show();
    return true;
}

void CProtokolEdit::DestroyWindow()
{
    QWidget* w = Window();
    // Cleared before the widget is gone, so HasWindow is false at once and a new editor can be
    // created in the same key handler.
    m_pLine = nullptr;
    m_pText = nullptr;
    // A queued reflow may still arrive while the widget awaits deletion; with the flag down
    // SettleReflow ignores it.
    m_bReflowPending = false;
    if (!w)
        return;
    // The window may be destroyed from inside one of its own key handlers.
    w->hide();
    w->deleteLater();
}

std::string CProtokolEdit::GetWindowText() const
{
    if (m_pLine)
        return m_pLine->text().toStdString();
    if (!m_pText)
        return {};
    std::string strText;
    for (QTextBlock b = m_pText->document()->begin(); b.isValid(); b = b.next())
    {
        if (b != m_pText->document()->begin())
            strText += "\r\n";
        strText += b.text().toStdString();
    }
    return strText;
}

void CProtokolEdit::SetWindowText(const std::string& strText)
{
    if (m_pLine)
        m_pLine->setText(QString::fromStdString(strText));
    else if (m_pText)
    {
        // setPlainText emits contentsChanged before it returns; the flag keeps OnChange from
        // queueing a reflow for it.
        m_bApplying = true;
        // Every break, CR LF or a lone CR or LF, is a line of the editor.
        m_pText->setPlainText(QString::fromStdString(strText));
        m_bApplying = false;
    }
    // Read back rather than copied, so that later comparisons see the same form: "a\nb" in the
    // text edit is accepted as "a\r\nb".
    m_strAccepted = GetWindowText();
    m_selAccepted = GetSel();
}

SFieldSelection CProtokolEdit::GetSel() const
{
    if (m_pLine)
    {
        const QString s = m_pLine->text();
        int nStart = m_pLine->cursorPosition(), nEnd = nStart;
        if (m_pLine->hasSelectedText())
        {
            nStart = m_pLine->selectionStart();
            nEnd = m_pLine->selectionEnd();
        }
        return {Chars(QStringView(s).left(nStart)), Chars(QStringView(s).left(nEnd))};
    }
    if (!m_pText)
        return {};
    // Qt counts a block break as one position, the model as two. With lines "ab" and "cd", Qt
    // position 4 skips the first block (2 + 2) and adds one character of the second, giving 5.
    auto toModel = [&](int nPos)
    {
        int nModel = 0;
        for (QTextBlock b = m_pText->document()->begin(); b.isValid(); b = b.next())
        {
            const QString s = b.text();
            if (nPos <= b.position() + s.size())
                return nModel + Chars(QStringView(s).left(std::max(0, nPos - b.position())));
            nModel += Chars(s) + 2;
        }
        return nModel - 2;
    };
    const QTextCursor c = m_pText->textCursor();
    return {toModel(c.selectionStart()), toModel(c.selectionEnd())};
}

void CProtokolEdit::SetSel(int nStart, int nEnd)
{
    if (m_pLine)
    {
        const QString s = m_pLine->text();
        const qsizetype a = Utf16Offset(s, nStart);
        const qsizetype e = nEnd < 0 ? s.size() : Utf16Offset(s, nEnd);
        m_pLine->setSelection(static_cast<int>(a), static_cast<int>(e - a));
        return;
    }
    if (!m_pText)
        return;
    // The reverse of toModel: 5 in "ab\r\ncd" becomes 5 - 4 = 1 in the second block, which starts
    // at 3, so Qt position 4. An index between CR and LF turns negative and is clamped to the next
    // line's start; one past the end stays in the last block.
    auto toQt = [&](int nModel)
    {
        QTextBlock b = m_pText->document()->begin();
        for (; b.isValid(); b = b.next())
        {
            const QString s = b.text();
            const int nChars = Chars(s);
            if (nModel <= nChars || !b.next().isValid())
                return b.position() + static_cast<int>(Utf16Offset(s, std::max(0, nModel)));
            nModel -= nChars + 2;
        }
        return 0;
    };
    QTextCursor c = m_pText->textCursor();
    c.setPosition(toQt(nStart));
    // characterCount includes the final paragraph separator, so the last caret position is one
    // less.
    c.setPosition(nEnd < 0 ? m_pText->document()->characterCount() - 1 : toQt(nEnd), QTextCursor::KeepAnchor);
    m_pText->setTextCursor(c);
    m_pText->ensureCursorVisible();
}

void CProtokolEdit::SetFocus()
{
    if (QWidget* w = Window())
        w->setFocus(Qt::OtherFocusReason);
}

std::vector<int> CProtokolEdit::DisplayLineLengths() const
{
    std::vector<int> anLines;
    if (!m_pText)
        return anLines;
    auto* pLayout = qobject_cast<QPlainTextDocumentLayout*>(m_pText->document()->documentLayout());
    for (QTextBlock b = m_pText->document()->begin(); b.isValid(); b = b.next())
    {
        // Blocks are laid out lazily; without this, one not yet shown could have no lines to
        // measure.
        if (pLayout)
            pLayout->ensureBlockLayout(b);
        const QString s = b.text();
        const QTextLayout* l = b.layout();
        if (!l || l->lineCount() == 0)
        {
            anLines.push_back(Chars(s));
            continue;
        }
        for (int i = 0; i < l->lineCount(); ++i)
        {
            const QTextLine line = l->lineAt(i);
            // A block of ten characters wrapped after six contributes 6 and 4.
            anLines.push_back(Chars(QStringView(s).mid(line.textStart(), line.textLength())));
        }
    }
    return anLines;
}

void CProtokolEdit::OnChange()
{
    if (m_bApplying || m_nMode != -1 || !m_pText)
        return;
    // Reformatted once the control has finished with the key that changed it.
    if (m_bReflowPending)
        return;
    // Further changes before the queued call runs share that one reflow.
    m_bReflowPending = true;
    QMetaObject::invokeMethod(
        m_pText, [this] { SettleReflow(); }, Qt::QueuedConnection);
}

// Reached from the queue and directly by the view before it stores the text; whichever comes
// second finds the flag down and does nothing.
void CProtokolEdit::SettleReflow()
{
    if (m_bReflowPending)
        ReflowText();
}

void CProtokolEdit::ReflowText()
{
    m_bReflowPending = false;
    if (!m_pText)
        return;
    const std::string strText = GetWindowText();
    const SFieldSelection sel = GetSel();
    // Lengths, text and selection must all describe the same state, so they are taken before the
    // document is touched. The limits are then checked on the text with its new breaks.
    SReflowResult r = ::ReflowText(DisplayLineLengths(), strText, sel);
    if (!FieldEditAllowed(m_nField, m_nLimit, m_strAccepted, r.strText))
    {
        r.strText = m_strAccepted;
        r.sel = m_selAccepted;
    }
    if (r.strText != strText || !(r.sel == sel))
    {
        // Replaced where it stands: the editor keeps its scroll position.
        QScrollBar* bar = m_pText->verticalScrollBar();
        const int nScroll = bar->value();
        m_bApplying = true;
        m_pText->setPlainText(QString::fromStdString(r.strText));
        m_bApplying = false;
        // Restored before SetSel, which then scrolls further if the caret would be out of view.
        bar->setValue(nScroll);
        SetSel(r.sel.nStart, r.sel.nEnd);
    }
    m_strAccepted = r.strText;
    m_selAccepted = r.sel;
}

void CProtokolEdit::OnLineEdited()
{
    if (!m_pLine)
        return;
    const std::string strText = GetWindowText();
    if (FieldEditAllowed(m_nField, m_nLimit, m_strAccepted, strText))
    {
        m_strAccepted = strText;
        m_selAccepted = GetSel();
        return;
    }
    // Too long: the edit is refused and the field stays as it was.
    m_pLine->setText(QString::fromStdString(m_strAccepted));
    // setText leaves the caret at the end, so it is put back where the last accepted state had it.
    const QString s = m_pLine->text();
    m_pLine->setCursorPosition(static_cast<int>(Utf16Offset(s, m_selAccepted.nEnd)));
}
