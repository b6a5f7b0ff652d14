// Complex FIR filter with real taps. Two methods share one driver:
//  - direct form for short filters, vectorised over consecutive outputs;
//  - overlap-save fast convolution (FFTW, single precision) for long ones.
// The driver cuts each call into chunks. A chunk is filtered from a window
// that holds the `context` input samples before it followed by its own input,
// copied before any output overwrites them, so filtering in place is safe and
// the outputs of one call can be split into ranges for worker threads.
#include "engine/fir.h"

#include "engine/aligned.h"
#include "engine/tasks.h"
#include "engine/variants.h"

#include <fftw3.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <utility>

namespace engine {
namespace {

// ------------------------------------------------------------ direct form
//
// The complex samples are read as interleaved floats. The taps being real,
// float j of the output is sum_k h[k] * in[j - 2k] for the real and the
// imaginary parts alike, so a vector of W floats holds W/2 consecutive complex
// outputs and each tap costs one broadcast multiply-add per vector. Within a
// kernel every output lane sums the taps in the same order whatever its
// position, so the result does not depend on how outputs are grouped. The file
// is compiled with -ffp-contract=fast: in the AVX2 and AVX-512 kernels each
// multiply-add becomes one fused operation.

typedef float Vec4 __attribute__((vector_size(16)));
typedef float Vec8 __attribute__((vector_size(32)));
typedef float Vec16 __attribute__((vector_size(64)));

#define QX_ALWAYS_INLINE inline __attribute__((always_inline))

template <typename V>
constexpr int kLanes = sizeof(V) / sizeof(float);

template <typename V>
QX_ALWAYS_INLINE void loadVector(V &v, const float *p)
{
    std::memcpy(&v, p, sizeof v);
}

// The direct form's inner loop, for R output vectors of W floats.
//
// With S = W/2 complex samples per vector, the input that tap k + S meets in
// output vector r is the one that tap k met in vector r - 1. So the taps are
// taken in S phases (k = s, s + S, s + 2S, ...); within a phase each tap
// loads one new input vector and reuses R - 1 held in registers, instead of
// loading R. The R held vectors form a ring: at the q-th tap of a phase,
// output vector r uses slot (r - q) mod R, and the slot that vector R - 1 has
// just used receives the next tap's new vector. Steps are unrolled R at a time
// so that every slot number is a constant. Each output sums its taps in the
// same order (by phase, then by k) whatever R is.
template <typename V, int R>
struct DirectBlock {
    static constexpr int kPhases = kLanes<V> / 2;

    V acc[R];
    V ring[R];
    const float *base; // input of output vector 0 at the current tap
    int k;             // the current tap

    // One tap at ring offset U (= q mod R); false once the phase has no taps left.
    template <int U>
    QX_ALWAYS_INLINE bool step(const float *taps, int n)
    {
        const V h = taps[k] - V{}; // broadcast (x - 0 is x exactly)
        for (int r = 0; r < R; ++r)
            acc[r] += h * ring[(r - U + R) % R];
        k += kPhases;
        if (k >= n)
            return false;
        base -= kLanes<V>;
        loadVector(ring[(R - 1 - U) % R], base);
        return true;
    }

    template <int... U>
    QX_ALWAYS_INLINE void phase(const float *in, int s, const float *taps, int n,
                                std::integer_sequence<int, U...>)
    {
        base = in - 2 * s;
        k = s;
        for (int r = 0; r < R; ++r)
            loadVector(ring[r], base + r * kLanes<V>);
        while ((step<U>(taps, n) && ...)) {
        }
    }

    // Computes R vectors of output floats at `out` from the input floats at
    // `in` (in[-2(n-1)] is the oldest input used).
    QX_ALWAYS_INLINE void run(const float *in, const float *taps, int n, float *out)
    {
        for (int r = 0; r < R; ++r)
            acc[r] = V{};
        for (int s = 0; s < kPhases && s < n; ++s)
            phase(in, s, taps, n, std::make_integer_sequence<int, R>{});
        for (int r = 0; r < R; ++r)
            std::memcpy(out + r * kLanes<V>, &acc[r], sizeof(V));
    }
};

template <typename V, int R>
QX_ALWAYS_INLINE void directVectors(const float *in, const float *taps, int n, float *out)
{
    DirectBlock<V, R> block;
    block.run(in, taps, n, out);
}

// Writes `floats` output floats, R vectors at a time (R accumulators and R
// inputs fit the register file). The last vector may read up to one vector
// past the input's end; its surplus outputs are dropped.
template <typename V, int R>
QX_ALWAYS_INLINE void directKernel(const float *in, float *out, std::ptrdiff_t floats,
                                   const float *taps, int n)
{
    constexpr int kBlock = R * kLanes<V>;
    std::ptrdiff_t j = 0;
    for (; j + kBlock <= floats; j += kBlock)
        directVectors<V, R>(in + j, taps, n, out + j);
    for (; j + kLanes<V> <= floats; j += kLanes<V>)
        directVectors<V, 1>(in + j, taps, n, out + j);
    if (j < floats) {
        float last[kLanes<V>];
        directVectors<V, 1>(in + j, taps, n, last);
        std::memcpy(out + j, last, sizeof(float) * std::size_t(floats - j));
    }
}

void directPlain(const float *in, float *out, std::ptrdiff_t floats, const float *taps, int n)
{
    directKernel<Vec4, 7>(in, out, floats, taps, n);
}

__attribute__((target("avx2,fma"))) void directAvx2(const float *in, float *out, std::ptrdiff_t floats,
                                                    const float *taps, int n)
{
    directKernel<Vec8, 7>(in, out, floats, taps, n);
}

__attribute__((target("avx512f,avx2,fma"))) void directAvx512(const float *in, float *out,
                                                             std::ptrdiff_t floats,
                                                             const float *taps, int n)
{
    directKernel<Vec16, 14>(in, out, floats, taps, n);
}

static_assert(std::ptrdiff_t(sizeof(Vec16)) == kFirDirectReadsPast,
              "the widest variant reads up to one vector past the input");

// Samples the widest kernel may read past the last input of a chunk.
constexpr int kWindowPad = kFirDirectReadsPast / sizeof(cf32);

} // namespace

const Variants<FirDirectFn> &firDirectVariants()
{
    static const Variants<FirDirectFn> variants{"firDirect",
                                                {{"plain", directPlain, 0},
                                                 {"avx2", directAvx2, kAvx2 | kFma},
                                                 {"avx512", directAvx512, kAvx512f | kAvx2 | kFma}}};
    return variants;
}

namespace {

const Variant<FirDirectFn> &directVariant(const std::string &name)
{
    const Variant<FirDirectFn> *v = firDirectVariants().upTo(name);
    if (!v)
        throw std::invalid_argument("no FIR kernel variant named " + name);
    return *v;
}

// ---------------------------------------------------------------- methods

// A thread's work area: the window (context, then the chunk's input, then
// zeros), for fast convolution the chunk's spectrum, and room for a chunk's
// outputs on their way to IQ samples.
struct Workspace {
    AlignedBuffer<cf32> window;
    AlignedBuffer<cf32> spectrum;
    AlignedBuffer<cf32> outputs;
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
    AlignedBuffer<cf32> b{static_cast<std::size_t>(n)};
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
    DirectForm(const std::vector<float> &taps, FirDirectFn *kernel)
        : taps_(taps), kernel_(kernel), n_(int(taps.size())),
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
        return {zeroedBuffer(n_ - 1 + chunk_ + kWindowPad), {}, AlignedBuffer<cf32>(std::size_t(chunk_))};
    }

    void filterChunk(Workspace &ws, int first, int end, cf32 *out) const override
    {
        const cf32 *in = ws.window.data() + (n_ - 1) + first;
        kernel_(reinterpret_cast<const float *>(in), reinterpret_cast<float *>(out),
                2 * std::ptrdiff_t(end - first), taps_.data(), n_);
    }

private:
    std::vector<float> taps_;
    FirDirectFn *kernel_;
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

// Overlap-save segment: `size` inputs (FFT length) give `step` outputs. The
// step is a power of two, so segments tile the 2^19-aligned job blocks. Sizes
// are 2^a or 5 * 2^a, which FFTW's estimate plans handle well (3 * 2^a runs
// markedly slower); the pick has the least FFT work per output, counting
// sizes beyond a core's cache as dearer.
struct SegmentSize {
    int size;
    int step;
};

int largestPowerOfTwoAtMost(int n)
{
    int p = 1;
    while (2 * p <= n)
        p *= 2;
    return p;
}

SegmentSize chooseSegment(int taps)
{
    constexpr int kCacheSamples = 1 << 16;
    constexpr int kMaxSize = 1 << 20;
    SegmentSize best{0, 0};
    double bestCost = std::numeric_limits<double>::infinity();
    for (int power = 256; power <= kMaxSize; power *= 2) {
        for (int size : {power, 5 * power / 4}) {
            if (size - (taps - 1) < 1)
                continue;
            const int step = std::min(largestPowerOfTwoAtMost(size - (taps - 1)), 1 << 19);
            const double spill = size > kCacheSamples ? 1.5 : 1.0;
            const double cost = spill * size * std::log2(double(size)) / step;
            if (cost < bestCost) {
                bestCost = cost;
                best = {size, step};
            }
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
        return {zeroedBuffer(segment_.size), zeroedBuffer(segment_.size),
                AlignedBuffer<cf32>(std::size_t(segment_.step))};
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
                                   FirDirectFn *kernel)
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

// The samples a call filters in place: complex floats, or IQ samples as read
// from a file, converted exactly to floats as they are read and truncated
// back (truncateToInt16) as the outputs are written.
struct FloatStream {
    cf32 *x;

    void load(cf32 *dst, std::ptrdiff_t from, std::ptrdiff_t n) const { copySamples(dst, x + from, n); }
    // Where the outputs from position `at` on are computed; then store()d.
    cf32 *outputsAt(std::ptrdiff_t at, Workspace &) const { return x + at; }
    void store(std::ptrdiff_t, const cf32 *, std::ptrdiff_t) const {}
};

struct IqStream {
    unsigned char *bytes;

    void load(cf32 *dst, std::ptrdiff_t from, std::ptrdiff_t n) const
    {
        if (n > 0)
            int16ToFloat(bytes + kSampleBytes * from, reinterpret_cast<float *>(dst), 2 * n);
    }
    cf32 *outputsAt(std::ptrdiff_t, Workspace &ws) const { return ws.outputs.data(); }
    void store(std::ptrdiff_t at, const cf32 *outputs, std::ptrdiff_t n) const
    {
        truncateToInt16(outputs, n, bytes + kSampleBytes * at);
    }
};

// A range of a call's outputs [begin, end), filtered by one thread. Its first
// chunk starts `skip` positions before `begin` (outputs emitted by an earlier
// call); the inputs that chunk needs before `begin` are saved at `savedAt`.
struct Range {
    std::ptrdiff_t begin;
    std::ptrdiff_t end;
    int skip;
    std::ptrdiff_t savedAt;
};

// One call's ranges and the inputs saved for them, shared by the ranges'
// tasks: each call in flight has its own.
struct CallPlan {
    std::vector<Range> ranges;
    AlignedBuffer<cf32> saved;
    std::atomic<std::size_t> rangesLeft{0};
};

// Ranges per thread: threads take ranges as they come free, so a thread
// slowed by other load on the machine holds up less of the call.
constexpr std::ptrdiff_t kRangesPerThread = 4;

// What calls and ranges use and give back, kept for the next ones: the work
// areas and the saved inputs are made once, not for every call. (Large blocks
// made and freed call after call stay partly with the allocator, so the
// memory a job holds would depend on how its calls happened to overlap.)
template <class T>
class Spares {
public:
    // Whether there was one to take.
    bool take(T &taken)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (spare_.empty())
            return false;
        taken = std::move(spare_.back());
        spare_.pop_back();
        return true;
    }

    void giveBack(T given)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        spare_.push_back(std::move(given));
    }

private:
    std::mutex mutex_;
    std::vector<T> spare_;
};

// The work areas of the ranges being run, one each: taken when a range
// starts and given back when it ends. As many are made, by the caller, as a
// call's ranges can run at once, so the memory a filter holds depends on its
// calls' sizes, not on how the threads happened to be scheduled.
class WorkspacePool {
public:
    // With one work area made at once, so that a filter whose work area does
    // not fit in memory is refused when it is made.
    explicit WorkspacePool(const Method &method) : method_(method) { ensure(1); }

    // Called by the caller only.
    void ensure(std::size_t count)
    {
        for (; made_ < count; ++made_)
            spares_.giveBack(method_.makeWorkspace());
    }

    // Makes one more when small calls of several pending calls run at once.
    Workspace take()
    {
        Workspace ws;
        if (!spares_.take(ws))
            ws = method_.makeWorkspace();
        return ws;
    }

    void giveBack(Workspace ws) { spares_.giveBack(std::move(ws)); }

private:
    const Method &method_;
    std::size_t made_ = 0;
    Spares<Workspace> spares_;
};

} // namespace

// ----------------------------------------------------------------- driver

struct FirFilter::Impl {
    Impl(const std::vector<double> &taps, FirOptions options)
        : tapCount(int(taps.size())), kernel(directVariant(options.kernel)),
          method(makeMethod(tapsAsFloat(taps), options.method, kernel.function)),
          geometry(method->geometry()), threads(taskThreadCount(options.threads)),
          historyLength(geometry.context + (geometry.aligned ? geometry.chunk - 1 : 0)),
          history(zeroedBuffer(historyLength)), workspaces(*method), filterThreads(threads)
    {
    }

    template <class Stream>
    void start(const Stream &x, std::ptrdiff_t count, TaskGroup &pending);
    template <class Stream>
    void filter(const Stream &x, std::ptrdiff_t count);
    std::vector<Range> planRanges(std::ptrdiff_t count) const;
    int skipAt(std::ptrdiff_t i) const;
    template <class Stream>
    void saveContexts(CallPlan &call, const Stream &x);
    template <class Stream>
    void copyStream(cf32 *dst, std::ptrdiff_t from, std::ptrdiff_t n, const Stream &x) const;
    template <class Stream>
    void updateHistory(const Stream &x, std::ptrdiff_t count);
    template <class Stream>
    void runRange(const Stream &x, CallPlan &call, const Range &r);
    template <class Stream>
    void filterRange(Workspace &ws, const Stream &x, const CallPlan &call, const Range &r) const;

    int tapCount;
    const Variant<FirDirectFn> &kernel;
    std::unique_ptr<Method> method;
    ChunkGeometry geometry;
    int threads;
    // The last historyLength inputs before the next call (zero at the start):
    // the context of the next call's first chunk, which may begin up to
    // chunk - 1 positions before that call when chunks are aligned.
    std::ptrdiff_t historyLength;
    AlignedBuffer<cf32> history;
    std::int64_t position = 0; // stream position of the next call's first sample
    WorkspacePool workspaces;
    Spares<AlignedBuffer<cf32>> savedBuffers;
    // Destroyed first: every range queued has run before what it uses goes.
    TaskThreads filterThreads;
};

// The steps that follow the stream run here, in the calls' order: the plan,
// the saved contexts, the history and the position. The ranges then go to
// the threads, which take them as they come free, also while ranges of
// earlier calls are still running. Ranges write disjoint outputs and read
// only their own inputs and their call's saved contexts, so which thread
// runs a range, and when, does not change its result.
template <class Stream>
void FirFilter::Impl::start(const Stream &x, std::ptrdiff_t count, TaskGroup &pending)
{
    if (count <= 0)
        return;
    const auto call = std::make_shared<CallPlan>();
    call->ranges = planRanges(count);
    call->rangesLeft = call->ranges.size();
    saveContexts(*call, x);
    updateHistory(x, count);
    position += count;
    const std::size_t runningAtOnce = std::size_t(std::max(1, filterThreads.count()));
    workspaces.ensure(std::min(call->ranges.size(), runningAtOnce));
    for (const Range &r : call->ranges)
        pending.add(filterThreads.run([this, x, call, &r] { runRange(x, *call, r); }));
}

template <class Stream>
void FirFilter::Impl::filter(const Stream &x, std::ptrdiff_t count)
{
    TaskGroup pending;
    start(x, count, pending);
    pending.wait();
}

// Splits a call's outputs into ranges; with aligned chunks the cuts fall on
// chunk starts, so each chunk is computed whole within one range.
std::vector<Range> FirFilter::Impl::planRanges(std::ptrdiff_t count) const
{
    const std::ptrdiff_t parts = std::clamp<std::ptrdiff_t>(count / method->minOutputsPerThread(), 1,
                                                            kRangesPerThread * threads);
    std::vector<Range> ranges;
    std::ptrdiff_t begin = 0;
    std::ptrdiff_t savedAt = 0;
    for (std::ptrdiff_t p = 1; p <= parts; ++p) {
        std::ptrdiff_t end = count;
        if (p < parts) {
            end = count / parts * p;
            end -= skipAt(end);
        }
        if (end > begin) {
            const int skip = skipAt(begin);
            ranges.push_back({begin, end, skip, savedAt});
            savedAt += geometry.context + skip;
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

// Saves, for each range, the inputs before `begin` that its first chunk
// needs, before any output of the call overwrites them. The buffer is a spare
// one where there is one, made for the most a call of as many ranges can
// need, so that it serves the calls that follow.
template <class Stream>
void FirFilter::Impl::saveContexts(CallPlan &call, const Stream &x)
{
    const int mostPerRange = geometry.context + (geometry.aligned ? geometry.chunk - 1 : 0);
    const std::size_t most = call.ranges.size() * std::size_t(mostPerRange);
    savedBuffers.take(call.saved);
    if (call.saved.size() < most)
        call.saved.resize(most);
    for (const Range &r : call.ranges)
        copyStream(call.saved.data() + r.savedAt, r.begin - r.skip - geometry.context, geometry.context + r.skip, x);
}

// Copies n stream samples from call position `from` on; negative positions
// are inputs of earlier calls, kept in the history.
template <class Stream>
void FirFilter::Impl::copyStream(cf32 *dst, std::ptrdiff_t from, std::ptrdiff_t n, const Stream &x) const
{
    if (from < 0) {
        const std::ptrdiff_t old = std::min(n, -from);
        copySamples(dst, history.data() + historyLength + from, old);
        dst += old;
        from += old;
        n -= old;
    }
    x.load(dst, from, n);
}

template <class Stream>
void FirFilter::Impl::updateHistory(const Stream &x, std::ptrdiff_t count)
{
    if (count >= historyLength) {
        x.load(history.data(), count - historyLength, historyLength);
        return;
    }
    const std::ptrdiff_t kept = historyLength - count;
    std::memmove(static_cast<void *>(history.data()), history.data() + count,
                 sizeof(cf32) * std::size_t(kept));
    x.load(history.data() + kept, 0, count);
}

// One range's task, in a work area of its own; the call's last range gives
// back its saved inputs.
template <class Stream>
void FirFilter::Impl::runRange(const Stream &x, CallPlan &call, const Range &r)
{
    Workspace ws = workspaces.take();
    filterRange(ws, x, call, r);
    workspaces.giveBack(std::move(ws));
    if (--call.rangesLeft == 0)
        savedBuffers.giveBack(std::move(call.saved));
}

// Filters the range chunk by chunk: the window gets the saved context, then
// each chunk's input is copied in before its outputs overwrite it, and the
// last `context` inputs of a chunk become the next chunk's context.
template <class Stream>
void FirFilter::Impl::filterRange(Workspace &ws, const Stream &x, const CallPlan &call, const Range &r) const
{
    const int context = geometry.context;
    const int chunk = geometry.chunk;
    cf32 *window = ws.window.data();
    copySamples(window, call.saved.data() + r.savedAt, context + r.skip);
    std::ptrdiff_t start = r.begin - r.skip;
    int first = r.skip;
    for (;;) {
        const int end = int(std::min<std::ptrdiff_t>(chunk, r.end - start));
        x.load(window + context + first, start + first, end - first);
        fillZero(window + context + end, chunk - end);
        method->filterChunk(ws, first, end, x.outputsAt(start + first, ws));
        x.store(start + first, ws.outputs.data(), end - first);
        start += chunk;
        if (start >= r.end)
            return;
        std::memmove(static_cast<void *>(window), window + chunk, sizeof(cf32) * std::size_t(context));
        first = 0;
    }
}

// ------------------------------------------------------------- FirFilter

FirFilter::FirFilter(const std::vector<double> &taps, FirOptions options)
    : d(std::make_unique<Impl>(taps, options))
{
}

FirFilter::~FirFilter() = default;

void FirFilter::filterInPlace(cf32 *x, std::ptrdiff_t count)
{
    d->filter(FloatStream{x}, count);
}

void FirFilter::startIq(void *bytes, std::ptrdiff_t samples, TaskGroup &pending)
{
    d->start(IqStream{static_cast<unsigned char *>(bytes)}, samples, pending);
}

void FirFilter::filterIq(void *bytes, std::ptrdiff_t samples)
{
    d->filter(IqStream{static_cast<unsigned char *>(bytes)}, samples);
}

int FirFilter::tapCount() const
{
    return d->tapCount;
}

FirMethod FirFilter::method() const
{
    return d->geometry.aligned ? FirMethod::FastConvolution : FirMethod::Direct;
}

const char *FirFilter::kernel() const
{
    return d->kernel.name;
}

} // namespace engine
