#include "engine/bits.h"

#include "engine/simd.h"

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

#ifdef QX_HAVE_AVX2_PATH
// reverseBits on 32 bytes at a time: each half byte is looked up reversed
// (a byte shuffle serves as a 16-entry table) and the two swap places. Gives
// the number of bytes done.
QX_AVX2 std::ptrdiff_t reverseBitsAvx2(unsigned char *bytes, std::ptrdiff_t count)
{
    // Half byte n reversed, in the high and in the low half of a byte.
    const __m256i toHigh = _mm256_setr_epi8(
        0x00, 0x80, 0x40, 0xC0, 0x20, 0xA0, 0x60, 0xE0, 0x10, 0x90, 0x50, 0xD0, 0x30, 0xB0, 0x70, char(0xF0),
        0x00, 0x80, 0x40, 0xC0, 0x20, 0xA0, 0x60, 0xE0, 0x10, 0x90, 0x50, 0xD0, 0x30, 0xB0, 0x70, char(0xF0));
    const __m256i toLow = _mm256_setr_epi8(
        0x0, 0x8, 0x4, 0xC, 0x2, 0xA, 0x6, 0xE, 0x1, 0x9, 0x5, 0xD, 0x3, 0xB, 0x7, 0xF,
        0x0, 0x8, 0x4, 0xC, 0x2, 0xA, 0x6, 0xE, 0x1, 0x9, 0x5, 0xD, 0x3, 0xB, 0x7, 0xF);
    const __m256i lowNibble = _mm256_set1_epi8(0x0F);
    std::ptrdiff_t i = 0;
    for (; i + 32 <= count; i += 32) {
        auto *p = reinterpret_cast<__m256i *>(bytes + i);
        const __m256i v = _mm256_loadu_si256(p);
        const __m256i low = _mm256_and_si256(v, lowNibble);
        const __m256i high = _mm256_and_si256(_mm256_srli_epi16(v, 4), lowNibble);
        _mm256_storeu_si256(p, _mm256_or_si256(_mm256_shuffle_epi8(toHigh, low), _mm256_shuffle_epi8(toLow, high)));
    }
    return i;
}
#endif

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

void reverseBitsBlock(unsigned char *bytes, std::ptrdiff_t count)
{
    std::ptrdiff_t i = 0;
#ifdef QX_HAVE_AVX2_PATH
    if (cpuHasAvx2())
        i = reverseBitsAvx2(bytes, count);
#endif
    for (; i < count; ++i)
        bytes[i] = reverseBits(bytes[i]);
}

} // namespace engine
