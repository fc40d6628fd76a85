#include "install/InstallApp.h"
#include "install/InstallFlow.h"

#include <QApplication>

// install reads no command line of its own; the toolkit takes its options.
int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QString::fromUtf8(kInstallAppName));
    if (theApp.InitInstance())
        return app.exec();
    return 0;
}
