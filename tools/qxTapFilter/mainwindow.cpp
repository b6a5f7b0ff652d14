#include "mainwindow.h"

#include "coefficients.h"
#include "outputname.h"

#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFont>
#include <QSettings>
#include <QTextOption>
#include <QTextStream>

#include <utility>

namespace {

ToolIdentity programIdentity()
{
    ToolIdentity id("qxTapFilter", ":/img/qxMirror.png", "Filtration of IQ data files");
    id.settingsName = QStringLiteral("qxLowpass");
    return id;
}

// The lines of a text file without their line ends ("\n" or "\r\n"); false
// when it cannot be opened.
bool readLines(const QString &fileName, QStringList &lines)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
    QTextStream stream(&file);
    stream.setCodec("UTF-8");
    while (!stream.atEnd())
        lines << stream.readLine();
    return true;
}

} // namespace

MainWindow::MainWindow(QWidget *parent, const QStringList &arguments)
    : FirWindow(programIdentity(), parent)
{
    setupUi(this);
    // A coefficient text is one paragraph without word boundaries (65535
    // numbers make over a megabyte). Wrapped at word boundaries, each line of
    // it would be sought to the paragraph's end, a layout that grows with the
    // square of its length; wrapped anywhere, and without text shaping, it is
    // laid out in one pass.
    textEditTaps->setWordWrapMode(QTextOption::WrapAnywhere);
    QFont tapsFont = textEditTaps->font();
    tapsFont.setStyleStrategy(QFont::PreferNoShaping);
    textEditTaps->setFont(tapsFont);
    initFrame({lineEditFileName, toolButtonOpen, actionFileOpen, nullptr}, arguments);
}

void MainWindow::readProgramSettings(QSettings &settings)
{
    recentFilterPath = settings.value(QStringLiteral("Path/RecentFilterPath"),
                                      QCoreApplication::applicationDirPath()).toString();
}

void MainWindow::writeProgramSettings(QSettings &settings)
{
    settings.setValue(QStringLiteral("Path/RecentFilterPath"), recentFilterPath);
}

bool MainWindow::checkBeforeOpen()
{
    tapsText = textEditTaps->toPlainText();
    checkedTaps = parseCoefficients(tapsText);
    if (checkedTaps.empty()) {
        showError(trMain("Filter coefficients cannot be loaded"));
        return false;
    }
    return true;
}

void MainWindow::runJob(QFile &input)
{
    const std::vector<double> taps = std::exchange(checkedTaps, {});
    runFirJob(input, outputname::tagged(recentFile, QStringLiteral("_flt")), taps);
}

void MainWindow::on_actionImport_triggered()
{
    QString filter;
    const QString name = QFileDialog::getOpenFileName(this, trMain("Select File"), recentFilterPath,
                                                      trMain("GNU Radio (*);;MatLab fcf(*.fcf)"), &filter);
    const QFileInfo info(name);
    if (name.isEmpty() || !info.isFile())
        return;
    recentFilterPath = info.absolutePath();
    // The entry chosen in the dialog decides the reader, not the file's suffix.
    if (filter == QLatin1String("GNU Radio (*)"))
        importGnuRadioTaps(name);
    else if (filter == QLatin1String("MatLab fcf(*.fcf)"))
        importMatlabFcf(name);
}

// The texts are shown as plain text: they are read back with toPlainText.
void MainWindow::importGnuRadioTaps(QString fileName)
{
    QStringList lines;
    if (!readLines(fileName, lines))
        return;
    if (const std::optional<QString> text = gnuRadioTapsText(lines))
        tapsText = *text;
    textEditTaps->setPlainText(tapsText);
}

void MainWindow::importMatlabFcf(QString fileName)
{
    QStringList lines;
    if (!readLines(fileName, lines))
        return;
    tapsText = matlabFcfText(lines);
    textEditTaps->setPlainText(tapsText);
}
