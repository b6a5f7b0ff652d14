// Runs one program's whole job as a user does: the real window (offscreen),
// fields set, Start pressed, until the end message. Compiled once per program.
//
//   jobrun_<program> [objectName=value]...
//
// A QLineEdit or QTextEdit gets the value as text, a QComboBox as index; the
// fields are set in the order given (a field's change handlers run as they
// would for a user typing). Prints "<seconds> <peak resident KiB> <end message>",
// the peak being the larger of the program's and its child processes' (SoX);
// exits 1 unless the job ended with its normal end message.
//
//   jobrun_<program> --hidden [objectName=value]...
//
// The same with the window never shown, so that nothing is painted.
//
//   jobrun_<program> --block-steps N
//
// Prints the seconds of N calls of the job's per-block step ("block: N" in the
// status bar, then pending events handled) on the same window: the cost a
// block loop pays per block beside its reads, writes and kernels.
#include "job.h"
#include "mainwindow.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <sys/resource.h>

namespace {

// The process's own high-water mark (VmHWM: unlike getrusage's figure it
// does not carry over the parent's size at fork) or its children's, the larger.
long peakResidentKiB()
{
    long own = 0;
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly)) {
        for (const QByteArray &line : status.readAll().split('\n')) {
            if (line.startsWith("VmHWM:"))
                own = line.mid(6).trimmed().split(' ').value(0).toLong();
        }
    }
    rusage children{};
    getrusage(RUSAGE_CHILDREN, &children);
    return std::max(own, children.ru_maxrss);
}

double secondsSince(const QElapsedTimer &timer)
{
    return double(timer.nsecsElapsed()) / 1e9;
}

bool setField(QMainWindow &window, const QString &name, const QString &value)
{
    if (auto *line = window.findChild<QLineEdit *>(name))
        line->setText(value);
    else if (auto *text = window.findChild<QTextEdit *>(name))
        text->setPlainText(value);
    else if (auto *combo = window.findChild<QComboBox *>(name))
        combo->setCurrentIndex(value.toInt());
    else
        return false;
    return true;
}

} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir settingsHome; // default settings, never the user's
    qputenv("XDG_DATA_HOME", settingsHome.path().toLocal8Bit());
    qputenv("XDG_RUNTIME_DIR", settingsHome.path().toLocal8Bit());
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Orvane"));
    MainWindow window(nullptr, {});
    QStringList arguments = QCoreApplication::arguments().mid(1);
    // Shown, the window is painted as on a screen: status updates cost what
    // they cost a user. Hidden, nothing is painted.
    if (!arguments.isEmpty() && arguments.first() == QLatin1String("--hidden"))
        arguments.removeFirst();
    else
        window.show();

    if (arguments.size() == 2 && arguments[0] == QLatin1String("--block-steps")) {
        const int steps = arguments[1].toInt();
        Job job(window);
        QElapsedTimer timer;
        timer.start();
        for (int i = 0; i < steps; ++i)
            job.blockDone();
        std::printf("%.6f\n", secondsSince(timer));
        return 0;
    }

    for (const QString &arg : arguments) {
        const int eq = arg.indexOf(QLatin1Char('='));
        if (eq < 0 || !setField(window, arg.left(eq), arg.mid(eq + 1))) {
            std::fprintf(stderr, "no field %s\n", qPrintable(arg.left(eq)));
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
    // A message box (an error) is answered at once, its text on stderr; one
    // that comes before any end message ends the run.
    QTimer boxes;
    QObject::connect(&boxes, &QTimer::timeout, [&] {
        if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
            std::fprintf(stderr, "%s\n", qPrintable(box->text()));
            box->done(0);
            if (end.isEmpty()) {
                end = QStringLiteral("Error");
                QCoreApplication::exit(0);
            }
        }
    });
    boxes.start(20);
    QElapsedTimer timer;
    timer.start();
    emit window.findChild<QPushButton *>(QStringLiteral("startPushButton"))->pressed();
    if (end.isEmpty()) // a child process runs the job: follow it in the event loop
        app.exec();
    const double seconds = secondsSince(timer);

    std::printf("%.6f %ld %s\n", seconds, peakResidentKiB(), qPrintable(end));
    return end == QLatin1String("Completed") || end == QLatin1String("Complite") ? 0 : 1;
}
