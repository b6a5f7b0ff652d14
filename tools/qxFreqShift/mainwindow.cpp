/*
 * Shifts the frequency of an IQ file and writes the result under a name that carries the shift.
 * The sample rate and frequency come from the settings or the user, and a file header can replace
 * the rate. runJob checks the fields, sets up one shifter for the run and lets runInPlaceJob call
 * it on the data in memory.
 */
#include "mainwindow.h"

#include "engine/iq.h"
#include "engine/oscillator.h"
#include "numberfields.h"
#include "outputname.h"

#include <QFile>
#include <QFileInfo>
#include <QSettings>

MainWindow::MainWindow(QWidget *parent, const QStringList &arguments)
    : ToolWindow(ToolIdentity("qxFreqShift", ":/img/qxFreqShift.png", "heterodyning IQ data",
                              ToolIdentity::ReadsBlockSize), parent)
{
    setupUi(this);
    lineEditSamplerate->setValidator(wholeNumberValidator(0, 1410065407, this));
    // Negative frequencies are allowed and shift the spectrum the opposite way.
    lineEditFreq->setValidator(wholeNumberValidator(-999999999, 1410065407, this));
    lineEditSeek->setValidator(wholeNumberValidator(0, 1410065407, this));
    initFrame({lineEditFileName, toolButtonOpen, actionFileOpen, lineEditSeek}, arguments);
}

void MainWindow::readRecentFileSettings(QSettings &settings)
{
    lineEditSamplerate->setText(settings.value(QStringLiteral("LastParam/SampleRate"), QStringLiteral("8000")).toString());
    lineEditFreq->setText(settings.value(QStringLiteral("LastParam/Freq"), QStringLiteral("0")).toString());
}

void MainWindow::writeProgramSettings(QSettings &settings)
{
    settings.setValue(QStringLiteral("LastParam/SampleRate"), lineEditSamplerate->text());
    settings.setValue(QStringLiteral("LastParam/Freq"), lineEditFreq->text());
}

void MainWindow::fileAccepted(const QFileInfo &, qint32 headerValue)
{
    // The sample rate of a "wav"/"sgn" header.
    if (headerValue > 0)
        lineEditSamplerate->setText(QString::number(headerValue));
}

void MainWindow::runJob(QFile &input)
{
    // Empty fields are caught first, so that the message can name the field; other bad values
    // share one general message below.
    if (lineEditFreq->text().isEmpty()) {
        showError(trMain("Frequency is not specified, %1").arg(recentFile));
        return;
    }
    if (lineEditSamplerate->text().isEmpty()) {
        showError(trMain("Samplerate is not specified, %1").arg(recentFile));
        return;
    }
    if (lineEditSeek->text().isEmpty()) {
        showError(trMain("Seek is not specified, %1").arg(recentFile));
        return;
    }
    int block = 0;
    if (!seekAndBlockSize(seek, block))
        return;
    FieldNumbers fields;
    sampleRate = fields.read<int>(lineEditSamplerate->text());
    freq = fields.read<int>(lineEditFreq->text());
    // The validator lets a rate of 0 through, and the rate is the divisor of the relative
    // frequency. A frequency above the rate is accepted: 9000 at 8000 is 1.125 cycles per sample,
    // which shifts like 0.125.
    if (!fields.readAsShown() || sampleRate < 1) {
        showError(trMain("Incorrect parameters"));
        return;
    }
    // Any frequency, |F| >= Fs included, shifts by F/Fs less its whole cycles.
    engine::FrequencyShifter shifter(engine::relativeFrequency(freq, sampleRate),
                                     block / engine::kSampleBytes);
    // A frequency of -200 gives the prefix "shift_-200_". The callback gets a byte count, while
    // the shifter counts samples.
    runInPlaceJob(input, seek, outputname::prefixed(recentFile, QStringLiteral("shift_%1_").arg(freq)), block,
                  [&](char *bytes, qint64 count, engine::TaskGroup &pending) {
                      shifter.startIq(bytes, count / engine::kSampleBytes, pending);
                  },
                  trMain("Completed"));
}
