#include "trace/ui/TriggerPointDlg.h"

#include "base/MessageBox.h"
#include "trace/TraceHost.h"
#include "trace/ui/TraceDlg.h"

#include <QLineEdit>

CTriggerPointDlg::CTriggerPointDlg(CMainFrameData& data, QWidget* pParent)
    : pf::Dialog(IDD_TRIGGER_POINT, pParent), m_edit(data)
{
    if (auto* e = Item<QLineEdit>(IDC_FRAMES_BEFORE_TRIGGER))
        connect(e, &QLineEdit::textChanged, this,
                [this](const QString& text)
                {
                    if (!m_bChanging)
                        m_edit.OnChangeFramesBeforeTrigger(text.toStdString());
                });
    if (auto* e = Item<QLineEdit>(IDC_MAX_FRAMES))
        connect(e, &QLineEdit::textChanged, this,
                [this, e](const QString& text)
                {
                    if (m_bChanging)
                        return;
                    const QString shown =
                        QString::fromStdString(m_edit.OnChangeMaxFrames(text.toStdString()));
                    if (shown != text)
                    {
                        m_bChanging = true;
                        e->setText(shown);
                        m_bChanging = false;
                    }
                });
}

bool CTriggerPointDlg::OnInitDialog()
{
    m_bChanging = true;
    SetDlgItemText(IDC_MAX_FRAMES, m_edit.m_strMaxFrames);
    SetDlgItemText(IDC_FRAMES_BEFORE_TRIGGER, m_edit.FramesBeforeText());
    m_bChanging = false;
    return true;
}

void CTriggerPointDlg::OnOK()
{
    m_edit.OnChangeFramesBeforeTrigger(GetDlgItemText(IDC_FRAMES_BEFORE_TRIGGER));
    const bool bReopen = m_edit.OnOK();
    EndDialog(pf::IDOK);
    // The trace list shows the trigger row at its new place.
    if (bReopen)
        TraceHost().FileNew();
}

void CTriggerPointDlg::OnCancel()
{
    m_edit.OnCancel();
    EndDialog(pf::IDCANCEL);
}
