#pragma once
// The main window's status bar: five panes, its own font, the message text in
// a child text control, and the texts that the main timer draws onto the bar
// (COM port, spinner, run times, dT). Drawn texts stay until the bar is
// erased, as texts drawn onto a window do.
#include "app/StatusBarModel.h"
#include "platform/MdiFrame.h"

#include <QFont>
#include <vector>

class QLabel;

constexpr unsigned IDC_STATUS_TEXT = 0xffff;

// The status font: cell height 14, normal weight, a sans-serif face.
QFont MakeStatusFont();

class CMainStatusBar : public pf::StatusBar
{
  public:
    explicit CMainStatusBar(QWidget* pParent = nullptr);

    // Creates the text control over the bar; -1 on failure.
    int OnCreate();

    // Draws texts onto the bar with the given font on the bar's button-face
    // background; bErase first removes everything drawn before.
    void DrawTexts(const std::vector<SBarText>& texts, const QFont& font, bool bErase = false);
    void Erase();
    // What is on the bar now, in drawing order (a text drawn at the place of
    // an earlier one replaces it).
    const std::vector<SBarText>& DrawnTexts() const { return m_drawn; }

    SBarRect PaneRect(int nIndex) const;
    QLabel* TextControl() const { return m_pTextControl; }
    // The message of pane 0, as the text control shows it: a command's
    // prompt while its menu item or button is hovered, else the idle text.
    const QString& MessageText() const { return m_strMessage.isEmpty() ? m_strIdle : m_strMessage; }
    void SetIdleText(const QString& strIdle);
    void ShowFlyByHelp(const QString& strPrompt) override;

  protected:
    void resizeEvent(QResizeEvent* e) override;

  private:
    class CDrawLayer;
    friend class CDrawLayer;
    void PlaceTextControl();
    void OnMessageChanged(const QString& text);

    QFont m_font;
    QLabel* m_pTextControl = nullptr;
    CDrawLayer* m_pLayer = nullptr;
    std::vector<SBarText> m_drawn;
    QFont m_drawFont;
    QString m_strMessage;
    QString m_strIdle;
    bool m_bTakingMessage = false;
};
