#include "engine/bits.h"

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

void reverseBitsBlock(unsigned char *bytes, std::ptrdiff_t count)
{
    for (std::ptrdiff_t i = 0; i < count; ++i)
        bytes[i] = reverseBits(bytes[i]);
}

} // namespace engine
