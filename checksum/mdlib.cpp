/*
 * Computes MD5 digests of byte runs and of regular files, and writes them as lower-case hex. Bytes
 * flow through a context that carries four state words, a byte total and the unfinished block from
 * one run to the next; full blocks go to the block routine and the rest waits. Writing the digest
 * pads a copy of that state, so the context itself stays as it was. The file routine opens, checks
 * the kind, reads and digests chunk by chunk, then compares the file's details with those from the
 * start before it writes any digit.
 */
#include "checksum/mdlib.h"

#include <QtEndian>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vorlix {

namespace {

// The MD5 steps of RFC 1321, section 3.4. F and G are written in forms that
// need fewer operations in a row (F: d ^ (b & (c ^ d)); G: two halves that
// never share a bit, added); a step's result feeds the next, so its length
// is the digest's speed.
inline quint32 rotl(quint32 x, int s)
{
    // Holds for s from 1 to 31, and the steps pass 4 to 23; with s of 0 the right shift would be
    // by 32, which is undefined for a 32-bit value.
    return (x << s) | (x >> (32 - s));
}

// Where a bit of b is 1 the expression gives d ^ c ^ d, which is c; where it is 0 it gives d. The
// sums wrap modulo 2^32, as unsigned arithmetic does and MD5 needs.
inline void stepF(quint32 &a, quint32 b, quint32 c, quint32 d, quint32 x, quint32 t, int s)
{
    a = rotl(a + (d ^ (b & (c ^ d))) + x + t, s) + b;
}

// Here d chooses: b's bit where d has a 1, c's where it has a 0. With no shared bits there are no
// carries, so the sum equals an OR.
inline void stepG(quint32 &a, quint32 b, quint32 c, quint32 d, quint32 x, quint32 t, int s)
{
    a = rotl(a + ((d & b) + (~d & c)) + x + t, s) + b;
}

inline void stepH(quint32 &a, quint32 b, quint32 c, quint32 d, quint32 x, quint32 t, int s)
{
    a = rotl(a + (b ^ c ^ d) + x + t, s) + b;
}

inline void stepI(quint32 &a, quint32 b, quint32 c, quint32 d, quint32 x, quint32 t, int s)
{
    a = rotl(a + (c ^ (b | ~d)) + x + t, s) + b;
}

// clang-format off
// Digests `count` 64-byte blocks at `p` into `state`.
void mdBlocks(std::array<quint32, 4> &state, const uchar *p, qsizetype count)
{
    quint32 a = state[0], b = state[1], c = state[2], d = state[3];
    for (qsizetype k = 0; k < count; ++k, p += 64) {
        quint32 x[16];
        // The words are read byte by byte order, not by the machine's own, so big-endian hosts get
        // the same digest; p needs no alignment and may point anywhere in a caller's buffer.
        for (int i = 0; i < 16; ++i)
            x[i] = qFromLittleEndian<quint32>(p + qsizetype(4) * i);
        const quint32 a0 = a, b0 = b, c0 = c, d0 = d;
        // The four variables change roles from step to step instead of moving their values; after
        // four steps each is back in its place. Each step uses the result of the one before, so
        // the order is fixed.
        stepF(a, b, c, d, x[0], 0xd76aa478, 7);   stepF(d, a, b, c, x[1], 0xe8c7b756, 12);
        stepF(c, d, a, b, x[2], 0x242070db, 17);  stepF(b, c, d, a, x[3], 0xc1bdceee, 22);
        stepF(a, b, c, d, x[4], 0xf57c0faf, 7);   stepF(d, a, b, c, x[5], 0x4787c62a, 12);
        stepF(c, d, a, b, x[6], 0xa8304613, 17);  stepF(b, c, d, a, x[7], 0xfd469501, 22);
        stepF(a, b, c, d, x[8], 0x698098d8, 7);   stepF(d, a, b, c, x[9], 0x8b44f7af, 12);
        stepF(c, d, a, b, x[10], 0xffff5bb1, 17); stepF(b, c, d, a, x[11], 0x895cd7be, 22);
        stepF(a, b, c, d, x[12], 0x6b901122, 7);  stepF(d, a, b, c, x[13], 0xfd987193, 12);
        stepF(c, d, a, b, x[14], 0xa679438e, 17); stepF(b, c, d, a, x[15], 0x49b40821, 22);

        // From here the word index advances by 5 modulo 16, starting at 1: 1, 6, 11, 0. The next
        // round advances by 3 from 5, the last by 7 from 0.
        stepG(a, b, c, d, x[1], 0xf61e2562, 5);   stepG(d, a, b, c, x[6], 0xc040b340, 9);
        stepG(c, d, a, b, x[11], 0x265e5a51, 14); stepG(b, c, d, a, x[0], 0xe9b6c7aa, 20);
        stepG(a, b, c, d, x[5], 0xd62f105d, 5);   stepG(d, a, b, c, x[10], 0x02441453, 9);
        stepG(c, d, a, b, x[15], 0xd8a1e681, 14); stepG(b, c, d, a, x[4], 0xe7d3fbc8, 20);
        stepG(a, b, c, d, x[9], 0x21e1cde6, 5);   stepG(d, a, b, c, x[14], 0xc33707d6, 9);
        stepG(c, d, a, b, x[3], 0xf4d50d87, 14);  stepG(b, c, d, a, x[8], 0x455a14ed, 20);
        stepG(a, b, c, d, x[13], 0xa9e3e905, 5);  stepG(d, a, b, c, x[2], 0xfcefa3f8, 9);
        stepG(c, d, a, b, x[7], 0x676f02d9, 14);  stepG(b, c, d, a, x[12], 0x8d2a4c8a, 20);

        stepH(a, b, c, d, x[5], 0xfffa3942, 4);   stepH(d, a, b, c, x[8], 0x8771f681, 11);
        stepH(c, d, a, b, x[11], 0x6d9d6122, 16); stepH(b, c, d, a, x[14], 0xfde5380c, 23);
        stepH(a, b, c, d, x[1], 0xa4beea44, 4);   stepH(d, a, b, c, x[4], 0x4bdecfa9, 11);
        stepH(c, d, a, b, x[7], 0xf6bb4b60, 16);  stepH(b, c, d, a, x[10], 0xbebfbc70, 23);
        stepH(a, b, c, d, x[13], 0x289b7ec6, 4);  stepH(d, a, b, c, x[0], 0xeaa127fa, 11);
        stepH(c, d, a, b, x[3], 0xd4ef3085, 16);  stepH(b, c, d, a, x[6], 0x04881d05, 23);
        stepH(a, b, c, d, x[9], 0xd9d4d039, 4);   stepH(d, a, b, c, x[12], 0xe6db99e5, 11);
        stepH(c, d, a, b, x[15], 0x1fa27cf8, 16); stepH(b, c, d, a, x[2], 0xc4ac5665, 23);

        stepI(a, b, c, d, x[0], 0xf4292244, 6);   stepI(d, a, b, c, x[7], 0x432aff97, 10);
        stepI(c, d, a, b, x[14], 0xab9423a7, 15); stepI(b, c, d, a, x[5], 0xfc93a039, 21);
        stepI(a, b, c, d, x[12], 0x655b59c3, 6);  stepI(d, a, b, c, x[3], 0x8f0ccc92, 10);
        stepI(c, d, a, b, x[10], 0xffeff47d, 15); stepI(b, c, d, a, x[1], 0x85845dd1, 21);
        stepI(a, b, c, d, x[8], 0x6fa87e4f, 6);   stepI(d, a, b, c, x[15], 0xfe2ce6e0, 10);
        stepI(c, d, a, b, x[6], 0xa3014314, 15);  stepI(b, c, d, a, x[13], 0x4e0811a1, 21);
        stepI(a, b, c, d, x[4], 0xf7537e82, 6);   stepI(d, a, b, c, x[11], 0xbd3af235, 10);
        stepI(c, d, a, b, x[2], 0x2ad7d2bb, 15);  stepI(b, c, d, a, x[9], 0xeb86d391, 21);
        a += a0; b += b0; c += c0; d += d0;
    }
    state = {a, b, c, d};
}
// clang-format on

// Closes the descriptor on every way out.
class FileHandle
{
public:
    explicit FileHandle(int fd)
        : m_fd(fd)
    {}
    ~FileHandle()
    {
        // A failed open leaves -1 here, and there is nothing to close.
        if (m_fd >= 0)
            ::close(m_fd);
    }
    // A copy would close the same descriptor a second time, perhaps after the number had been
    // given to another file.
    FileHandle(const FileHandle &) = delete;
    FileHandle &operator=(const FileHandle &) = delete;
    int fd() const { return m_fd; }

private:
    int m_fd;
};

QString kindOf(mode_t mode)
{
    if (S_ISDIR(mode))
        return QStringLiteral("a directory");
    if (S_ISFIFO(mode))
        return QStringLiteral("a named pipe");
    if (S_ISCHR(mode))
        return QStringLiteral("a character device");
    if (S_ISBLK(mode))
        return QStringLiteral("a block device");
    if (S_ISSOCK(mode))
        return QStringLiteral("a socket");
    return QStringLiteral("a special file");
}

bool sameVersion(const struct stat &before, const struct stat &after)
{
    return before.st_size == after.st_size && before.st_mtim.tv_sec == after.st_mtim.tv_sec &&
           before.st_mtim.tv_nsec == after.st_mtim.tv_nsec;
}

// Returns the bytes read, which may be fewer than asked, 0 at the end of the file, or -1 with
// errno set. A read interrupted by a signal is tried again and not reported as a failure.
qint64 readSome(int fd, char *into, qint64 size)
{
    for (;;) {
        const ssize_t n = ::read(fd, into, size_t(size));
        if (n >= 0 || errno != EINTR)
            return qint64(n);
    }
}

} // namespace

void MDContext::add(const char *data, qsizetype length)
{
    if (length <= 0)
        return;
    const auto *p = reinterpret_cast<const uchar *>(data);
    // The fill of m_block is not stored but follows from the total, so it must be taken before the
    // total grows.
    const auto used = qsizetype(m_length % 64);
    m_length += quint64(length);
    if (used > 0) {
        // With 60 bytes held and 10 arriving, k is 4: the block is completed and digested, and the
        // other 6 start the next one.
        const qsizetype k = std::min(length, 64 - used);
        std::memcpy(m_block.data() + used, p, size_t(k));
        p += k;
        length -= k;
        // Still not full: going on would let the copy at the end overwrite the held bytes from the
        // block's start.
        if (used + k < 64)
            return;
        mdBlocks(m_state, m_block.data(), 1);
    }
    // Full blocks are digested straight from the caller's memory. For 130 bytes that is two
    // blocks, and the 2 bytes from offset 128 are kept.
    mdBlocks(m_state, p, length / 64);
    std::memcpy(m_block.data(), p + length / 64 * 64, size_t(length % 64));
}

void MDContext::writeDigest(char *result) const
{
    // The padding: a 1 bit, zeros up to 56 bytes into a block, the length
    // in bits as 64 bits little-endian.
    std::array<quint32, 4> state = m_state;
    std::array<uchar, 128> tail{};
    const auto used = qsizetype(m_length % 64);
    std::memcpy(tail.data(), m_block.data(), size_t(used));
    tail[size_t(used)] = 0x80;
    // The 0x80 byte and the 8 length bytes need 9 bytes after the data: 55 held bytes just fit in
    // one block, 56 need a second.
    const qsizetype blocks = used < 56 ? 1 : 2;
    qToLittleEndian<quint64>(m_length * 8, tail.data() + 64 * blocks - 8);
    mdBlocks(state, tail.data(), blocks);
    static constexpr char digits[] = "0123456789abcdef";
    for (int w = 0; w < 4; ++w) {
        for (int k = 0; k < 4; ++k) {
            // Each word goes out lowest byte first, so 0x67452301 is written as 01234567.
            const auto byte = uchar(state[size_t(w)] >> (8 * k));
            result[8 * w + 2 * k] = digits[byte >> 4];
            result[8 * w + 2 * k + 1] = digits[byte & 15];
        }
    }
}

void MDStringFix(const char *data, qsizetype length, char *result)
{
    MDContext context;
    context.add(data, length);
    context.writeDigest(result);
}

MDStatus MDFile(const QByteArray &nativePath, char *result, const MDProgress &progress,
                QString *error)
{
    const auto fail = [error](MDStatus status, const QString &reason) {
        if (error)
            *error = reason;
        return status;
    };
    // Reads errno when called, so it must come directly after the failing call; the descriptor is
    // closed only after the text is made.
    const auto systemError = [&fail] { return fail(MDStatus::Unreadable, qt_error_string(errno)); };

    // Non-blocking, so a FIFO without a writer (or a device that waits) cannot
    // hang the caller in open; what it is comes from the open file itself.
    const FileHandle file(
        ::open(nativePath.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (file.fd() < 0)
        return systemError();
    struct stat before = {};
    if (::fstat(file.fd(), &before) != 0)
        return systemError();
    if (!S_ISREG(before.st_mode))
        return fail(MDStatus::NotRegular,
                    QStringLiteral("not a regular file (%1)").arg(kindOf(before.st_mode)));
    ::fcntl(file.fd(), F_SETFL, O_RDONLY); // plain blocking reads from here

    // Serves only the progress reports; the loop runs until a read returns 0, whatever size was
    // noted here.
    const qint64 total = qint64(before.st_size);
    MDContext digest;
    QByteArray chunk(mdChunkSize, Qt::Uninitialized);
    qint64 done = 0;
    for (;;) {
        const qint64 n = readSome(file.fd(), chunk.data(), mdChunkSize);
        if (n < 0)
            return systemError();
        if (n == 0)
            break;
        digest.add(chunk.constData(), n);
        done += n;
        // If the file grows past its first size, the reported total rises with done, so done never
        // exceeds it. An empty file ends the loop before any report.
        if (progress && !progress(done, qMax(total, done)))
            return MDStatus::Cancelled;
    }
    // Taken after the last read, so that a change at any time during the loop can show in the
    // comparison.
    struct stat after = {};
    if (::fstat(file.fd(), &after) != 0)
        return systemError();
    if (!sameVersion(before, after))
        return fail(MDStatus::Changed, QStringLiteral("changed while being read"));
    digest.writeDigest(result);
    return MDStatus::Ok;
}

} // namespace vorlix
