// Runs one program's whole job as a user does: the real window, fields set,
// Start pressed, until the end message. Compiled once per program.
//
//   jobrun_<program> [objectName=value]...
//
// A QLineEdit or QTextEdit gets the value as text, a QComboBox as index; the
// fields are set in the order given (a field's change handlers run as they
// would for a user typing). The window is shown, and Start is pressed only
// once it is exposed and painted. Prints "<seconds> <peak resident KiB> <end
// message>", the seconds from the Start press to the end message, the peak
// the larger of the program's and its child processes' (SoX); exits 1 unless
// the job ended with its normal end message.
//
// The platform is Qt's choice from the environment (QT_QPA_PLATFORM, e.g.
// xcb with DISPLAY naming an X server); without a DISPLAY it is offscreen.
//
//   jobrun_<program> --hidden [objectName=value]...
//
// The same with the window never shown, so that nothing is painted.
//
//   jobrun_<program> --stop-after <ms> [objectName=value]...
//
// A stop as a user makes it: Start is pressed again while the job runs, <ms>
// after the platform's double-click interval has passed since the first
// press (a press within it may be taken as the second half of a double
// click), and once the job has shown a status. Prints the seconds from that
// second press to the end message instead; exits 1 unless the job was still
// running then and ended with its end message ("CrashExit" for a job of a
// child process that the stop kills).
//
//   jobrun_<program> --setting Key=Value ... [--hidden | --stop-after <ms>] [objectName=value]...
//
// Stores settings keys (e.g. "Params/BlockSize=4096") before the window is built.
#include "mainwindow.h"
#include "suite.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QTimer>
#include <QWindow>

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

double seconds(qint64 nanoseconds)
{
    return double(nanoseconds) / 1e9;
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

// Counts the paint events of a window and of its widgets.
class PaintCounter : public QObject
{
public:
    explicit PaintCounter(QWidget &window) : window_(window) { qApp->installEventFilter(this); }
    ~PaintCounter() override { qApp->removeEventFilter(this); }
    int paints = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint) {
            auto *widget = qobject_cast<QWidget *>(watched);
            if (widget && widget->window() == &window_)
                ++paints;
        }
        return false;
    }

private:
    QWidget &window_;
};

// Shows the window and returns once the platform has exposed it and it has
// been painted, as a user sees it before pressing Start; false after 10 s.
bool showAndWaitPainted(QMainWindow &window)
{
    PaintCounter counter(window);
    window.show();
    QApplication::setActiveWindow(&window);
    QElapsedTimer waited;
    waited.start();
    while (!(window.windowHandle() && window.windowHandle()->isExposed() && counter.paints > 0)) {
        if (waited.elapsed() > 10000)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    // What the first paint left to do (flushes, further updates) is done too.
    QCoreApplication::processEvents();
    return true;
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir settingsHome; // default settings, never the user's
    qputenv("XDG_DATA_HOME", settingsHome.path().toLocal8Bit());
    qputenv("XDG_RUNTIME_DIR", settingsHome.path().toLocal8Bit());
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QString::fromLatin1(kOrganisationName));
    QStringList arguments = QCoreApplication::arguments().mid(1);
    while (arguments.size() >= 2 && arguments.first() == QLatin1String("--setting")) {
        const QString setting = arguments.at(1);
        arguments = arguments.mid(2);
        const int eq = setting.indexOf(QLatin1Char('='));
        openSettings(QStringLiteral(QX_SETTINGS_NAME))->setValue(setting.left(eq), setting.mid(eq + 1));
    }
    bool hidden = false;
    int stopAfterMs = -1;
    if (!arguments.isEmpty() && arguments.first() == QLatin1String("--hidden")) {
        hidden = true;
        arguments.removeFirst();
    } else if (arguments.size() >= 2 && arguments.first() == QLatin1String("--stop-after")) {
        stopAfterMs = arguments.at(1).toInt();
        arguments = arguments.mid(2);
    }

    MainWindow window(nullptr, {});
    for (const QString &arg : arguments) {
        const int eq = arg.indexOf(QLatin1Char('='));
        if (eq < 0 || !setField(window, arg.left(eq), arg.mid(eq + 1))) {
            std::fprintf(stderr, "no field %s\n", qPrintable(arg.left(eq)));
            return 2;
        }
    }
    // Shown, the window is painted as on a screen: status updates cost what
    // they cost a user. Hidden, nothing is painted.
    if (!hidden && !showAndWaitPainted(window)) {
        std::fprintf(stderr, "the window was not shown within 10 s\n");
        return 2;
    }
    auto *start = window.findChild<QPushButton *>(QStringLiteral("startPushButton"));

    QElapsedTimer timer;
    qint64 stopNs = -1, endNs = -1; // from the Start press
    bool statusShown = false;
    bool stopDue = false;
    const QStringList ends{"Completed", "Complite", "CrashExit", "Failed"};
    QString end;
    const auto pressStop = [&] {
        if (!end.isEmpty() || stopNs >= 0)
            return;
        stopNs = timer.nsecsElapsed();
        emit start->pressed();
    };
    QObject::connect(window.QMainWindow::statusBar(), &QStatusBar::messageChanged, [&](const QString &m) {
        if (!timer.isValid() || !end.isEmpty()) // before Start, or after the end
            return;
        if (ends.contains(m)) {
            endNs = timer.nsecsElapsed();
            end = m;
            QCoreApplication::exit(0);
        } else if (!m.isEmpty() && !statusShown) {
            statusShown = true;
            if (stopDue) // the stop's time has come: press as a user would, after the status
                QTimer::singleShot(0, pressStop);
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
    // The stop's press, while the job runs (in the Start press's own event loop
    // or, for a child process's job, in the application's).
    QTimer stopTimer;
    stopTimer.setSingleShot(true);
    stopTimer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&stopTimer, &QTimer::timeout, [&] {
        stopDue = true;
        if (statusShown)
            pressStop();
    });
    if (stopAfterMs >= 0)
        stopTimer.start(QApplication::doubleClickInterval() + stopAfterMs);

    timer.start();
    emit start->pressed();
    if (end.isEmpty()) // a child process runs the job: follow it in the event loop
        app.exec();
    if (endNs < 0)
        endNs = timer.nsecsElapsed();

    const bool normalEnd = end == QLatin1String("Completed") || end == QLatin1String("Complite");
    if (stopAfterMs >= 0) {
        if (stopNs < 0) {
            std::fprintf(stderr, "the job ended (%s) before the stop after %.3f s\n", qPrintable(end),
                         seconds(endNs));
            return 1;
        }
        std::printf("%.6f %ld %s\n", seconds(endNs - stopNs), peakResidentKiB(), qPrintable(end));
        return normalEnd || end == QLatin1String("CrashExit") ? 0 : 1;
    }
    std::printf("%.6f %ld %s\n", seconds(endNs), peakResidentKiB(), qPrintable(end));
    return normalEnd ? 0 : 1;
}
