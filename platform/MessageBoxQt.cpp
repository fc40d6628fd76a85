#include "base/MessageBox.h"
#include "platform/Dialog.h"

#include <QApplication>
#include <QGridLayout>
#include <QMessageBox>
#include <QMetaObject>
#include <QThread>

namespace pf
{
namespace
{
int ShowBox(const MessageBoxRequest& req)
{
    QMessageBox box;
    box.setText(QString::fromStdString(req.text));
    box.setWindowTitle(req.caption.empty() ? QApplication::applicationName() : QString::fromStdString(req.caption));
    switch (req.icon)
    {
    case MbIcon::Information:
        box.setIcon(QMessageBox::Information);
        break;
    case MbIcon::Exclamation:
        box.setIcon(QMessageBox::Warning);
        break;
    case MbIcon::Stop:
        box.setIcon(QMessageBox::Critical);
        break;
    case MbIcon::Question:
        box.setIcon(QMessageBox::Question);
        break;
    case MbIcon::None:
        break;
    }
    switch (req.buttons)
    {
    case MbButtons::Ok:
        box.setStandardButtons(QMessageBox::Ok);
        break;
    case MbButtons::OkCancel:
        box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
        break;
    case MbButtons::YesNo:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        break;
    case MbButtons::YesNoCancel:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        break;
    case MbButtons::RetryCancel:
        box.setStandardButtons(QMessageBox::Retry | QMessageBox::Cancel);
        break;
    }
    pf::SetFixedDialogFrame(box);
    if (req.topmost)
        box.setWindowFlag(Qt::WindowStaysOnTopHint);
    // A short text gives a narrow box, whose title bar would show its
    // caption as "..." only: the box is at least as wide as the caption.
    if (auto* pGrid = qobject_cast<QGridLayout*>(box.layout()))
        pGrid->addItem(new QSpacerItem(pf::CaptionWidth(box), 0, QSizePolicy::Minimum, QSizePolicy::Fixed),
                       pGrid->rowCount(), 0, 1, pGrid->columnCount());
    switch (box.exec())
    {
    case QMessageBox::Ok:
        return IDOK;
    case QMessageBox::Yes:
        return IDYES;
    case QMessageBox::No:
        return IDNO;
    case QMessageBox::Retry:
        return IDRETRY;
    default:
        return IDCANCEL;
    }
}

// From another thread the box is shown on the user-interface thread and the
// caller waits for the answer.
int Present(const MessageBoxRequest& req)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || !qobject_cast<QApplication*>(app))
        return IDCANCEL;
    if (QThread::currentThread() == app->thread())
        return ShowBox(req);
    int result = IDCANCEL;
    QMetaObject::invokeMethod(
        app, [&] { result = ShowBox(req); }, Qt::BlockingQueuedConnection);
    return result;
}
} // namespace

void InstallWindowMessageBoxes()
{
    SetMessageBoxPresenter(&Present);
}
} // namespace pf
