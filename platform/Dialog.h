#pragma once
// Modal dialogs with control ids and timers by id. A dialog's controls come
// from a template (a Designer form of the resources) or are made in code;
// either way each control carries its id in the "ctrlId" property.
#include "platform/Timers.h"

#include <QDialog>
#include <string>

namespace pf
{
// The frame of every dialog and message box: a title with a close box, no
// minimise or maximise box.
void SetFixedDialogFrame(QWidget& window);
// The width a window needs for its caption to show in its title bar whole.
int CaptionWidth(const QWidget& window);

class Dialog : public QDialog
{
public:
    // nTemplateId 0: no template, the dialog builds its controls itself.
    explicit Dialog(unsigned nTemplateId = 0, QWidget* pParent = nullptr);
    ~Dialog() override;

    // Runs the dialog modally: OnInitDialog, then the modal loop; returns the
    // value given to EndDialog (IDCANCEL when closed by Esc or the close box).
    int DoModal();
    void EndDialog(int nResult);

    virtual bool OnInitDialog() { return true; }
    virtual void OnOK() { EndDialog(1); }
    virtual void OnCancel() { EndDialog(2); }
    virtual void OnTimer(unsigned) {}

    void SetTimer(unsigned nId, unsigned nMs) { m_timers.Set(nId, nMs); }
    bool KillTimer(unsigned nId) { return m_timers.Kill(nId); }

    // The control with id nId (from the template or made by SetControlId).
    QWidget* GetDlgItem(unsigned nId) const;
    template <class T> T* Item(unsigned nId) const { return qobject_cast<T*>(GetDlgItem(nId)); }
    static void SetControlId(QWidget* pControl, unsigned nId);
    std::string GetDlgItemText(unsigned nId) const;
    void SetDlgItemText(unsigned nId, const std::string& text);

    // The widget loaded from the template, or null.
    QWidget* TemplateWidget() const { return m_pTemplate; }
    bool IsRunning() const { return m_bRunning; }

protected:
    void reject() override { OnCancel(); }
    void accept() override { OnOK(); }

private:
    TimerSet m_timers;
    QWidget* m_pTemplate = nullptr;
    bool m_bRunning = false;
};
} // namespace pf
