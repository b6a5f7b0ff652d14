// Start-up shared by every program: the application, the organisation name
// that places the settings, and the one main window.
#include "mainwindow.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Orvane"));
    MainWindow window;
    window.show();
    QApplication::setActiveWindow(&window);
    return app.exec();
}
