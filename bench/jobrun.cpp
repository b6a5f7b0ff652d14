// Runs one program's whole job as a user does: the real window, fields set,
// Start pressed, until the end message. Compiled once per program.
//
//   jobrun_<program> [objectName=value]...
//
// A QLineEdit or QTextEdit gets the value as text, a QComboBox as index; the
// fields are set in the order given (a field's change handlers run as they
// would for a user typing). The window is shown, and Start is pressed only
// once it is exposed and painted. Prints "<seconds> <peak resident KiB>
// <start seconds> <answer seconds> <end message>": the seconds from the Start
// press to the end message; the peak the larger of the program's and its
// child processes' (SoX); the seconds from the Start press to the first read
// of an input (a field whose value names a file), by the program or its child
// process, -1 when none came; and the longest an event posted to the window's
// thread waited to be handled from the Start press to the end message. Exits
// 1 unless the job ended with its normal end message.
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
// click), and once the job has shown a status. Prints first, instead, the
// seconds from the time that press was due to the end message: a window that
// does not answer takes the press late, as it would take a user's click, and
// the wait counts. Exits 1 unless the job was still running when pressed and
// ended with its end message ("CrashExit" for a job of a child process that
// the stop kills).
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
#include <QFileInfo>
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
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <unistd.h>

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

// The steady clock in nanoseconds: every time taken here, on any thread.
qint64 nowNs()
{
    return qint64(std::chrono::duration_cast<std::chrono::nanoseconds>(
                      std::chrono::steady_clock::now().time_since_epoch())
                      .count());
}

// The time of the first read of any of the given files, whoever reads
// (the program's threads or its child process, SoX): inotify tells a waiting
// thread of an access (read, pread, copy_file_range, splice) at once. The
// watches go at the first read, so that the job's further reads queue nothing.
class FirstRead
{
public:
    explicit FirstRead(const QStringList &paths) : fd_(inotify_init1(IN_CLOEXEC))
    {
        for (const QString &path : paths) {
            const int watch = inotify_add_watch(fd_, QFile::encodeName(path).constData(), IN_ACCESS);
            if (watch >= 0)
                watches_.push_back(watch);
        }
        if (!watches_.empty())
            waiter_ = std::thread([this] { waitForRead(); });
    }
    ~FirstRead()
    {
        unwatch(); // wakes the waiting thread (IN_IGNORED) when no read came
        if (waiter_.joinable())
            waiter_.join();
        if (fd_ >= 0)
            ::close(fd_);
    }
    FirstRead(const FirstRead &) = delete;
    FirstRead &operator=(const FirstRead &) = delete;

    // nowNs() of the first read; -1 while none came.
    qint64 atNs() const { return at_.load(); }

private:
    void waitForRead()
    {
        alignas(inotify_event) char buffer[4096];
        ssize_t n;
        do
            n = ::read(fd_, buffer, sizeof buffer);
        while (n < 0 && errno == EINTR);
        const auto *event = reinterpret_cast<const inotify_event *>(buffer);
        if (n >= ssize_t(sizeof(inotify_event)) && (event->mask & IN_ACCESS)) {
            at_.store(nowNs());
            unwatch();
        }
    }
    void unwatch()
    {
        for (const int watch : watches_)
            inotify_rm_watch(fd_, watch); // a watch already gone: EINVAL, nothing else
    }

    int fd_;
    std::vector<int> watches_;
    std::atomic<qint64> at_{-1};
    std::thread waiter_;
};

// How long the window's thread leaves an event waiting: a thread posts an
// event every 5 ms, stamped with its posting time, to this object on the
// window's thread, which keeps the longest wait until finish().
class AnswerProbe : public QObject
{
public:
    AnswerProbe() = default;
    // Posts from now on.
    void start()
    {
        poster_ = std::thread([this] {
            while (!ended_.load()) {
                QCoreApplication::postEvent(this, new Probe(nowNs()));
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        });
    }
    ~AnswerProbe() override
    {
        ended_.store(true);
        if (poster_.joinable())
            poster_.join();
    }
    AnswerProbe(const AnswerProbe &) = delete;
    AnswerProbe &operator=(const AnswerProbe &) = delete;

    // The events still waiting are handled now, each counting its wait until
    // now; later ones are not counted.
    void finish()
    {
        QCoreApplication::sendPostedEvents(this, probeType());
        finished_ = true;
    }
    qint64 longestNs() const { return longest_; }

protected:
    void customEvent(QEvent *event) override
    {
        if (event->type() == probeType() && !finished_)
            longest_ = std::max(longest_, nowNs() - static_cast<Probe *>(event)->postedNs);
    }

private:
    static QEvent::Type probeType()
    {
        static const auto type = QEvent::Type(QEvent::registerEventType());
        return type;
    }
    struct Probe : QEvent {
        explicit Probe(qint64 ns) : QEvent(probeType()), postedNs(ns) {}
        qint64 postedNs;
    };

    std::atomic<bool> ended_{false};
    bool finished_ = false;
    qint64 longest_ = 0;
    std::thread poster_;
};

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
    QStringList inputs; // the fields that name files
    for (const QString &arg : arguments) {
        const int eq = arg.indexOf(QLatin1Char('='));
        if (eq < 0 || !setField(window, arg.left(eq), arg.mid(eq + 1))) {
            std::fprintf(stderr, "no field %s\n", qPrintable(arg.left(eq)));
            return 2;
        }
        if (QFileInfo(arg.mid(eq + 1)).isFile())
            inputs << arg.mid(eq + 1);
    }
    // Shown, the window is painted as on a screen: status updates cost what
    // they cost a user. Hidden, nothing is painted.
    if (!hidden && !showAndWaitPainted(window)) {
        std::fprintf(stderr, "the window was not shown within 10 s\n");
        return 2;
    }
    auto *start = window.findChild<QPushButton *>(QStringLiteral("startPushButton"));

    // nowNs() of the presses, of the first status and of the end message
    qint64 pressNs = -1, stopNs = -1, statusNs = -1, endNs = -1;
    bool stopDue = false;
    const QStringList ends{"Completed", "Complite", "CrashExit", "Failed"};
    QString end;
    AnswerProbe answers;
    const auto endRun = [&](const QString &message) {
        end = message;
        answers.finish();
        QCoreApplication::exit(0);
    };
    const auto pressStop = [&] {
        if (!end.isEmpty() || stopNs >= 0)
            return;
        stopNs = nowNs();
        emit start->pressed();
    };
    QObject::connect(window.QMainWindow::statusBar(), &QStatusBar::messageChanged, [&](const QString &m) {
        if (pressNs < 0 || !end.isEmpty()) // before Start, or after the end
            return;
        if (ends.contains(m)) {
            endNs = nowNs();
            endRun(m);
        } else if (!m.isEmpty() && statusNs < 0) {
            statusNs = nowNs();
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
            if (end.isEmpty())
                endRun(QStringLiteral("Error"));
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
        if (statusNs >= 0)
            pressStop();
    });
    const int stopDelayMs = QApplication::doubleClickInterval() + stopAfterMs;
    if (stopAfterMs >= 0)
        stopTimer.start(stopDelayMs);

    FirstRead firstRead(inputs);
    answers.start();
    pressNs = nowNs();
    emit start->pressed();
    if (end.isEmpty()) // a child process runs the job: follow it in the event loop
        app.exec();
    if (endNs < 0)
        endNs = nowNs();
    answers.finish();

    const bool normalEnd = end == QLatin1String("Completed") || end == QLatin1String("Complite");
    const double startSeconds = firstRead.atNs() >= 0 ? seconds(firstRead.atNs() - pressNs) : -1.0;
    const auto report = [&](qint64 ns) {
        std::printf("%.6f %ld %.6f %.6f %s\n", seconds(ns), peakResidentKiB(), startSeconds,
                    seconds(answers.longestNs()), qPrintable(end));
    };
    if (stopAfterMs >= 0) {
        if (stopNs < 0) {
            std::fprintf(stderr, "the job ended (%s) before the stop after %.3f s\n", qPrintable(end),
                         seconds(endNs - pressNs));
            return 1;
        }
        report(endNs - std::max(pressNs + qint64(stopDelayMs) * 1000000, statusNs));
        return normalEnd || end == QLatin1String("CrashExit") ? 0 : 1;
    }
    report(endNs - pressNs);
    return normalEnd ? 0 : 1;
}
