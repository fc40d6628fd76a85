#include "app/MainStatusBar.h"

#include <QLabel>
#include <QPainter>
#include <QResizeEvent>

namespace
{
// The bar moves its text control out of the way of the panes on the right.
constexpr int kTextControlMinBarWidth = 350;
constexpr int kTextControlRightGap = 130;
constexpr int kMaxMessage = 2047;
} // namespace

QFont MakeStatusFont()
{
    QFont font(QStringLiteral("MS Sans Sherif"));
    font.setStyleHint(QFont::SansSerif);
    font.setWeight(QFont::Normal);
    // A cell height of 14 pixels leaves about 12 for the characters.
    font.setPixelSize(12);
    return font;
}

// Paints the drawn texts above the panes and lets the mouse through.
class CMainStatusBar::CDrawLayer : public QWidget
{
  public:
    explicit CDrawLayer(CMainStatusBar* pBar) : QWidget(pBar), m_pBar(pBar)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
    }

  protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setFont(m_pBar->m_drawFont);
        const QColor back = palette().color(QPalette::Button);
        painter.setPen(palette().color(QPalette::ButtonText));
        QFontMetrics fm(m_pBar->m_drawFont);
        for (const SBarText& t : m_pBar->m_drawn)
        {
            QString text = QString::fromStdString(t.text);
            QRect cell(t.x, t.y, fm.horizontalAdvance(text), fm.height());
            painter.fillRect(cell, back);
            painter.drawText(cell, Qt::AlignLeft | Qt::AlignTop | Qt::TextDontClip, text);
        }
    }

  private:
    CMainStatusBar* m_pBar;
};

CMainStatusBar::CMainStatusBar(QWidget* pParent) : pf::StatusBar(pParent), m_font(MakeStatusFont())
{
    m_drawFont = m_font;
}

int CMainStatusBar::OnCreate()
{
    setFont(m_font);
    m_pTextControl = new QLabel(this);
    m_pTextControl->setProperty("ctrlId", IDC_STATUS_TEXT);
    m_pTextControl->setFont(m_font);
    m_pTextControl->setText(QString());
    m_pTextControl->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_pTextControl->setGeometry(rect());
    m_pTextControl->show();
    m_pLayer = new CDrawLayer(this);
    m_pLayer->setGeometry(rect());
    m_pLayer->show();
    m_pLayer->raise();
    // The framework's messages (menu help, tool tips) go to the text control.
    connect(this, &QStatusBar::messageChanged, this, [this](const QString& text) { OnMessageChanged(text); });
    return 0;
}

void CMainStatusBar::OnMessageChanged(const QString& text)
{
    if (m_bTakingMessage)
        return;
    m_strMessage = text.left(kMaxMessage);
    if (!text.isEmpty())
    {
        // The bar itself would draw the message over the panes.
        m_bTakingMessage = true;
        clearMessage();
        m_bTakingMessage = false;
    }
    PlaceTextControl();
}

void CMainStatusBar::PlaceTextControl()
{
    if (!m_pTextControl)
        return;
    QRect r = rect();
    if (r.width() > kTextControlMinBarWidth)
    {
        r.setRight(r.right() - kTextControlRightGap);
        m_pTextControl->setGeometry(r);
        m_pTextControl->setText(QStringLiteral(" ") + MessageText());
    }
    else
    {
        m_pTextControl->setGeometry(r.left(), r.top(), 0, r.height());
        m_pTextControl->setText(QString());
    }
    if (m_pLayer)
        m_pLayer->raise();
}

void CMainStatusBar::ShowFlyByHelp(const QString& strPrompt)
{
    // Held here rather than as the bar's own message, which would hide the
    // message pane and draw over the panes.
    m_strMessage = strPrompt.left(kMaxMessage);
    PlaceTextControl();
}

void CMainStatusBar::SetIdleText(const QString& strIdle)
{
    m_strIdle = strIdle.left(kMaxMessage);
    PlaceTextControl();
}

void CMainStatusBar::resizeEvent(QResizeEvent* e)
{
    pf::StatusBar::resizeEvent(e);
    if (m_pLayer)
        m_pLayer->setGeometry(rect());
    // Whatever was drawn belongs to the old pane places.
    Erase();
    PlaceTextControl();
}

void CMainStatusBar::Erase()
{
    m_drawn.clear();
    if (m_pLayer)
        m_pLayer->update();
}

void CMainStatusBar::DrawTexts(const std::vector<SBarText>& texts, const QFont& font, bool bErase)
{
    if (bErase)
        m_drawn.clear();
    m_drawFont = font;
    for (const SBarText& t : texts)
    {
        bool bReplaced = false;
        for (SBarText& old : m_drawn)
            if (old.x == t.x && old.y == t.y)
            {
                old.text = t.text;
                bReplaced = true;
            }
        if (!bReplaced)
            m_drawn.push_back(t);
    }
    if (m_pLayer)
        m_pLayer->update();
}

SBarRect CMainStatusBar::PaneRect(int nIndex) const
{
    QRect r = GetItemRect(nIndex);
    return {r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
}
