// The frame every program's main window shares: identity, settings, file
// acceptance (dialog, drop, command line), About box and the Start slot with
// its common checks. A program derives its MainWindow from ToolWindow and its
// generated form, and fills the hooks below.
#pragma once

#include "blockjobs.h"
#include "jobfiles.h"
#include "suite.h"

#include <QElapsedTimer>
#include <QMainWindow>
#include <QString>
#include <QStringList>

#include <memory>

class QAction;
class QFile;
class QFileInfo;
class QLineEdit;
class QSettings;
class QToolButton;

// What a program tells the frame about itself. The settings name is the
// program name and the Open dialog offers "Raw Data (*)" unless a program
// says otherwise.
struct ToolIdentity {
    enum Option {
        ReadsBlockSize = 1,     // "Params/BlockSize" into blockSize
        NoStartupRestore = 2,   // no title restore and no recent-file keys at start-up
        FixedTitle = 4,         // the title stays the program name (implies NoStartupRestore)
    };

    ToolIdentity(const QString &name, const QString &icon, const QString &description, int options = 0)
        : programName(name), settingsName(name), windowIcon(icon), openFilter(QStringLiteral("Raw Data (*)")),
          aboutDescription(description),
          titleFollowsFile(!(options & FixedTitle)),
          restoresRecentFile(!(options & (NoStartupRestore | FixedTitle))),
          readsBlockSize(options & ReadsBlockSize)
    {
    }

    QString programName;        // window title, About title
    QString settingsName;       // base name of the INI file
    QString windowIcon;         // resource path of the window icon
    QString openFilter;         // filter of the Open dialog
    QString aboutDescription;   // text after "<name> - " in the About box
    bool titleFollowsFile;      // "%1 - <name>" once a file is accepted
    bool restoresRecentFile;    // start-up title restore and recent-file keys
    bool readsBlockSize;        // "Params/BlockSize" into blockSize
};

class ToolWindow : public QMainWindow
{
    Q_OBJECT

public:
    explicit ToolWindow(const ToolIdentity &identity, QWidget *parent = nullptr);
    ~ToolWindow() override;

    // Takes a file from the dialog, a drop or the command line; a name that
    // does not exist is ignored.
    void setFileName(const QString &name);

protected:
    // The form objects the frame works with (some programs have no Seek). A
    // Seek field is remembered as "LastParam/Seek" (read only when the
    // remembered file exists, default "0").
    struct Frame {
        QLineEdit *fileField = nullptr;
        QToolButton *openButton = nullptr;
        QAction *openAction = nullptr;
        QLineEdit *seekField = nullptr;
    };

    // Called by the program's constructor after setupUi and its validators:
    // icon, window flags and fixed size, settings, drops, open button, and the
    // command-line file.
    void initFrame(const Frame &frame, const QStringList &arguments);

    // ---- hooks a program fills ----
    // Settings: keys read always (after "Path/RecentFile" and "Params/BlockSize"),
    // keys read only when the remembered file exists, and keys written at close.
    virtual void readProgramSettings(QSettings &) {}
    virtual void readRecentFileSettings(QSettings &) {}
    virtual void writeProgramSettings(QSettings &) {}
    // The remembered input(s); the default is "Path/RecentFile" in the file field.
    virtual void readRecentFiles(QSettings &settings);
    virtual void writeRecentFiles(QSettings &settings);
    // Extras when the remembered file exists at start-up, after the title.
    virtual void recentFileRestored(const QFileInfo &) {}
    // Extras at the end of setFileName; headerValue is the int32 read from a
    // "wav"/"sgn" header (0 otherwise).
    virtual void fileAccepted(const QFileInfo &, qint32 headerValue) { Q_UNUSED(headerValue) }
    // Dropped names, in order; the default takes the last one.
    virtual void namesDropped(const QStringList &names);
    // Command-line arguments (index 0 is the program); the default takes index 1.
    virtual void handleCommandLine(const QStringList &arguments);
    // Start pressed while idle. The default runs the common checks on the file
    // field, checkBeforeOpen(), opens the input and calls runJob().
    virtual void startPressed();
    virtual bool checkBeforeOpen() { return true; }
    virtual void runJob(QFile &input) { Q_UNUSED(input) }
    // Start pressed while running: the stop request.
    virtual void stopJob();

    // ---- the run state ----
    // A job runs and no stop was asked for.
    bool running() const;
    // Runs a block job to its end (the runner's statuses, stop and failure
    // rules) and shows endMessage, or "Failed" and the error box.
    void runBlockJob(BlockJob &job, const QString &endMessage);
    // The same for the programs whose output is their input reworked in
    // place: opens the output at `outputPath` and runs an InPlaceJob over
    // `input` from byte `from` in blocks of `blockBytes`, kernel(bytes,
    // count, pending) reworking each read (InPlaceJob::Kernel).
    void runInPlaceJob(QFile &input, qint64 from, const QString &outputPath, qint64 blockBytes,
                       const InPlaceJob::Kernel &kernel, const QString &endMessage);
    // A job that runs in a child process: running until endExternalJob().
    void startExternalJob();
    void endExternalJob();

    // ---- helpers ----
    // "Set file name" (focus to the field) or "File %1 not found".
    bool checkInputName(QLineEdit *field, const QString &path);
    // "File %1 not open", also for anything but a regular file (links followed).
    bool openInput(QFile &file, const QString &path);
    // Records an existing file or folder as an input: recentFilePath becomes
    // its folder, `recent` its absolute path, and `field` (if any) shows it.
    // Gives false, changing nothing, when nothing of that name exists.
    bool acceptInput(const QString &name, QString &recent, QLineEdit *field);
    // The Open dialog ("Select File" in recentFilePath with the program's
    // filter); the chosen name, empty when cancelled.
    QString askInputName();
    // Creates an output (JobOutput: it replaces a file of its name when the
    // job ends); null after the error box "File %1 not created", or "Output
    // file %1 is the input file" when it names one of the inputs this Start
    // opened.
    std::unique_ptr<JobOutput> openOutput(const QString &path);
    // openOutput without the error box, for outputs made while a job runs
    // (callable from its threads): null with `failure` set.
    std::unique_ptr<JobOutput> createOutput(const QString &path, QString &failure) const;
    void showError(const QString &message);
    void showStatus(const QString &text);
    // The byte tools' size label: "file size: %1 b".
    static QString fileSizeText(qint64 bytes);
    // blockSize rounded to whole samples; 0 when it cannot be used.
    int usableBlockSize() const;
    // The Seek (a decimal 64-bit number, numberfields.h) and the usable block
    // size of a block job; false, after the error box "Incorrect parameters",
    // when the Seek is negative or does not read as shown, or the block size
    // cannot be used.
    bool seekAndBlockSize(qint64 &seek, int &block);
    // The first command-line argument made absolute, empty when there is none.
    // A first argument that names nothing ends the program before the window shows.
    static QString firstArgumentInput(const QStringList &arguments);

    QString recentFilePath;
    QString recentFile;
    int blockSize = kDefaultBlockSize;

protected slots:
    void dropEvent(QDropEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;

private slots:
    void on_actionAbout_triggered();
    void on_startPushButton_pressed();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    // The frame's Open action: bound by initFrame to Frame::openAction, not by
    // name, as qxCombine's form has no "actionFileOpen" (a slot of this name
    // would draw a connectSlotsByName warning there).
    void on_actionFileOpen_triggered();
    void memoryRanShort();
    bool isJobInput(const QString &path) const;
    void readSettings();
    void writeSettings();
    QString titleFor(const QString &fileName) const;

    ToolIdentity identity_;
    Frame frame_;
    JobRunner *runner_;
    QElapsedTimer startPress_; // the press that started the job in progress
    QStringList jobInputs_; // the inputs the current Start opened
};
