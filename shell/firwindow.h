// The window of the two FIR programs (qxLowpass, qxTapFilter): once a
// program's own checks have passed, one job filters the whole input from its
// first byte through a FIR filter with real taps and writes an output of the
// same length beside it, ending with "Complite".
#pragma once

#include "toolwindow.h"

#include <vector>

class FirWindow : public ToolWindow
{
    Q_OBJECT

protected:
    using ToolWindow::ToolWindow;

    // The job: opens the output ("File %1 not created" runs nothing), then
    // filters block by block with a filter state of its own that starts at
    // rest and carries its delay line across blocks, so that output sample m
    // is sum_k taps[k] * input[m - k] (taps[0] weights the newest sample) for
    // I and Q alike, truncated back to 16 bits with saturation; the bytes of
    // an incomplete last sample are copied. Takes 1 to 65535 taps (the
    // programs refuse other counts with their own messages).
    void runFirJob(QFile &input, const QString &outputPath, const std::vector<double> &taps);
};
