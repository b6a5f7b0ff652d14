// Complex FIR filter with real taps. Two methods share one driver:
//  - direct form for short filters, vectorised over consecutive outputs;
//  - overlap-save fast convolution (FFTW, single precision) for long ones.
// The driver cuts each call into chunks. A chunk is filtered from a window
// that holds the `context` input samples before it followed by its own input,
// copied before any output overwrites them, so filtering in place is safe and
// the outputs of one call can be split into ranges for worker threads.
#include "engine/fir.h"

#include "engine/aligned.h"

#include <fftw3.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <mutex>
#include <stdexcept>
#include <system_error>
#include <thread>

namespace engine {
namespace {

// ------------------------------------------------------------ direct form
//
// The complex samples are read as interleaved floats. The taps being real,
// float j of the output is sum_k h[k] * in[j - 2k] for the real and the
// imaginary parts alike, so a vector of W floats holds W/2 consecutive complex
// outputs and each tap costs one broadcast multiply-add per vector. Every
// output lane sums the taps in the same order (k = 0 first) whatever its
// position, so the result does not depend on how outputs are grouped. The file
// is compiled with -ffp-contract=fast: in the AVX2 and AVX-512 kernels each
// multiply-add becomes one fused operation.

typedef float Vec4 __attribute__((vector_size(16)));
typedef float Vec8 __attribute__((vector_size(32)));
typedef float Vec16 __attribute__((vector_size(64)));

#define QX_ALWAYS_INLINE inline __attribute__((always_inline))

// Vectors of outputs computed together, to hide the multiply-add latency.
constexpr int kDirectVectors = 8;

// Computes R vectors of output floats at `out` from the input floats at `in`
// (in[-2(n-1)] is the oldest input used).
template <typename V, int R>
QX_ALWAYS_INLINE void directVectors(const float *in, const float *taps, int n, float *out)
{
    constexpr int kLanes = sizeof(V) / sizeof(float);
    V acc[R];
    for (int r = 0; r < R; ++r)
        acc[r] = V{};
    for (int k = 0; k < n; ++k) {
        const V h = V{} + taps[k];
        const float *p = in - 2 * k;
        for (int r = 0; r < R; ++r) {
            V x;
            std::memcpy(&x, p + r * kLanes, sizeof x);
            acc[r] += h * x;
        }
    }
    std::memcpy(out, acc, sizeof acc);
}

// Writes `floats` output floats. The last vector may read up to one vector
// past the input's end; its surplus outputs are dropped.
template <typename V>
QX_ALWAYS_INLINE void directKernel(const float *in, float *out, std::ptrdiff_t floats,
                                   const float *taps, int n)
{
    constexpr int kLanes = sizeof(V) / sizeof(float);
    constexpr int kBlock = kDirectVectors * kLanes;
    std::ptrdiff_t j = 0;
    for (; j + kBlock <= floats; j += kBlock)
        directVectors<V, kDirectVectors>(in + j, taps, n, out + j);
    for (; j + kLanes <= floats; j += kLanes)
        directVectors<V, 1>(in + j, taps, n, out + j);
    if (j < floats) {
        float last[kLanes];
        directVectors<V, 1>(in + j, taps, n, last);
        std::memcpy(out + j, last, sizeof(float) * std::size_t(floats - j));
    }
}

using DirectKernelFn = void (*)(const float *, float *, std::ptrdiff_t, const float *, int);

void directPortable(const float *in, float *out, std::ptrdiff_t floats, const float *taps, int n)
{
    directKernel<Vec4>(in, out, floats, taps, n);
}

__attribute__((target("avx2,fma"))) void directAvx2(const float *in, float *out, std::ptrdiff_t floats,
                                                    const float *taps, int n)
{
    directKernel<Vec8>(in, out, floats, taps, n);
}

__attribute__((target("avx512f,avx2,fma"))) void directAvx512(const float *in, float *out,
                                                             std::ptrdiff_t floats,
                                                             const float *taps, int n)
{
    directKernel<Vec16>(in, out, floats, taps, n);
}

// Samples the widest kernel may read past the last input of a chunk.
constexpr int kWindowPad = sizeof(Vec16) / sizeof(cf32);

FirKernel resolveKernel(FirKernel wanted)
{
    __builtin_cpu_init();
    const bool avx2 = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
    const bool avx512 = avx2 && __builtin_cpu_supports("avx512f");
    if ((wanted == FirKernel::Best || wanted == FirKernel::Avx512) && avx512)
        return FirKernel::Avx512;
    if (wanted != FirKernel::Portable && avx2)
        return FirKernel::Avx2;
    return FirKernel::Portable;
}

DirectKernelFn directKernelFor(FirKernel kernel)
{
    switch (kernel) {
    case FirKernel::Avx512:
        return directAvx512;
    case FirKernel::Avx2:
        return directAvx2;
    default:
        return directPortable;
    }
}

// ---------------------------------------------------------------- methods

// A thread's work area: the window (context, then the chunk's input, then
// zeros) and, for fast convolution, the chunk's spectrum.
struct Workspace {
    AlignedBuffer<cf32> window;
    AlignedBuffer<cf32> spectrum;
};

void fillZero(cf32 *p, std::ptrdiff_t n)
{
    if (n > 0)
        std::memset(static_cast<void *>(p), 0, sizeof(cf32) * std::size_t(n));
}

void copySamples(cf32 *dst, const cf32 *src, std::ptrdiff_t n)
{
    if (n > 0)
        std::memcpy(static_cast<void *>(dst), src, sizeof(cf32) * std::size_t(n));
}

AlignedBuffer<cf32> zeroedBuffer(std::ptrdiff_t n)
{
    AlignedBuffer<cf32> b(std::size_t(n));
    fillZero(b.data(), n);
    return b;
}

// How a method cuts the stream: each chunk of up to `chunk` outputs is
// computed from the `context` inputs before it and its own inputs. With
// `aligned`, chunks start at stream positions that are multiples of `chunk`.
struct ChunkGeometry {
    int context;
    int chunk;
    bool aligned;
};

class Method {
public:
    virtual ~Method() = default;
    virtual ChunkGeometry geometry() const = 0;
    // Outputs per worker thread below which splitting a call does not pay.
    virtual std::ptrdiff_t minOutputsPerThread() const = 0;
    virtual Workspace makeWorkspace() const = 0;
    // Writes the outputs of chunk positions [first, end) to out[0, end - first).
    // ws.window holds the context and the chunk's input, zero beyond it.
    virtual void filterChunk(Workspace &ws, int first, int end, cf32 *out) const = 0;
};

class DirectForm final : public Method {
public:
    DirectForm(const std::vector<float> &taps, FirKernel kernel)
        : taps_(taps), kernel_(directKernelFor(kernel)), n_(int(taps.size())),
          chunk_(std::max(2048, 8 * n_))
    {
    }

    ChunkGeometry geometry() const override { return {n_ - 1, chunk_, false}; }

    std::ptrdiff_t minOutputsPerThread() const override
    {
        return std::max<std::ptrdiff_t>(16384, (std::ptrdiff_t(1) << 22) / n_);
    }

    Workspace makeWorkspace() const override
    {
        return {zeroedBuffer(n_ - 1 + chunk_ + kWindowPad), {}};
    }

    void filterChunk(Workspace &ws, int first, int end, cf32 *out) const override
    {
        const cf32 *in = ws.window.data() + (n_ - 1) + first;
        kernel_(reinterpret_cast<const float *>(in), reinterpret_cast<float *>(out),
                2 * std::ptrdiff_t(end - first), taps_.data(), n_);
    }

private:
    std::vector<float> taps_;
    DirectKernelFn kernel_;
    int n_;
    int chunk_;
};

// FFTW's planner is not thread-safe; execution of a finished plan is.
std::mutex &plannerMutex()
{
    static std::mutex m;
    return m;
}

fftwf_complex *asFftw(cf32 *p)
{
    return reinterpret_cast<fftwf_complex *>(p);
}

bool isFftFriendly(int n)
{
    for (int f : {2, 3, 5})
        while (n % f == 0)
            n /= f;
    return n == 1;
}

int nextFftFriendly(int n)
{
    while (!isFftFriendly(n))
        ++n;
    return n;
}

// Overlap-save segment: `size` inputs (FFT length) give `step` outputs. The
// step is a power of two (so segments fit the 2^19-aligned job blocks); the
// size is the smallest 2^a 3^b 5^c length holding taps - 1 context samples
// and the step, picked for the least FFT work per output, with a penalty for
// sizes that spill the per-core cache.
struct SegmentSize {
    int size;
    int step;
};

SegmentSize chooseSegment(int taps)
{
    constexpr int kCacheSamples = 1 << 16;
    SegmentSize best{0, 0};
    double bestCost = std::numeric_limits<double>::infinity();
    for (int step = 256; step <= (1 << 19); step *= 2) {
        if (step < taps / 2)
            continue;
        const int size = nextFftFriendly(taps - 1 + step);
        const double spill = size > kCacheSamples ? 1.5 : 1.0;
        const double cost = spill * size * std::log2(double(size)) / step;
        if (cost < bestCost) {
            bestCost = cost;
            best = {size, step};
        }
    }
    return best;
}

// Multiplies each value of `spectrum` by the matching value of `response`.
void multiplySpectra(cf32 *spectrum, const cf32 *response, int n)
{
    for (int i = 0; i < n; ++i) {
        const cf32 a = spectrum[i];
        const cf32 b = response[i];
        spectrum[i] = {a.re * b.re - a.im * b.im, a.re * b.im + a.im * b.re};
    }
}

class FastConvolution final : public Method {
public:
    explicit FastConvolution(const std::vector<float> &taps)
        : n_(int(taps.size())), segment_(chooseSegment(n_))
    {
        Workspace ws = makeWorkspace();
        makePlans(ws);
        makeResponse(taps, ws);
    }

    ~FastConvolution() override
    {
        std::lock_guard<std::mutex> lock(plannerMutex());
        fftwf_destroy_plan(forward_);
        fftwf_destroy_plan(backward_);
    }

    ChunkGeometry geometry() const override
    {
        return {segment_.size - segment_.step, segment_.step, true};
    }

    std::ptrdiff_t minOutputsPerThread() const override
    {
        return std::max<std::ptrdiff_t>(segment_.step, 65536);
    }

    Workspace makeWorkspace() const override
    {
        return {zeroedBuffer(segment_.size), zeroedBuffer(segment_.size)};
    }

    void filterChunk(Workspace &ws, int first, int end, cf32 *out) const override
    {
        fftwf_execute_dft(forward_, asFftw(ws.window.data()), asFftw(ws.spectrum.data()));
        multiplySpectra(ws.spectrum.data(), response_.data(), segment_.size);
        fftwf_execute_dft(backward_, asFftw(ws.spectrum.data()), asFftw(ws.spectrum.data()));
        const int context = segment_.size - segment_.step;
        copySamples(out, ws.spectrum.data() + context + first, end - first);
    }

private:
    // Forward out of place (the window is kept as the next segment's context),
    // backward in place. The estimate planner is deterministic, so the same
    // filter always computes the same way.
    void makePlans(Workspace &ws)
    {
        std::lock_guard<std::mutex> lock(plannerMutex());
        const unsigned flags = FFTW_ESTIMATE | FFTW_PRESERVE_INPUT;
        forward_ = fftwf_plan_dft_1d(segment_.size, asFftw(ws.window.data()),
                                     asFftw(ws.spectrum.data()), FFTW_FORWARD, flags);
        backward_ = fftwf_plan_dft_1d(segment_.size, asFftw(ws.spectrum.data()),
                                      asFftw(ws.spectrum.data()), FFTW_BACKWARD, flags);
        if (!forward_ || !backward_)
            throw std::runtime_error("FFT plan could not be made");
    }

    // The taps' spectrum, with the 1/size of the unnormalised inverse folded in.
    void makeResponse(const std::vector<float> &taps, Workspace &ws)
    {
        cf32 *padded = ws.window.data();
        fillZero(padded, segment_.size);
        for (int k = 0; k < n_; ++k)
            padded[k].re = taps[std::size_t(k)];
        fftwf_execute_dft(forward_, asFftw(padded), asFftw(ws.spectrum.data()));
        response_ = AlignedBuffer<cf32>(std::size_t(segment_.size));
        const float scale = 1.0f / float(segment_.size);
        for (int i = 0; i < segment_.size; ++i)
            response_[i] = {ws.spectrum[i].re * scale, ws.spectrum[i].im * scale};
    }

    int n_;
    SegmentSize segment_;
    fftwf_plan forward_ = nullptr;
    fftwf_plan backward_ = nullptr;
    AlignedBuffer<cf32> response_;
};

std::unique_ptr<Method> makeMethod(const std::vector<float> &taps, FirMethod wanted,
                                   FirKernel kernel)
{
    const bool fast = wanted == FirMethod::FastConvolution
                      || (wanted == FirMethod::Automatic
                          && int(taps.size()) >= kFirFastConvolutionMinTaps);
    if (fast)
        return std::make_unique<FastConvolution>(taps);
    return std::make_unique<DirectForm>(taps, kernel);
}

std::vector<float> tapsAsFloat(const std::vector<double> &taps)
{
    if (taps.empty() || taps.size() > 65535)
        throw std::invalid_argument("FIR tap count must be 1 to 65535");
    return std::vector<float>(taps.begin(), taps.end());
}

int resolveThreads(int wanted)
{
    if (wanted > 0)
        return wanted;
    return int(std::max(1u, std::thread::hardware_concurrency()));
}

// A range of a call's outputs [begin, end) for one thread. Its first chunk
// starts `skip` positions before `begin` (outputs emitted by an earlier call).
struct Range {
    std::ptrdiff_t begin;
    std::ptrdiff_t end;
    int skip;
};

} // namespace

// ----------------------------------------------------------------- driver

struct FirFilter::Impl {
    Impl(const std::vector<double> &taps, FirOptions options)
        : tapCount(int(taps.size())), kernel(resolveKernel(options.kernel)),
          method(makeMethod(tapsAsFloat(taps), options.method, kernel)),
          geometry(method->geometry()), threads(resolveThreads(options.threads)),
          historyLength(geometry.context + (geometry.aligned ? geometry.chunk - 1 : 0)),
          history(zeroedBuffer(historyLength))
    {
        ensureWorkspaces(1);
    }

    void filter(cf32 *x, std::ptrdiff_t count);
    std::vector<Range> planRanges(std::ptrdiff_t count) const;
    int skipAt(std::ptrdiff_t i) const;
    void ensureWorkspaces(std::size_t n);
    void loadContext(Workspace &ws, const Range &r, const cf32 *x) const;
    void copyStream(cf32 *dst, std::ptrdiff_t from, std::ptrdiff_t n, const cf32 *x) const;
    void updateHistory(const cf32 *x, std::ptrdiff_t count);
    void runRange(Workspace &ws, cf32 *x, const Range &r) const;
    void runRanges(cf32 *x, const std::vector<Range> &ranges);

    int tapCount;
    FirKernel kernel;
    std::unique_ptr<Method> method;
    ChunkGeometry geometry;
    int threads;
    // The last historyLength inputs before the next call (zero at the start):
    // the context of the next call's first chunk, which may begin up to
    // chunk - 1 positions before that call when chunks are aligned.
    std::ptrdiff_t historyLength;
    AlignedBuffer<cf32> history;
    std::int64_t position = 0; // stream position of the next call's first sample
    std::vector<Workspace> workspaces;
};

void FirFilter::Impl::filter(cf32 *x, std::ptrdiff_t count)
{
    if (count <= 0)
        return;
    const std::vector<Range> ranges = planRanges(count);
    ensureWorkspaces(ranges.size());
    for (std::size_t r = 0; r < ranges.size(); ++r)
        loadContext(workspaces[r], ranges[r], x);
    updateHistory(x, count);
    position += count;
    runRanges(x, ranges);
}

// Splits a call's outputs into up to `threads` ranges; with aligned chunks the
// cuts fall on chunk starts, so each chunk is computed whole by one thread.
std::vector<Range> FirFilter::Impl::planRanges(std::ptrdiff_t count) const
{
    const std::ptrdiff_t parts =
        std::clamp<std::ptrdiff_t>(count / method->minOutputsPerThread(), 1, threads);
    std::vector<Range> ranges;
    std::ptrdiff_t begin = 0;
    for (std::ptrdiff_t p = 1; p <= parts; ++p) {
        std::ptrdiff_t end = count;
        if (p < parts) {
            end = count / parts * p;
            end -= skipAt(end);
        }
        if (end > begin) {
            ranges.push_back({begin, end, skipAt(begin)});
            begin = end;
        }
    }
    return ranges;
}

// Positions from the start of the chunk holding call position i to i.
int FirFilter::Impl::skipAt(std::ptrdiff_t i) const
{
    return geometry.aligned ? int((position + i) % geometry.chunk) : 0;
}

void FirFilter::Impl::ensureWorkspaces(std::size_t n)
{
    while (workspaces.size() < n)
        workspaces.push_back(method->makeWorkspace());
}

// Puts the context of the range's first chunk, and the inputs of that chunk
// already filtered by earlier calls, at the start of the window. Runs before
// any output of the call is written.
void FirFilter::Impl::loadContext(Workspace &ws, const Range &r, const cf32 *x) const
{
    copyStream(ws.window.data(), r.begin - r.skip - geometry.context, geometry.context + r.skip, x);
}

// Copies n stream samples from call position `from` on; negative positions
// are inputs of earlier calls, kept in the history.
void FirFilter::Impl::copyStream(cf32 *dst, std::ptrdiff_t from, std::ptrdiff_t n,
                                 const cf32 *x) const
{
    if (from < 0) {
        const std::ptrdiff_t old = std::min(n, -from);
        copySamples(dst, history.data() + historyLength + from, old);
        dst += old;
        from += old;
        n -= old;
    }
    copySamples(dst, x + from, n);
}

void FirFilter::Impl::updateHistory(const cf32 *x, std::ptrdiff_t count)
{
    if (count >= historyLength) {
        copySamples(history.data(), x + count - historyLength, historyLength);
        return;
    }
    const std::ptrdiff_t kept = historyLength - count;
    std::memmove(static_cast<void *>(history.data()), history.data() + count, sizeof(cf32) * std::size_t(kept));
    copySamples(history.data() + kept, x, count);
}

// Filters the range chunk by chunk. The window's context is loaded; each
// chunk's input is copied in before its outputs overwrite it, and the last
// `context` inputs of a chunk become the next chunk's context.
void FirFilter::Impl::runRange(Workspace &ws, cf32 *x, const Range &r) const
{
    const int context = geometry.context;
    const int chunk = geometry.chunk;
    cf32 *window = ws.window.data();
    std::ptrdiff_t start = r.begin - r.skip;
    int first = r.skip;
    for (;;) {
        const int end = int(std::min<std::ptrdiff_t>(chunk, r.end - start));
        copySamples(window + context + first, x + start + first, end - first);
        fillZero(window + context + end, chunk - end);
        method->filterChunk(ws, first, end, x + start + first);
        start += chunk;
        if (start >= r.end)
            return;
        std::memmove(static_cast<void *>(window), window + chunk, sizeof(cf32) * std::size_t(context));
        first = 0;
    }
}

// The first range runs on the calling thread, the others on worker threads
// (inline if a thread cannot be started). Ranges write disjoint outputs and
// read only their own inputs and loaded contexts.
void FirFilter::Impl::runRanges(cf32 *x, const std::vector<Range> &ranges)
{
    std::vector<std::thread> workers;
    for (std::size_t r = 1; r < ranges.size(); ++r) {
        try {
            workers.emplace_back([this, x, &ranges, r] { runRange(workspaces[r], x, ranges[r]); });
        } catch (const std::system_error &) {
            runRange(workspaces[r], x, ranges[r]);
        }
    }
    runRange(workspaces[0], x, ranges[0]);
    for (std::thread &w : workers)
        w.join();
}

// ------------------------------------------------------------- FirFilter

FirFilter::FirFilter(const std::vector<double> &taps, FirOptions options)
    : d(std::make_unique<Impl>(taps, options))
{
}

FirFilter::~FirFilter() = default;

void FirFilter::filterInPlace(cf32 *x, std::ptrdiff_t count)
{
    d->filter(x, count);
}

int FirFilter::tapCount() const
{
    return d->tapCount;
}

FirMethod FirFilter::method() const
{
    return d->geometry.aligned ? FirMethod::FastConvolution : FirMethod::Direct;
}

FirKernel FirFilter::kernel() const
{
    return d->kernel;
}

} // namespace engine
