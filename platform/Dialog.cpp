#include "platform/Dialog.h"
#include "platform/ControlIds.h"
#include "platform/Resources.h"

#include <QAbstractButton>
#include <QVBoxLayout>

namespace pf
{
Dialog::Dialog(unsigned nTemplateId, QWidget* pParent)
    : QDialog(pParent), m_timers([this](unsigned nId) { OnTimer(nId); })
{
    SetFixedDialogFrame(*this);
    if (nTemplateId != 0)
    {
        m_pTemplate = LoadDialogTemplate(nTemplateId, this);
        if (m_pTemplate)
        {
            auto* layout = new QVBoxLayout(this);
            layout->setContentsMargins(0, 0, 0, 0);
            layout->addWidget(m_pTemplate);
            // A dialog has the size of its template (or what its code makes
            // of it): nothing to resize, minimise or maximise.
            layout->setSizeConstraint(QLayout::SetFixedSize);
            setWindowTitle(m_pTemplate->windowTitle());
            // Buttons with the ids of OK and Cancel end the dialog.
            if (auto* ok = qobject_cast<QAbstractButton*>(GetDlgItem(1)))
                connect(ok, &QAbstractButton::clicked, this, [this] { OnOK(); });
            if (auto* cancel = qobject_cast<QAbstractButton*>(GetDlgItem(2)))
                connect(cancel, &QAbstractButton::clicked, this, [this] { OnCancel(); });
        }
    }
}

void SetFixedDialogFrame(QWidget& window)
{
    // A title with the system menu and a close box only; without the
    // customising hint a window manager adds the minimise and maximise boxes.
    window.setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
}

int CaptionWidth(const QWidget& window)
{
    // The title bar's font is often bolder than the window's; beside the
    // caption stand the window's icon and its close box.
    QFont font = window.font();
    font.setBold(true);
    return QFontMetrics(font).horizontalAdvance(window.windowTitle()) + 96;
}

Dialog::~Dialog()
{
    m_timers.KillAll();
}

int Dialog::DoModal()
{
    if (!OnInitDialog())
        return -1;
    m_bRunning = true;
    int nResult = exec();
    m_bRunning = false;
    m_timers.KillAll();
    return nResult;
}

void Dialog::EndDialog(int nResult)
{
    done(nResult);
}

QWidget* Dialog::GetDlgItem(unsigned nId) const
{
    return FindControl(this, nId);
}

void Dialog::SetControlId(QWidget* pControl, unsigned nId)
{
    pf::SetControlId(pControl, nId);
}

std::string Dialog::GetDlgItemText(unsigned nId) const
{
    return ControlText(GetDlgItem(nId));
}

void Dialog::SetDlgItemText(unsigned nId, const std::string& text)
{
    SetControlText(GetDlgItem(nId), text);
}
} // namespace pf
