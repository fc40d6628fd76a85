#pragma once
// The setup launcher's application object: it runs the language dialog and
// ends with it.
class QWidget;

class CInstallApp
{
  public:
    // Always false: the program ends when the dialog does.
    bool InitInstance();

    QWidget* m_pMainWnd = nullptr;
};

extern CInstallApp theApp;
