#include "app/MessageDlg.h"

#include <QLabel>
#include <QPainter>
#include <QWidget>
#include <algorithm>

namespace
{
constexpr int MESSAGE_ICON_POS = 10;
// The widest a message text is laid out before it wraps.
constexpr int MESSAGE_TEXT_MAX_WIDTH = 520;

void DrawMessageIcon(QPainter& painter, const QWidget& dialog, QStyle::StandardPixmap icon)
{
    const int nSize = dialog.style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, &dialog);
    painter.drawPixmap(MESSAGE_ICON_POS, MESSAGE_ICON_POS,
                       dialog.style()->standardIcon(icon, nullptr, &dialog).pixmap(nSize, nSize));
}

// The template's text control is sized for a short text: the text control
// grows to what its text needs (lines up to a readable width, then wrapped),
// the dialog is at least as wide as its caption, and the controls below the
// text (the buttons, centred) move with it.
void FitMessageDialog(pf::Dialog& dlg, unsigned nTextId)
{
    auto* pText = qobject_cast<QLabel*>(dlg.GetDlgItem(nTextId));
    QWidget* pForm = pText ? pText->parentWidget() : nullptr;
    if (!pText || !pForm)
        return;
    const QRect r = pText->geometry();
    const QSize form = pForm->size();
    const QFontMetrics fm(pText->font());
    int nNatural = 0;
    for (const QString& line : pText->text().split('\n'))
        nNatural = std::max(nNatural, fm.horizontalAdvance(line));
    int nWidth = std::clamp(nNatural + 4, r.width(), std::max(r.width(), MESSAGE_TEXT_MAX_WIDTH));
    // What the caption needs beyond the form goes to the text, so the buttons stay centred.
    nWidth = std::max(nWidth, pf::CaptionWidth(dlg) - (form.width() - r.width()));
    const int nHeight = std::max(r.height(), pText->heightForWidth(nWidth));
    const int dx = nWidth - r.width();
    const int dy = nHeight - r.height();
    if (dx == 0 && dy == 0)
        return;
    for (QWidget* w : pForm->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (w != pText && w->geometry().top() >= r.bottom())
            w->move(w->x() + dx / 2, w->y() + dy);
    pText->setGeometry(r.x(), r.y(), nWidth, nHeight);
    pForm->setMinimumSize(form.width() + dx, form.height() + dy);
    pForm->resize(form.width() + dx, form.height() + dy);
}
} // namespace

CMessageDlg::CMessageDlg(unsigned nTemplateId, QStyle::StandardPixmap icon, QWidget* pParent)
    : pf::Dialog(nTemplateId, pParent), m_icon(icon)
{
}

bool CMessageDlg::OnInitDialog()
{
    SetDlgItemText(IDC_MESSAGE_TEXT, m_strText);
    FitMessageDialog(*this, IDC_MESSAGE_TEXT);
    return true;
}

void CMessageDlg::paintEvent(QPaintEvent* e)
{
    pf::Dialog::paintEvent(e);
    QPainter painter(this);
    DrawMessageIcon(painter, *this, m_icon);
}
