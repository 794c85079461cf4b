#pragma once

// How the fuzz targets read their bytes: two leading bytes choose what runs,
// the rest is the text, either as UTF-8 or as raw UTF-16 code units.

#include <QByteArray>
#include <QString>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace vorlix::fuzz {

struct Input
{
    std::uint8_t selector = 0; // which route or round trip
    std::uint8_t flags = 0;    // direction, escape option, text form, ...
    QByteArray payload;
};

// nullopt-like: false when there are fewer than two bytes.
inline bool splitInput(const std::uint8_t *data, std::size_t size, Input *in)
{
    if (size < 2)
        return false;
    in->selector = data[0];
    in->flags = data[1];
    in->payload = QByteArray(reinterpret_cast<const char *>(data + 2), qsizetype(size - 2));
    return true;
}

// UTF-8 (invalid sequences become U+FFFD), or little-endian UTF-16 code units
// as they stand, lone surrogates included; an odd last byte is dropped.
inline QString textOf(const QByteArray &payload, bool utf16)
{
    if (!utf16)
        return QString::fromUtf8(payload);
    QString s(payload.size() / 2, Qt::Uninitialized);
    for (qsizetype i = 0; i < s.size(); ++i) {
        const auto lo = std::uint8_t(payload[2 * i]);
        const auto hi = std::uint8_t(payload[2 * i + 1]);
        s[i] = QChar(char16_t(lo | (hi << 8)));
    }
    return s;
}

// The text repeated up to at least `size` code units.
inline QString repeatedTo(const QString &text, qsizetype size)
{
    if (text.isEmpty())
        return text;
    return text.repeated((size + text.size() - 1) / text.size());
}

// The calling thread's processor time, in seconds: unlike the wall clock it
// does not grow while a busy machine runs something else.
inline double threadSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// Processor seconds of the fastest of `runs` calls of f.
template <typename F> double fastestSeconds(int runs, F f)
{
    double best = 1e9;
    for (int i = 0; i < runs; ++i) {
        const double start = threadSeconds();
        f();
        best = std::min(best, threadSeconds() - start);
    }
    return best;
}

// A broken property: say which, with the texts, and abort so the fuzzer
// keeps the input (and the replay test fails).
[[noreturn]] inline void fail(const char *what, const QString &input, const QString &got,
                              const QString &want)
{
    const auto shown = [](const QString &s) {
        QByteArray out;
        for (const QChar c : s.left(200)) {
            const ushort u = c.unicode();
            if (u >= 32 && u < 127 && u != '\\')
                out += char(u);
            else
                out += "\\u" + QByteArray::number(u, 16).rightJustified(4, '0');
        }
        if (s.size() > 200)
            out += "... (" + QByteArray::number(s.size()) + " code units)";
        return out;
    };
    std::fprintf(stderr, "property broken: %s\n  input: %s\n  got:   %s\n  want:  %s\n", what,
                 shown(input).constData(), shown(got).constData(), shown(want).constData());
    std::abort();
}

} // namespace vorlix::fuzz
