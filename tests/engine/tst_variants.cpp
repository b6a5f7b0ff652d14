// Every variant of every kernel that has them (variants.h), run over whole
// buffers beside the kernel's plain variant: the bytes it leaves in every
// buffer it writes, and in guard bytes past them, must be the plain
// variant's. Lengths around the vector widths and one long buffer; buffers on
// a 64-byte boundary and one byte (or, for typed arguments, one element) past
// it; random values with the extreme ones among them. A variant the
// processor cannot run is skipped, naming what it lacks.
#include "engine/aligned.h"
#include "engine/variants.h"

#include <QtTest>

#include <cstring>
#include <functional>
#include <limits>
#include <random>
#include <vector>

using engine::cf32;

namespace {

// Bytes written past the end of each output would show in these.
constexpr std::size_t kGuardBytes = 64;

// Room for `bytes` bytes starting `shift` bytes past a 64-byte boundary,
// followed by guard bytes; all of it starts as a fixed pattern.
class Buffer
{
public:
    Buffer(std::size_t bytes, std::size_t shift) : shift_(shift), storage_(shift + bytes + kGuardBytes)
    {
        std::memset(storage_.data(), 0xA5, storage_.size());
    }

    template <class T>
    Buffer(const std::vector<T> &values, std::size_t shift) : Buffer(sizeof(T) * values.size(), shift)
    {
        if (!values.empty())
            std::memcpy(at<T>(), values.data(), sizeof(T) * values.size());
    }

    template <class T>
    T *at()
    {
        return reinterpret_cast<T *>(storage_.data() + shift_);
    }

    // Every byte, the shift and the guard included.
    QByteArray bytes() const
    {
        return QByteArray(reinterpret_cast<const char *>(storage_.data()), int(storage_.size()));
    }

private:
    std::size_t shift_;
    engine::AlignedBuffer<unsigned char> storage_;
};

// `count` values from `random`, every third one replaced by the next extreme
// value in turn, so that the extremes meet every lane of a vector and the tail.
template <class T, class Random>
std::vector<T> mixed(std::ptrdiff_t count, const std::vector<T> &extremes, Random random)
{
    std::vector<T> v(std::size_t(count > 0 ? count : 0));
    for (std::size_t i = 0; i < v.size(); ++i)
        v[i] = i % 3 == 0 ? extremes[(i / 3) % extremes.size()] : random();
    return v;
}

const float kInf = std::numeric_limits<float>::infinity();
const float kNaN = std::numeric_limits<float>::quiet_NaN();

const std::vector<int16_t> kInt16Extremes{-32768, 32767, 0, -1, 1, -32767};

// Floats for the float -> int16 conversions: NaN of either sign, infinities,
// zeros, halves (rounding ties), the edges of the int16 range, of the
// rounding trick's range (2^22) and of int32, the largest and the smallest.
const std::vector<float> kFloatExtremes{
    kNaN, -kNaN, kInf, -kInf, 0.0f, -0.0f, 0.5f, -0.5f, 1.5f, -2.5f, 32766.5f, 32767.0f, 32767.5f,
    32767.99f, 32768.0f, -32768.0f, -32768.5f, -32769.0f, 65536.0f, 4194303.5f, -4194304.5f, 8388607.5f,
    2147483648.0f, -2147483648.0f, 3.0e9f, std::numeric_limits<float>::max(),
    -std::numeric_limits<float>::max(), std::numeric_limits<float>::denorm_min()};

std::vector<int16_t> int16Values(std::ptrdiff_t count, std::mt19937 &rng)
{
    return mixed(count, kInt16Extremes, [&rng] { return int16_t(rng()); });
}

// Half of them on halves (ties), half anywhere, across and past the int16 range.
std::vector<float> floatValues(std::ptrdiff_t count, std::mt19937 &rng)
{
    std::uniform_int_distribution<int> halves(-80000, 80000);
    std::uniform_real_distribution<float> wide(-40000.0f, 40000.0f);
    bool tie = false;
    return mixed(count, kFloatExtremes, [&] {
        tie = !tie;
        return tie ? float(halves(rng)) / 2.0f : wide(rng);
    });
}

// Runs variant `variant` of a kernel over `length` items (values, samples or
// bytes, as the kernel counts them) with its buffers `offset` (0 or 1) off the
// 64-byte boundary: bytes for the arguments taken at any byte address,
// elements for the typed ones. Gives the bytes of every buffer it wrote. The
// inputs depend on the length only, so both runs of a row see the same.
using Run = std::function<QByteArray(std::size_t variant, std::ptrdiff_t length, int offset)>;

struct Kernel {
    const char *name;
    std::vector<const char *> variants;
    std::vector<unsigned> needs; // CpuFeature bits of each variant
    Run run;
};

template <class Fn, class Call>
Kernel kernel(const engine::Variants<Fn> &table, Call call)
{
    Kernel k{table.kernel(), {}, {}, [&table, call](std::size_t v, std::ptrdiff_t length, int offset) {
                 std::mt19937 rng(static_cast<unsigned>(length));
                 return call(table.list()[v].function, length, std::size_t(offset), rng);
             }};
    for (const engine::Variant<Fn> &v : table.list()) {
        k.variants.push_back(v.name);
        k.needs.push_back(v.needs);
    }
    return k;
}

QByteArray runInt16ToFloat(engine::Int16ToFloatFn *f, std::ptrdiff_t n, std::size_t offset, std::mt19937 &rng)
{
    Buffer in(int16Values(n, rng), offset);
    Buffer out(sizeof(float) * std::size_t(n), sizeof(float) * offset);
    f(in.at<void>(), out.at<float>(), n);
    return out.bytes();
}

QByteArray runFloatToInt16(engine::FloatToInt16Fn *f, std::ptrdiff_t n, std::size_t offset, std::mt19937 &rng)
{
    Buffer in(floatValues(n, rng), sizeof(float) * offset);
    Buffer out(sizeof(int16_t) * std::size_t(n), offset);
    f(in.at<float>(), out.at<void>(), n);
    return out.bytes();
}

QByteArray runInvertIq(engine::InvertIqFn *f, std::ptrdiff_t n, std::size_t offset, std::mt19937 &rng)
{
    Buffer bytes(int16Values(2 * n, rng), offset);
    f(bytes.at<void>(), n);
    return bytes.bytes();
}

// Factors that keep, shrink, grow past the range, flip, zero (of either
// sign), vanish, overflow and poison.
QByteArray runScaleInt16(engine::ScaleInt16Fn *f, std::ptrdiff_t n, std::size_t offset, std::mt19937 &rng)
{
    const std::vector<int16_t> values = int16Values(n, rng);
    QByteArray all;
    for (float factor : {1.0f, 1400.0f / 32767.0f, 0.5f, 2.7f, -1.0f, 0.0f, -0.0f, 1e-30f, 3e38f, kInf, kNaN}) {
        Buffer bytes(values, offset);
        f(bytes.at<void>(), n, factor);
        all += bytes.bytes();
    }
    return all;
}

QByteArray runAddSaturate(engine::AddSaturateFn *f, std::ptrdiff_t n, std::size_t offset, std::mt19937 &rng)
{
    Buffer a(int16Values(n, rng), sizeof(int16_t) * offset);
    // The extremes in another order, so that each meets the others.
    Buffer b(mixed<int16_t>(n, {32767, -32768, -1, 0, -32767, 1}, [&rng] { return int16_t(rng()); }),
             sizeof(int16_t) * offset);
    Buffer sum(sizeof(int16_t) * std::size_t(n), sizeof(int16_t) * offset);
    f(a.at<int16_t>(), b.at<int16_t>(), sum.at<int16_t>(), n);
    return sum.bytes();
}

QByteArray runSplitComplex(engine::SplitComplexFn *f, std::ptrdiff_t n, std::size_t offset, std::mt19937 &rng)
{
    Buffer iq(int16Values(2 * n, rng), sizeof(int16_t) * offset);
    Buffer re(sizeof(int16_t) * std::size_t(n), sizeof(int16_t) * offset);
    Buffer im(sizeof(int16_t) * std::size_t(n), sizeof(int16_t) * offset);
    f(iq.at<int16_t>(), re.at<int16_t>(), im.at<int16_t>(), n);
    return re.bytes() + im.bytes();
}

QByteArray runReverseBits(engine::ReverseBitsFn *f, std::ptrdiff_t n, std::size_t offset, std::mt19937 &rng)
{
    Buffer bytes(mixed<std::uint8_t>(n, {0x00, 0xFF, 0x80, 0x01, 0x0F, 0xF0, 0x55, 0xAA}, [&rng] { return std::uint8_t(rng()); }),
                 offset);
    f(bytes.at<unsigned char>(), n);
    return bytes.bytes();
}

// The oscillator's factors: random on and inside the unit square, and its
// corners, axes and zeros.
QByteArray runMixIq(engine::MixIqFn *f, std::ptrdiff_t n, std::size_t offset, std::mt19937 &rng)
{
    std::uniform_real_distribution<float> part(-1.0f, 1.0f);
    const std::vector<cf32> factors = mixed<cf32>(
        n,
        {{1, 0}, {0, 1}, {-1, 0}, {0, -1}, {1, 1}, {-1, -1}, {1, -1}, {0, 0}, {-0.0f, -0.0f},
         {0.70710677f, -0.70710677f}},
        [&] { return cf32{part(rng), part(rng)}; });
    Buffer bytes(int16Values(2 * n, rng), offset);
    Buffer t(factors, sizeof(cf32) * offset);
    f(bytes.at<void>(), t.at<cf32>(), n);
    return bytes.bytes();
}

// The direct form over `n` output floats, for short to long filters. The
// variants round differently (fused multiply-adds), so every product and sum
// here is exact: int16 inputs, taps in eighths up to 1, at most 64 of them.
// Infinities and NaN go in at a few places; the NaN is the one x86 makes
// for inf - inf, so whichever NaN a sum passes on, its bits are the same.
QByteArray runFirDirect(engine::FirDirectFn *f, std::ptrdiff_t n, std::size_t offset, std::mt19937 &rng)
{
    const float defaultNaN = -kNaN;
    QByteArray all;
    for (int tapCount : {1, 7, 64}) {
        std::vector<float> taps(static_cast<std::size_t>(tapCount));
        for (float &t : taps)
            t = float(int(rng() % 17) - 8) / 8.0f;
        const std::ptrdiff_t history = 2 * (tapCount - 1);
        std::vector<float> in = mixed<float>(history + n, {32767.0f, -32768.0f, 0.0f, -0.0f},
                                      [&rng] { return float(int16_t(rng())); });
        for (std::ptrdiff_t at : {history / 2, history + n / 2, history + n - 1, history + n - 5})
            if (at >= 0 && at < std::ptrdiff_t(in.size()))
                in[std::size_t(at)] = at % 3 == 0 ? defaultNaN : at % 3 == 1 ? kInf : -kInf;
        in.resize(in.size() + std::size_t(engine::kFirDirectReadsPast) / sizeof(float), defaultNaN);
        Buffer input(in, sizeof(float) * offset);
        Buffer out(sizeof(float) * std::size_t(n), sizeof(float) * offset);
        f(input.at<float>() + history, out.at<float>(), n, taps.data(), tapCount);
        all += out.bytes();
    }
    return all;
}

const std::vector<Kernel> &kernels()
{
    static const std::vector<Kernel> all{
        kernel(engine::int16ToFloatVariants(), runInt16ToFloat),
        kernel(engine::floatToInt16TruncateVariants(), runFloatToInt16),
        kernel(engine::floatToInt16RoundVariants(), runFloatToInt16),
        kernel(engine::invertIqBlockVariants(), runInvertIq),
        kernel(engine::scaleInt16Variants(), runScaleInt16),
        kernel(engine::addSaturateVariants(), runAddSaturate),
        kernel(engine::splitComplexVariants(), runSplitComplex),
        kernel(engine::reverseBitsBlockVariants(), runReverseBits),
        kernel(engine::mixIqVariants(), runMixIq),
        kernel(engine::firDirectVariants(), runFirDirect),
    };
    return all;
}

QString featureNames(unsigned features)
{
    QStringList names;
    if (features & engine::kAvx2)
        names << "AVX2";
    if (features & engine::kFma)
        names << "FMA";
    if (features & engine::kAvx512f)
        names << "AVX-512F";
    return names.join(", ");
}

} // namespace

class TestVariants : public QObject
{
    Q_OBJECT

private slots:
    void sameBytesAsPlain_data()
    {
        QTest::addColumn<int>("kernel");
        QTest::addColumn<int>("variant");
        QTest::addColumn<int>("length");
        QTest::addColumn<int>("offset");
        for (std::size_t k = 0; k < kernels().size(); ++k) {
            const Kernel &kernel = kernels()[k];
            for (std::size_t v = 1; v < kernel.variants.size(); ++v)
                for (int length : {0, 1, 15, 16, 17, 33, 65541})
                    for (int offset : {0, 1})
                        QTest::addRow("%s %s, %d, %s", kernel.name, kernel.variants[v], length,
                                      offset ? "off by one" : "aligned")
                            << int(k) << int(v) << length << offset;
        }
    }

    void sameBytesAsPlain()
    {
        QFETCH(int, kernel);
        QFETCH(int, variant);
        QFETCH(int, length);
        QFETCH(int, offset);
        const Kernel &k = kernels()[std::size_t(kernel)];
        const unsigned lacking = k.needs[std::size_t(variant)] & ~engine::cpuFeatures();
        if (lacking)
            QSKIP(qPrintable("this processor lacks " + featureNames(lacking)));
        const QByteArray plain = k.run(0, length, offset);
        const QByteArray got = k.run(std::size_t(variant), length, offset);
        QCOMPARE(got.size(), plain.size());
        for (int i = 0; i < plain.size(); ++i)
            if (got[i] != plain[i])
                QFAIL(qPrintable(QStringLiteral("byte %1 is %2, the plain variant's %3")
                                     .arg(i)
                                     .arg(quint8(got[i]), 2, 16, QChar('0'))
                                     .arg(quint8(plain[i]), 2, 16, QChar('0'))));
    }
};

QTEST_GUILESS_MAIN(TestVariants)
#include "tst_variants.moc"
