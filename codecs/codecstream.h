#pragma once

// What the codecs' streams share: appending a part of the result in place.

#include <QString>

namespace vorlix::codec {

// Appends to `out` what `write(dst)` writes at `dst`, at most `room`
// characters; `write` returns the end of what it wrote. The string grows once
// and keeps its capacity, so a caller that reuses `out` for every piece
// allocates nothing after the first.
template <typename Write> void appendWithin(QString &out, qsizetype room, Write write)
{
    const qsizetype old = out.size();
    // Into an empty string exactly (a whole text's result, or a reused
    // buffer); after other parts the usual growth keeps appending linear.
    if (old == 0 && out.capacity() < room)
        out.reserve(room);
    out.resize(old + room);
    char16_t *const begin = reinterpret_cast<char16_t *>(out.data());
    out.truncate(write(begin + old) - begin);
}

// Appends what `write(dst)` writes at `dst`, at most `room` characters, by
// way of a buffer of its own: the few characters that end a stream's result
// grow `out` only when they do not fit beside what it holds.
template <qsizetype room, typename Write> void appendHeld(QString &out, Write write)
{
    char16_t buffer[room];
    const char16_t *end = write(buffer);
    out.append(reinterpret_cast<const QChar *>(buffer), end - buffer);
}

} // namespace vorlix::codec
