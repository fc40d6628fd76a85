#include "platform/ToolTips.h"

#include <QCursor>
#include <QEvent>
#include <QFontMetrics>
#include <QStringList>
#include <QToolTip>
#include <algorithm>

namespace pf
{
ToolTips::ToolTips(QObject* pParent) : QObject(pParent)
{
    m_delay.setSingleShot(true);
    connect(&m_delay, &QTimer::timeout, this,
            [this]
            {
                if (m_pPending)
                    Show(m_pPending);
            });
}

ToolTips::~ToolTips()
{
    for (const Tool& tool : m_tools)
        if (tool.pControl)
            tool.pControl->removeEventFilter(this);
    if (m_pShown)
        QToolTip::hideText();
}

void ToolTips::SetDelays(int nAutoPopMs, int nInitialMs, int nReshowMs)
{
    m_nAutoPop = nAutoPopMs;
    m_nInitial = nInitialMs;
    m_nReshow = nReshowMs;
}

void ToolTips::Activate(bool bOn)
{
    m_bActive = bOn;
    if (!bOn)
        Hide();
}

ToolTips::Tool* ToolTips::Find(const QWidget* pControl)
{
    auto it = std::find_if(m_tools.begin(), m_tools.end(),
                           [pControl](const Tool& t) { return t.pControl && t.pControl == pControl; });
    return it == m_tools.end() ? nullptr : &*it;
}

const ToolTips::Tool* ToolTips::Find(const QWidget* pControl) const
{
    return const_cast<ToolTips*>(this)->Find(pControl);
}

void ToolTips::SetToolText(QWidget* pControl, const std::string& text)
{
    if (!pControl)
        return;
    // Tools of controls that are gone are dropped here.
    m_tools.erase(std::remove_if(m_tools.begin(), m_tools.end(), [](const Tool& t) { return !t.pControl; }),
                  m_tools.end());
    Tool* tool = Find(pControl);
    if (!tool)
    {
        m_tools.push_back({pControl, {}});
        tool = &m_tools.back();
        pControl->installEventFilter(this);
    }
    tool->text = QString::fromStdString(text);
    if (m_pShown == pControl)
        Show(pControl);
}

void ToolTips::RemoveTool(QWidget* pControl)
{
    if (m_pShown == pControl)
        Hide();
    if (m_pPending == pControl)
        m_delay.stop();
    auto it = std::remove_if(m_tools.begin(), m_tools.end(),
                             [pControl](const Tool& t) { return !t.pControl || t.pControl == pControl; });
    m_tools.erase(it, m_tools.end());
    if (pControl)
        pControl->removeEventFilter(this);
}

bool ToolTips::HasTool(const QWidget* pControl) const
{
    return Find(pControl) != nullptr;
}

std::string ToolTips::GetToolText(const QWidget* pControl) const
{
    const Tool* tool = Find(pControl);
    return tool ? tool->text.toStdString() : std::string();
}

int ToolTips::GetToolCount() const
{
    return static_cast<int>(
        std::count_if(m_tools.begin(), m_tools.end(), [](const Tool& t) { return t.pControl; }));
}

QWidget* ToolTips::ShownTool() const
{
    return m_pShown && QToolTip::isVisible() ? m_pShown.data() : nullptr;
}

QString ToolTips::Wrapped(const QString& text) const
{
    if (m_nMaxWidth <= 0)
        return text;
    const QFontMetrics fm(QToolTip::font());
    QStringList lines;
    for (const QString& paragraph : text.split('\n'))
    {
        QString line;
        for (const QString& word : paragraph.split(' '))
        {
            QString candidate = line.isEmpty() ? word : line + ' ' + word;
            if (!line.isEmpty() && fm.horizontalAdvance(candidate) > m_nMaxWidth)
            {
                lines << line;
                line = word;
            }
            else
                line = candidate;
        }
        lines << line;
    }
    return lines.join('\n');
}

void ToolTips::Show(QWidget* pControl)
{
    const Tool* tool = Find(pControl);
    if (!m_bActive || !tool || tool->text.isEmpty() || !pControl->isVisible())
        return;
    m_pShown = pControl;
    QToolTip::showText(QCursor::pos(), Wrapped(tool->text), pControl, QRect(), m_nAutoPop);
}

void ToolTips::Hide()
{
    m_delay.stop();
    m_pPending = nullptr;
    if (m_pShown)
    {
        m_pShown = nullptr;
        QToolTip::hideText();
    }
}

bool ToolTips::eventFilter(QObject* pWatched, QEvent* pEvent)
{
    auto* pControl = qobject_cast<QWidget*>(pWatched);
    if (!pControl || !Find(pControl))
        return false;
    switch (pEvent->type())
    {
    case QEvent::Enter:
        if (m_bActive)
        {
            // Moving on from a shown tip brings the next one sooner.
            const bool bReshow =
                ShownTool() != nullptr ||
                (m_tipLeft.isValid() && m_tipLeft.elapsed() < std::max(m_nInitial, m_nReshow));
            m_pPending = pControl;
            m_delay.start(bReshow ? m_nReshow : m_nInitial);
        }
        break;
    case QEvent::Leave:
        if (m_pPending == pControl)
        {
            m_delay.stop();
            m_pPending = nullptr;
        }
        if (m_pShown == pControl)
        {
            m_tipLeft.start();
            m_pShown = nullptr;
            QToolTip::hideText();
        }
        break;
    case QEvent::MouseButtonPress:
    case QEvent::Hide:
        Hide();
        break;
    case QEvent::ToolTip:
        // The delays are ours, not the style's.
        return true;
    default:
        break;
    }
    return false;
}
} // namespace pf
