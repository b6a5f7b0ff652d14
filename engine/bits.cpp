#include "engine/bits.h"

#include "engine/simd.h"
#include "engine/variants.h"

#include <array>
#include <cstring>

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__,
              "the kernels move eight characters at a time as one little-endian word");

namespace engine {

namespace {

// The eight characters of each byte value's group as one little-endian word:
// character j (the lowest address) is the lowest byte of the word.
constexpr std::array<std::uint64_t, 256> makeExpandTable()
{
    std::array<std::uint64_t, 256> table{};
    for (unsigned b = 0; b < 256; ++b) {
        std::uint64_t word = 0;
        for (unsigned j = 0; j < 8; ++j)
            word |= std::uint64_t('0' + ((b >> j) & 1u)) << (8 * j);
        table[b] = word;
    }
    return table;
}

constexpr std::array<std::uint64_t, 256> kExpandTable = makeExpandTable();

constexpr std::uint64_t kZeros = 0x3030303030303030ull; // eight '0'
constexpr std::uint64_t kLow7 = 0x7F7F7F7F7F7F7F7Full;
constexpr std::uint64_t kHigh = 0x8080808080808080ull;
// Moves bit 8j of a word to bit 56 + j (no two partial products overlap).
constexpr std::uint64_t kGather = 0x0102040810204080ull;

} // namespace

void expandBits(const unsigned char *bytes, std::ptrdiff_t count, char *text)
{
    for (std::ptrdiff_t i = 0; i < count; ++i)
        std::memcpy(text + kBitsPerByte * i, &kExpandTable[bytes[i]], kBitsPerByte);
}

void compactBits(const char *text, std::ptrdiff_t count, unsigned char *bytes)
{
    for (std::ptrdiff_t k = 0; k < count; ++k) {
        std::uint64_t x;
        std::memcpy(&x, text + kBitsPerByte * k, kBitsPerByte);
        x ^= kZeros; // a '0' becomes a zero byte, anything else stays non-zero
        // Bit 7 of each byte set exactly when that byte is non-zero.
        const std::uint64_t nonZero = (((x & kLow7) + kLow7) | x) & kHigh;
        bytes[k] = static_cast<unsigned char>(((nonZero >> 7) * kGather) >> 56);
    }
}

// ---- bit order

namespace {

void reverseBitsPlain(unsigned char *bytes, std::ptrdiff_t count)
{
    for (std::ptrdiff_t i = 0; i < count; ++i)
        bytes[i] = reverseBits(bytes[i]);
}

// reverseBits of each half byte value: in the high half of a byte (the
// reversed low half byte) and in the low half (the reversed high half byte).
constexpr std::array<std::uint8_t, 16> halfByteTable(bool toHigh)
{
    std::array<std::uint8_t, 16> table{};
    for (unsigned n = 0; n < 16; ++n)
        table[n] = toHigh ? reverseBits(std::uint8_t(n)) : reverseBits(std::uint8_t(n << 4));
    return table;
}

constexpr std::array<std::uint8_t, 16> kToHigh = halfByteTable(true);
constexpr std::array<std::uint8_t, 16> kToLow = halfByteTable(false);

// A 16-entry table in both 128-bit lanes, for the byte shuffle.
QX_AVX2 inline __m256i shuffleTable(const std::array<std::uint8_t, 16> &table)
{
    return _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i *>(table.data())));
}

// 32 bytes at a time: each half byte is looked up reversed (a byte shuffle
// serves as a 16-entry table) and the two swap places.
QX_AVX2 void reverseBitsAvx2(unsigned char *bytes, std::ptrdiff_t count)
{
    const __m256i toHigh = shuffleTable(kToHigh);
    const __m256i toLow = shuffleTable(kToLow);
    const __m256i lowNibble = _mm256_set1_epi8(0x0F);
    std::ptrdiff_t i = 0;
    for (; i + 32 <= count; i += 32) {
        auto *p = reinterpret_cast<__m256i *>(bytes + i);
        const __m256i v = _mm256_loadu_si256(p);
        const __m256i low = _mm256_and_si256(v, lowNibble);
        const __m256i high = _mm256_and_si256(_mm256_srli_epi16(v, 4), lowNibble);
        _mm256_storeu_si256(p, _mm256_or_si256(_mm256_shuffle_epi8(toHigh, low), _mm256_shuffle_epi8(toLow, high)));
    }
    reverseBitsPlain(bytes + i, count - i);
}

} // namespace

const Variants<ReverseBitsFn> &reverseBitsBlockVariants()
{
    static const Variants<ReverseBitsFn> variants{"reverseBitsBlock",
                                                  {{"plain", reverseBitsPlain, 0},
                                                   {"avx2", reverseBitsAvx2, kAvx2}}};
    return variants;
}

void reverseBitsBlock(unsigned char *bytes, std::ptrdiff_t count)
{
    reverseBitsBlockVariants().best()(bytes, count);
}

} // namespace engine
