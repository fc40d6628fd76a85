#include "platform/Dialog.h"
#include "platform/Resources.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QTextEdit>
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
    for (QWidget* w : findChildren<QWidget*>())
    {
        QVariant v = w->property("ctrlId");
        if (v.isValid() && v.toUInt() == nId)
            return w;
    }
    return nullptr;
}

void Dialog::SetControlId(QWidget* pControl, unsigned nId)
{
    pControl->setProperty("ctrlId", nId);
}

std::string Dialog::GetDlgItemText(unsigned nId) const
{
    QWidget* w = GetDlgItem(nId);
    if (auto* e = qobject_cast<QLineEdit*>(w))
        return e->text().toStdString();
    if (auto* l = qobject_cast<QLabel*>(w))
        return l->text().toStdString();
    if (auto* b = qobject_cast<QAbstractButton*>(w))
        return b->text().toStdString();
    if (auto* c = qobject_cast<QComboBox*>(w))
        return c->currentText().toStdString();
    if (auto* t = qobject_cast<QTextEdit*>(w))
        return t->toPlainText().toStdString();
    return {};
}

void Dialog::SetDlgItemText(unsigned nId, const std::string& text)
{
    QWidget* w = GetDlgItem(nId);
    QString q = QString::fromStdString(text);
    if (auto* e = qobject_cast<QLineEdit*>(w))
        e->setText(q);
    else if (auto* l = qobject_cast<QLabel*>(w))
        l->setText(q);
    else if (auto* b = qobject_cast<QAbstractButton*>(w))
        b->setText(q);
    else if (auto* c = qobject_cast<QComboBox*>(w))
        c->setEditText(q);
    else if (auto* t = qobject_cast<QTextEdit*>(w))
        t->setPlainText(q);
}
} // namespace pf
