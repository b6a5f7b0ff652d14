#include "firwindow.h"

#include "blockjobs.h"
#include "engine/aligned.h"
#include "engine/fir.h"

namespace {

// The FIR programs, which have no Seek and no "Params/BlockSize", filter in
// large blocks; the fast convolution's segments divide their size.
constexpr qint64 kFirBlockSize = kLargeBlockSize;

// The filtering of one block: its whole samples as complex floats through
// the filter, truncated back over the block; a partial last sample stays as
// read.
class FirKernel
{
public:
    explicit FirKernel(const std::vector<double> &taps)
        : filter_(taps), samples_(std::size_t(kFirBlockSize / engine::kSampleBytes))
    {
    }

    void operator()(char *bytes, qint64 count)
    {
        const std::ptrdiff_t n = count / engine::kSampleBytes;
        engine::int16ToFloat(bytes, reinterpret_cast<float *>(samples_.data()), 2 * n);
        filter_.filterInPlace(samples_.data(), n);
        engine::truncateToInt16(samples_.data(), n, bytes);
    }

private:
    engine::FirFilter filter_;
    engine::AlignedBuffer<engine::cf32> samples_;
};

} // namespace

void FirWindow::runFirJob(QFile &input, const QString &outputPath, const std::vector<double> &taps)
{
    // This job's own filter state: nothing of an earlier job reaches it.
    FirKernel kernel(taps);
    const std::unique_ptr<JobOutput> output = openOutput(outputPath);
    if (!output)
        return;
    JobInput in(input);
    InPlaceJob job(in, *output, kFirBlockSize, [&](char *bytes, qint64 count) { kernel(bytes, count); });
    runBlockJob(job, trMain("Complite"));
}
