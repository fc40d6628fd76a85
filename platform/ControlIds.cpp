#include "platform/ControlIds.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTextEdit>
#include <QWidget>
#include <deque>

namespace pf
{
namespace
{
constexpr const char* kIdProperty = "ctrlId";
constexpr const char* kScopeProperty = "ctrlScope";
} // namespace

void SetControlId(QWidget* pControl, unsigned nId)
{
    pControl->setProperty(kIdProperty, nId);
}

unsigned ControlId(const QWidget* pControl)
{
    QVariant v = pControl ? pControl->property(kIdProperty) : QVariant();
    return v.isValid() ? v.toUInt() : 0;
}

QWidget* FindControl(const QWidget* pRoot, unsigned nId)
{
    if (!pRoot)
        return nullptr;
    std::deque<const QWidget*> pending{pRoot};
    while (!pending.empty())
    {
        const QWidget* w = pending.front();
        pending.pop_front();
        for (QWidget* child : w->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        {
            QVariant v = child->property(kIdProperty);
            if (v.isValid() && v.toUInt() == nId)
                return child;
            if (!child->property(kScopeProperty).toBool())
                pending.push_back(child);
        }
    }
    return nullptr;
}

void SetControlScope(QWidget* pWidget)
{
    pWidget->setProperty(kScopeProperty, true);
}

std::string ControlText(const QWidget* w)
{
    if (auto* e = qobject_cast<const QLineEdit*>(w))
        return e->text().toStdString();
    if (auto* l = qobject_cast<const QLabel*>(w))
        return l->text().toStdString();
    if (auto* b = qobject_cast<const QAbstractButton*>(w))
        return b->text().toStdString();
    if (auto* c = qobject_cast<const QComboBox*>(w))
        return c->currentText().toStdString();
    if (auto* t = qobject_cast<const QTextEdit*>(w))
        return t->toPlainText().toStdString();
    return {};
}

void SetControlText(QWidget* w, const std::string& text)
{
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
