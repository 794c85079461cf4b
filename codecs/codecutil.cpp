/*
 * Builds each lookup table on its first call and returns that same constant table ever after;
 * threads arriving meanwhile wait until it is filled.
 */
#include "codecs/codecutil.h"

#include "text/codepage.h"

namespace vorlix::codec {

namespace {

HexPairs hexPairs(const char16_t (&digits)[17])
{
    HexPairs pairs{};
    // For b = 42 the indexes are 2 and 10, giving "2A" from the upper-case digits.
    for (int b = 0; b < 256; ++b)
        pairs[size_t(b)] = {digits[b >> 4], digits[b & 15]};
    return pairs;
}

} // namespace

const HexPairs &upperHexPairs()
{
    static const HexPairs pairs = hexPairs(u"0123456789ABCDEF");
    return pairs;
}

const HexPairs &lowerHexPairs()
{
    static const HexPairs pairs = hexPairs(u"0123456789abcdef");
    return pairs;
}

const std::array<char16_t, 256> &ansiChars()
{
    static const std::array<char16_t, 256> chars = [] {
        std::array<char16_t, 256> t{};
        for (int b = 0; b < 256; ++b)
            t[size_t(b)] = charFromAnsi(uchar(b)).unicode();
        return t;
    }();
    return chars;
}

const std::array<uchar, 65536> &bmpAnsiBytes()
{
    static const std::array<uchar, 65536> bytes = [] {
        std::array<uchar, 65536> t{};
        // The counter is wider than 16 bits because a char16_t would wrap to 0 after 0xFFFF and
        // never end the loop.
        for (char32_t u = 0; u < 0x10000; ++u)
            t[u] = ansiCode(u);
        return t;
    }();
    return bytes;
}

} // namespace vorlix::codec
