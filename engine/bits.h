// Bit text and bit order: bytes written as ASCII "0"/"1" characters, eight per
// byte, least significant bit first; the text packed back into bytes; and the
// reversal of the bit order inside each byte.
#pragma once

#include <cstddef>
#include <cstdint>

namespace engine {

// Characters of bit text per byte.
constexpr int kBitsPerByte = 8;

// Writes the bit text of `count` bytes: 8 * count characters at `text`,
// character j of a byte's group being '1' when bit j (weight 2^j) is set and
// '0' otherwise. Nothing else is written (no separator, no terminator).
void expandBits(const unsigned char *bytes, std::ptrdiff_t count, char *text);

// Packs `count` whole groups of eight characters (8 * count characters at
// `text`) into `count` bytes: bit j of a byte is set exactly when character j
// of its group is anything other than '0'.
void compactBits(const char *text, std::ptrdiff_t count, unsigned char *bytes);

// Bit 7 - i of the result is bit i of b: neighbouring bits, then neighbouring
// pairs, then the two halves exchange places.
constexpr std::uint8_t reverseBits(std::uint8_t b)
{
    unsigned v = b;
    v = ((v >> 1) & 0x55u) | ((v << 1) & 0xAAu);
    v = ((v >> 2) & 0x33u) | ((v << 2) & 0xCCu);
    v = ((v >> 4) & 0x0Fu) | ((v << 4) & 0xF0u);
    return std::uint8_t(v);
}

// reverseBits applied in place to each of `count` bytes.
void reverseBitsBlock(unsigned char *bytes, std::ptrdiff_t count);

} // namespace engine
