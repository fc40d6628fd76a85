#pragma once
// The tooltips of a window's controls: one tool per control, and a control's
// text is replaced in that one place (SetToolText on a control that has a
// tool changes its text, shown or not, and adds no second tool). The tip
// comes after the initial delay, after the shorter reshow delay when the
// pointer moves on from a shown tip, and goes after the auto-pop time; texts
// wider than the maximum width are broken between words.
#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <string>
#include <vector>

namespace pf
{
class ToolTips : public QObject
{
public:
    explicit ToolTips(QObject* pParent = nullptr);
    ~ToolTips() override;

    void SetDelays(int nAutoPopMs, int nInitialMs, int nReshowMs);
    // Wider texts are broken into lines; 0 or below: no limit.
    void SetMaxTipWidth(int nPixels) { m_nMaxWidth = nPixels; }
    void Activate(bool bOn);

    // The first call for a control adds its tool; later calls replace the text.
    void SetToolText(QWidget* pControl, const std::string& text);
    void RemoveTool(QWidget* pControl);
    bool HasTool(const QWidget* pControl) const;
    std::string GetToolText(const QWidget* pControl) const;
    int GetToolCount() const;
    // The control whose tip shows now, or null.
    QWidget* ShownTool() const;

protected:
    bool eventFilter(QObject* pWatched, QEvent* pEvent) override;

private:
    struct Tool
    {
        QPointer<QWidget> pControl;
        QString text;
    };
    Tool* Find(const QWidget* pControl);
    const Tool* Find(const QWidget* pControl) const;
    void Show(QWidget* pControl);
    void Hide();
    QString Wrapped(const QString& text) const;

    std::vector<Tool> m_tools;
    QTimer m_delay;
    QPointer<QWidget> m_pPending;
    QPointer<QWidget> m_pShown;
    // Since the pointer left a shown tip.
    QElapsedTimer m_tipLeft;
    int m_nAutoPop = 5000;
    int m_nInitial = 500;
    int m_nReshow = 100;
    int m_nMaxWidth = 0;
    bool m_bActive = true;
};
} // namespace pf
