#include "install/InstallApp.h"

#include "install/InstallDlg.h"

CInstallApp theApp;

bool CInstallApp::InitInstance()
{
    CInstallDlg dlg;
    m_pMainWnd = &dlg;
    dlg.DoModal();
    m_pMainWnd = nullptr;
    return false;
}
