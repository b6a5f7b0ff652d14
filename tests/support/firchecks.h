// Checks shared by the tests of the FIR programs (qxLowpass, qxTapFilter):
// their output against the filter evaluated in double precision, and their
// form, images and About text.
#pragma once

#include "programrun.h"
#include "toolharness.h"

#include <QAction>
#include <QDir>
#include <QString>
#include <QtTest>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

// Bytes per block of the FIR job.
constexpr int kFirBlockSize = int(kLargeBlockSize);

// The first output value that differs by more than `tolerance` from
// y[m] = sum_k float(taps[k]) * x[m - k] (x before the file is 0), summed in
// double precision for I and Q alike and truncated toward zero with
// saturation; the bytes of an incomplete last sample must be copied. Empty
// when the output is as expected.
inline QString firMismatch(const QByteArray &input, const std::vector<double> &taps,
                           const QByteArray &output, int tolerance)
{
    if (output.size() != input.size())
        return QStringLiteral("output size %1, expected %2").arg(output.size()).arg(input.size());
    const qint64 values = input.size() / 4 * 2;
    std::vector<std::int16_t> x(static_cast<std::size_t>(values)), y(static_cast<std::size_t>(values));
    if (values > 0) {
        std::memcpy(x.data(), input.constData(), std::size_t(values) * 2);
        std::memcpy(y.data(), output.constData(), std::size_t(values) * 2);
    }
    // The taps as the filter holds them; zero taps add nothing and are left out.
    std::vector<std::pair<qint64, double>> h;
    for (std::size_t k = 0; k < taps.size(); ++k)
        if (float(taps[k]) != 0.0f)
            h.emplace_back(qint64(k), double(float(taps[k])));
    for (qint64 v = 0; v < values; ++v) {
        // Value v is part v % 2 of sample v / 2; tap k meets value v - 2k.
        double sum = 0.0;
        for (const auto &[k, tap] : h) {
            if (2 * k > v)
                break;
            sum += tap * x[std::size_t(v - 2 * k)];
        }
        const double expected = sum >= 32767.0 ? 32767.0 : sum <= -32768.0 ? -32768.0 : std::trunc(sum);
        if (std::fabs(expected - y[std::size_t(v)]) > tolerance)
            return QStringLiteral("sample %1 %2: %3, expected %4 (sum %5)")
                .arg(v / 2)
                .arg(v % 2 ? "Q" : "I")
                .arg(y[std::size_t(v)])
                .arg(expected)
                .arg(sum, 0, 'g', 12);
    }
    if (output.mid(int(values * 2)) != input.mid(int(values * 2)))
        return QStringLiteral("the incomplete last sample was not copied");
    return QString();
}

// The window's size, images and About text.
template <typename Window>
void checkFirForm(const QSize &formSize, const QString &programName, const QString &iconImage)
{
    Window w(nullptr, {});
    ToolHarness h(&w);
    QVERIFY(hasFormSize(&w, formSize));
    QCOMPARE(Scratch::read(QStringLiteral(":/img/qxMirror.png")), sourceImage(iconImage));
    QCOMPARE(Scratch::read(QStringLiteral(":/img/down.png")), sourceImage(QStringLiteral("down.png")));
    QCOMPARE(w.toolButtonOpen->defaultAction(), w.actionFileOpen);
    w.actionAbout->trigger();
    QCOMPARE(h.boxes.size(), 1);
    const QString about = h.boxes.first().text;
    QVERIFY2(about.startsWith(programName + QStringLiteral(" - Filtration of IQ data files<br>")), qPrintable(about));
}

// A Start refused by a check: `file` "in" names an input and "dir" a folder,
// both in a scratch folder; any other text is the file field as it stands.
// start(field) runs Start; it must show `error` (%1: the file field) as its
// one error box, show no status and leave the scratch folder as it was.
template <typename Start>
void checkRefusedStart(const QString &file, const QString &error, Start start)
{
    Scratch dir;
    const QByteArray data = randomBytes(64);
    const QString in = dir.write(QStringLiteral("in.iq"), data);
    QDir(dir.path(QString())).mkdir(QStringLiteral("dir"));
    const QString field = file == QLatin1String("in") ? in : file == QLatin1String("dir") ? dir.path(QStringLiteral("dir")) : file;
    const JobRun run = start(field);
    QCOMPARE(run.errors, QStringList{error.contains(QLatin1String("%1")) ? error.arg(field) : error});
    QVERIFY(run.statuses.isEmpty());
    QCOMPARE(QDir(dir.path(QString())).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
             (QStringList{QStringLiteral("dir"), QStringLiteral("in.iq")}));
    QVERIFY(Scratch::read(in) == data);
}
