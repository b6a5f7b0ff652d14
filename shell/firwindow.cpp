#include "firwindow.h"

#include "suite.h"
#include "engine/fir.h"

namespace {

// The FIR programs, which have no Seek and no "Params/BlockSize", filter in
// large blocks; the fast convolution's segments divide their size.
constexpr qint64 kFirBlockSize = kLargeBlockSize;

} // namespace

void FirWindow::runFirJob(QFile &input, const QString &outputPath, const std::vector<double> &taps)
{
    // This job's own filter state: nothing of an earlier job reaches it.
    engine::FirFilter filter(taps);
    // A partial last sample stays as read.
    runInPlaceJob(input, 0, outputPath, kFirBlockSize,
                  [&](char *bytes, qint64 count, engine::TaskGroup &pending) {
                      filter.startIq(bytes, count / engine::kSampleBytes, pending);
                  },
                  trMain("Complite"));
}
