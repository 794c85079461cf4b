#pragma once

// vorlix-cli's input and output: strict UTF-8 in, UTF-8 out, in pieces through
// one small buffer each way, so a long text is never held as bytes and as
// UTF-16 at once.

#include <QString>
#include <QStringView>

#include <optional>

namespace vorlix {

// Why reading stopped short.
enum class ReadFailure {
    Unreadable, // the system refused a read; errno tells why
    NotUtf8,    // an ill-formed or cut-off sequence
};

struct Utf8Read
{
    QString text;                       // the whole input, when no failure
    std::optional<ReadFailure> failure; // set when the input could not be taken
    int error = 0;                      // errno of an Unreadable read
};

// Reads `fd` to its end as strict UTF-8 (overlong forms, surrogates, code
// points above U+10FFFF and a sequence cut off at the end are all ill-formed)
// into UTF-16. A byte order mark is kept as a character, like any other.
Utf8Read readUtf8(int fd);

// The same rules on bytes in memory: nullopt when they are not UTF-8.
std::optional<QString> decodeUtf8(const char *bytes, qsizetype size);

// Writes `text` to `fd` as UTF-8, all of it, retrying short writes; a lone
// surrogate (which UTF-8 cannot hold) is written as U+FFFD. False when a
// write fails, with errno set by it.
bool writeUtf8(int fd, QStringView text);

// Writes all `size` bytes to `fd`, retrying short and interrupted writes.
// False when a write fails, with errno set by it.
bool writeBytes(int fd, const char *bytes, qsizetype size);

} // namespace vorlix
