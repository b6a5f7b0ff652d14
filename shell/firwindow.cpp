#include "firwindow.h"

#include "blockjobs.h"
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
    const std::unique_ptr<JobOutput> output = openOutput(outputPath);
    if (!output)
        return;
    JobInput in(input);
    // A partial last sample stays as read.
    InPlaceJob job(in, *output, kFirBlockSize, [&](char *bytes, qint64 count) {
        filter.filterIq(bytes, count / engine::kSampleBytes);
    });
    runBlockJob(job, trMain("Complite"));
}
