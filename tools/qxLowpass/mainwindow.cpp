/*
 * Filters an IQ file with a low-pass designed from the input rate, the wanted bandwidth and the
 * number of taps. The three fields are kept in the settings between runs. runJob turns them into a
 * vector of taps, which stays empty if the values are unusable, and passes it to runFirJob.
 */
#include "mainwindow.h"

#include "engine/lowpass.h"
#include "numberfields.h"
#include "outputname.h"

#include <QFile>
#include <QSettings>

#include <vector>

MainWindow::MainWindow(QWidget *parent, const QStringList &arguments)
    : FirWindow(ToolIdentity("qxLowpass", ":/img/qxMirror.png", "Filtration of IQ data files"),
                             parent)
{
    setupUi(this);
    auto *hertz = wholeNumberValidator(0, 1410065407, this);
    lineEditSamplerateIn->setValidator(hertz);
    lineEditBandwidthOut->setValidator(hertz);
    // The upper limit fits the ushort that runJob reads this field as.
    lineEditTaps->setValidator(wholeNumberValidator(0, 9999, this));
    initFrame({lineEditFileName, toolButtonOpen, actionFileOpen, nullptr}, arguments);
}

void MainWindow::readProgramSettings(QSettings &settings)
{
    lineEditSamplerateIn->setText(settings.value(QStringLiteral("LastParam/SampleRateIn"), QStringLiteral("9600")).toString());
    lineEditBandwidthOut->setText(settings.value(QStringLiteral("LastParam/BandwidthOut"), QStringLiteral("8000")).toString());
    lineEditTaps->setText(settings.value(QStringLiteral("LastParam/TapsCnt"), QStringLiteral("64")).toString());
}

void MainWindow::writeProgramSettings(QSettings &settings)
{
    settings.setValue(QStringLiteral("LastParam/SampleRateIn"), lineEditSamplerateIn->text());
    settings.setValue(QStringLiteral("LastParam/BandwidthOut"), lineEditBandwidthOut->text());
    settings.setValue(QStringLiteral("LastParam/TapsCnt"), lineEditTaps->text());
}

void MainWindow::runJob(QFile &input)
{
    // Only the rate has its own message when empty; an empty bandwidth or tap count ends in the
    // general message below.
    if (lineEditSamplerateIn->text().isEmpty()) {
        showError(trMain("Samplerate is not specified, %1").arg(recentFile));
        return;
    }
    // Text that is not a number of the type's range reads as 0.
    FieldNumbers fields;
    const quint32 sampleRateIn = fields.read<uint>(lineEditSamplerateIn->text());
    const quint32 bandwidthOut = fields.read<uint>(lineEditBandwidthOut->text());
    const int tapCount = fields.read<ushort>(lineEditTaps->text());
    // With 0 < bandwidth < rate (both below 2^32) the cut-off lies strictly
    // inside (0, 0.5); the design refuses fewer than 5 taps.
    std::vector<double> taps;
    // Half the bandwidth as a fraction of the rate: 8000 at 9600 gives about 0.417. The conversion
    // to double comes before the division, as a whole-number division would give 0.
    if (fields.readAsShown() && sampleRateIn != 0 && bandwidthOut != 0 && bandwidthOut < sampleRateIn)
        taps = engine::designLowpass(tapCount, double(bandwidthOut) / double(sampleRateIn) * 0.5);
    // Empty either because the check above failed or because the design refused the tap count.
    if (taps.empty()) {
        showError(trMain("Incorrect parameters"));
        return;
    }
    // The bandwidth goes into the output name, so runs with different bandwidths get different
    // tags, such as "_bw8000"; the tap count does not.
    runFirJob(input, outputname::tagged(recentFile, QStringLiteral("_bw%1").arg(bandwidthOut)), taps);
}
