// Start-up shared by every program: the application, the organisation name
// that places the settings, and the one main window.
#include "mainwindow.h"
#include "suite.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QString::fromLatin1(kOrganisationName));
    MainWindow window;
    window.show();
    QApplication::setActiveWindow(&window);
    return app.exec();
}
