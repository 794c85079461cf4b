#pragma once

// Helpers of the codecs' inner loops: hex digits and code page bytes without a
// call per character.

#include "text/codepage.h"

#include <QStringView>
#include <QtGlobal>

#include <array>
#include <cstring>

namespace vorlix::codec {

// The value of a hex digit of either case, or -1.
inline int hexValue(char16_t c)
{
    static constexpr std::array<signed char, 128> values = [] {
        std::array<signed char, 128> t{};
        for (int i = 0; i < 128; ++i)
            t[size_t(i)] = i >= '0' && i <= '9'   ? char(i - '0')
                           : i >= 'A' && i <= 'F' ? char(i - 'A' + 10)
                           : i >= 'a' && i <= 'f' ? char(i - 'a' + 10)
                                                  : char(-1);
        return t;
    }();
    return c < 128 ? values[c] : -1;
}

using HexPairs = std::array<std::array<char16_t, 2>, 256>;

// Each byte as two hex digits: upper case as byte2hex writes them, and lower case.
const HexPairs &upperHexPairs();
const HexPairs &lowerHexPairs();

inline char16_t *putHex(char16_t *dst, const HexPairs &pairs, uchar b)
{
    std::memcpy(dst, pairs[b].data(), sizeof(pairs[b]));
    return dst + 2;
}

// What a decoded byte shows as in a pane: up to three characters.
struct ShownByte
{
    std::array<char16_t, 3> chars;
    qsizetype size;
};
using ShownTable = std::array<ShownByte, 256>;

// Writes all three characters (the caller leaves room) and advances by as
// many as count: one copy of fixed size instead of a branch per byte.
inline char16_t *putShown(char16_t *dst, const ShownByte &b)
{
    std::memcpy(dst, b.chars.data(), sizeof(b.chars));
    return dst + b.size;
}

// The code page's character of every byte (charFromAnsi), as one table.
const std::array<char16_t, 256> &ansiChars();

// The code page byte of every BMP code unit that is not a surrogate
// (ansiCode), as one table.
const std::array<uchar, 65536> &bmpAnsiBytes();

// The code page byte of the character at `i` of `s` (`n` code units), as
// ansiCodeAt gives it, without a call for a character outside the surrogates;
// `step` gets 2 for a surrogate pair, which is one character, else 1.
inline uchar ansiByte(const char16_t *s, qsizetype n, qsizetype i, qsizetype &step)
{
    if (s[i] < 0x80) { // ASCII is itself in the code page
        step = 1;
        return uchar(s[i]);
    }
    if (!QChar::isSurrogate(s[i])) {
        step = 1;
        return bmpAnsiBytes()[s[i]];
    }
    return ansiCodeAt(QStringView(s, n), i, &step);
}

} // namespace vorlix::codec
