#pragma once

// Our own digest library: the two routines the checksum commands call, MD5
// as RFC 1321 gives it. Digits are lower case, as md5sum writes them.

#include <QByteArray>
#include <QString>

#include <array>
#include <functional>

namespace vorlix {

// Digits a routine writes into the caller's buffer.
inline constexpr qsizetype mdDigits = 32;

// Bytes a file is read in: big enough to keep the hash busy, small enough to
// keep memory flat and to let the window breathe between two of them.
inline constexpr qint64 mdChunkSize = qint64(1) << 20;

// Writes the MD5 of the `length` bytes at `data` as 32 hex digits over
// result[0..31]; nothing else of the buffer is touched. `data` may be null
// when `length` is 0.
void MDStringFix(const char *data, qsizetype length, char *result);

// The same for bytes that come a run at a time: the digest of every byte
// added, in order, as if they had been one buffer.
class MDContext
{
public:
    // `data` may be null when `length` is 0.
    void add(const char *data, qsizetype length);
    // Writes the digest of the bytes added so far over result[0..31].
    void writeDigest(char *result) const;

private:
    std::array<quint32, 4> m_state = {0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476};
    std::array<uchar, 64> m_block{}; // the bytes of a block not yet full
    quint64 m_length = 0;            // bytes added
};

enum class MDStatus {
    Ok,
    Unreadable, // could not be opened or read through to its end
    NotRegular, // a directory, FIFO, device or socket: refused unread
    Changed,    // its size or modification time changed while it was read
    Cancelled,  // the progress callback asked to stop
};

// Called after every chunk with the bytes digested so far and the file's size
// (as it was when opened); returning false stops the digest.
using MDProgress = std::function<bool(qint64 done, qint64 total)>;

// Writes the MD5 of the whole content of the file at `nativePath` (the bytes
// the file system knows it by, no code page round trip) as 32 hex digits over
// result[0..31], reading it chunk by chunk. Only a regular file is read: the
// file is opened without blocking (a FIFO with no writer returns at once) and
// anything else is refused before its first byte. A file whose size or
// modification time differs after the last chunk from when it was opened is
// refused as Changed: its digest would be of neither version. Unless Ok, the
// buffer is left untouched and `error` (when given) receives the reason.
MDStatus MDFile(const QByteArray &nativePath, char *result, const MDProgress &progress = {},
                QString *error = nullptr);

} // namespace vorlix
