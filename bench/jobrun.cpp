// Runs one program's whole job as a user does: the real window (offscreen),
// fields set, Start pressed, until the end message. Compiled once per program.
//
//   jobrun_<program> [objectName=value]...
//
// A QLineEdit or QTextEdit gets the value as text, a QComboBox as index.
// Prints "<seconds> <peak resident KiB> <end message>"; exits 1 unless the job
// ended with its normal end message.
#include "mainwindow.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTextEdit>

#include <cstdio>
#include <sys/resource.h>

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir settingsHome; // default settings, never the user's
    qputenv("XDG_DATA_HOME", settingsHome.path().toLocal8Bit());
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Orvane"));
    MainWindow window(nullptr, {});

    for (const QString &arg : QCoreApplication::arguments().mid(1)) {
        const int eq = arg.indexOf(QLatin1Char('='));
        const QString name = arg.left(eq), value = arg.mid(eq + 1);
        if (auto *line = window.findChild<QLineEdit *>(name))
            line->setText(value);
        else if (auto *text = window.findChild<QTextEdit *>(name))
            text->setPlainText(value);
        else if (auto *combo = window.findChild<QComboBox *>(name))
            combo->setCurrentIndex(value.toInt());
        else {
            std::fprintf(stderr, "no field %s\n", qPrintable(name));
            return 2;
        }
    }

    const QStringList ends{"Completed", "Complite", "CrashExit", "Failed"};
    QString end;
    QObject::connect(window.QMainWindow::statusBar(), &QStatusBar::messageChanged, [&](const QString &m) {
        if (end.isEmpty() && ends.contains(m)) {
            end = m;
            QCoreApplication::exit(0);
        }
    });
    QElapsedTimer timer;
    timer.start();
    emit window.findChild<QPushButton *>(QStringLiteral("startPushButton"))->pressed();
    if (end.isEmpty()) // a child process runs the job: follow it in the event loop
        app.exec();
    const double seconds = timer.nsecsElapsed() / 1e9;

    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("%.6f %ld %s\n", seconds, usage.ru_maxrss, qPrintable(end));
    return end == QLatin1String("Completed") || end == QLatin1String("Complite") ? 0 : 1;
}
