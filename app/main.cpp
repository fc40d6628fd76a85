#include "app/KorvaneApp.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication qapp(argc, argv);
    QApplication::setApplicationName("Korvane");
    CKorvaneApp app;
    // The command line is taken whole, as one path.
    std::string line;
    for (int i = 1; i < argc; ++i)
        line += (i > 1 ? " " : "") + std::string(argv[i]);
    app.SetCommandLine(line);
    return app.Run();
}
