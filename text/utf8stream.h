#pragma once

// vorlix-cli's input and output: strict UTF-8 (or UTF-16 behind its byte
// order mark) in, UTF-8 out, in pieces through one small buffer each way, so
// a long text is never held as bytes and as UTF-16 at once, and a result can
// be written while its input is still arriving.

#include <QByteArray>
#include <QString>
#include <QStringView>

#include <memory>
#include <mutex>
#include <optional>

namespace vorlix {

// Why reading stopped short.
enum class ReadFailure {
    Unreadable, // the system refused a read; errno tells why
    NotUtf8,    // an ill-formed or cut-off UTF-8 sequence
    CutUtf16,   // UTF-16 input whose last code unit lacks its second byte
};

// How the input's bytes are read: decided by its first bytes.
enum class InputEncoding { Utf8, Utf16LE, Utf16BE };

// A piece of the input's text, where its bytes start in the input, and how
// they were read.
struct TextPiece
{
    QString text;
    qint64 offset = 0;
    InputEncoding encoding = InputEncoding::Utf8;
};

// UTF-8 bytes of the input as read, not yet decoded: they end where a
// sequence ends, or where the input does.
struct BytePiece
{
    QByteArray bytes;
    qint64 offset = 0;
};

// Reads text from a descriptor in pieces. Input that begins with the byte
// order mark FF FE or FE FF is UTF-16LE or UTF-16BE (the mark is no part of
// the text; lone surrogates are kept as they come); any other input is strict
// UTF-8 (overlong forms, surrogates, code points above U+10FFFF and a
// sequence cut off at the end are ill-formed), where a byte order mark is a
// character like any other.
class TextReader
{
public:
    explicit TextReader(int fd);
    ~TextReader();
    TextReader(const TextReader &) = delete;
    TextReader &operator=(const TextReader &) = delete;

    // Replaces `piece` with the next text: what one read brought (at most
    // 256 KiB of bytes), so text from a pipe is handed on as soon as it
    // arrives. A piece never ends between the halves of a surrogate pair. At
    // an ill-formed sequence the piece is the valid text before it, and the
    // call after it returns false. False at the end of the input or when
    // reading failed; failure() tells which.
    bool next(TextPiece &piece);

    // As next, but UTF-8 is handed on undecoded, so that pieces can be
    // decoded on other threads: `bytes` holds it, for decodeBytes, and
    // piece.text is empty. UTF-16 is decoded here, and `bytes` left empty.
    // An ill-formed sequence is found by decodeBytes, which the caller
    // reports with noteIllFormed.
    bool nextBytes(TextPiece &piece, BytePiece &bytes);
    // Decodes `bytes` to piece.text, with its offset and encoding; returns -1,
    // or the offset of an ill-formed sequence (or of one the input's end cuts
    // off), before which the text stops. Safe on any thread.
    static qint64 decodeBytes(const BytePiece &bytes, TextPiece &piece);
    // Records ill-formed UTF-8 at byte `at`, unless a failure before it is
    // recorded already; may be called while another thread reads.
    void noteIllFormed(qint64 at);

    std::optional<ReadFailure> failure() const;
    int error() const;            // errno of an Unreadable read
    qint64 failureOffset() const; // the first byte not taken
    InputEncoding encoding() const { return m_encoding; }
    // What a regular file has left to read when the reader was made; 0 else.
    qint64 sizeHint() const { return m_sizeHint; }

private:
    bool fill();
    bool fail(ReadFailure failure, qint64 at, int error = 0);
    void record(ReadFailure failure, qint64 at, int error);

    int m_fd;
    std::unique_ptr<uchar[]> m_buffer;
    qsizetype m_carried = 0; // bytes at the buffer's start still to decode
    qint64 m_consumed = 0;   // input bytes decoded so far
    qint64 m_sizeHint = 0;
    bool m_started = false;
    bool m_ended = false;
    bool m_readFailed = false;
    InputEncoding m_encoding = InputEncoding::Utf8;
    mutable std::mutex m_failureLock; // the reading thread and noteIllFormed's
    std::optional<ReadFailure> m_failure;
    int m_error = 0;
    qint64 m_failureAt = 0;
};

// How many bytes `text` took in the input's encoding.
qint64 encodedSize(QStringView text, InputEncoding encoding);

// A stretch of text encoded as UTF-8, with its lone surrogates written as
// U+FFFD: how many, and the byte offset of the first in `bytes` (-1: none).
struct Utf8Bytes
{
    QByteArray bytes;
    qint64 lone = 0;
    qint64 firstLone = -1;
};

// Encodes `units` as UTF-8; a pair is one character only when both its
// halves are in `units`. Safe on any thread.
Utf8Bytes encodeUtf8(QStringView units);

// Where a stretch of at most `most` units from `from` may end in `text`: not
// between the halves of a pair.
qsizetype encodingStretchEnd(QStringView text, qsizetype from, qsizetype most);

// Writes text to a descriptor as UTF-8, each call's text at once (retrying
// short writes), so a pipe's reader sees every piece as soon as it is
// converted. A high surrogate at the end of one call waits for the next, so a
// pair written in two calls is one character; a lone surrogate, which UTF-8
// cannot hold, is written as U+FFFD and counted. With `lfOnly`, every CR LF is
// written as LF (a CR at the end of a call waits for the next).
class TextWriter
{
public:
    explicit TextWriter(int fd, bool lfOnly = false);
    ~TextWriter() = default;
    TextWriter(const TextWriter &) = delete;
    TextWriter &operator=(const TextWriter &) = delete;

    // False when a write fails, with error() set from errno.
    bool write(QStringView text);
    // Writes what waits (a CR, a high surrogate). False as for write.
    bool finish();

    // write in three steps, so that encoding can run on other threads: hold
    // turns a call's text into the units to encode (what waited before it
    // first, what waits for the next call held back, CR LF made LF), which
    // are encoded by encodeUtf8 in stretches that end where
    // encodingStretchEnd allows; putEncoded writes each stretch, in order.
    QString hold(QString text);
    bool putEncoded(const Utf8Bytes &encoded);

    int error() const { return m_error; }
    qint64 written() const { return m_written; } // bytes written so far
    qint64 loneSurrogates() const { return m_lone; }
    qint64 firstLoneSurrogateAt() const { return m_firstLone; } // output byte offset

private:
    int m_fd;
    bool m_lfOnly;
    char16_t m_held = 0;
    bool m_holding = false;
    int m_error = 0;
    qint64 m_written = 0;
    qint64 m_lone = 0;
    qint64 m_firstLone = -1;
};

struct Utf8Read
{
    QString text;                       // the whole input, when no failure
    std::optional<ReadFailure> failure; // set when the input could not be taken
    int error = 0;                      // errno of an Unreadable read
    qint64 failureOffset = 0;           // the first byte not taken, at a failure
};

// Reads `fd` to its end, as TextReader reads it, into one text.
Utf8Read readUtf8(int fd);

// Strict UTF-8 of bytes in memory: nullopt when they are not UTF-8.
std::optional<QString> decodeUtf8(const char *bytes, qsizetype size);

// Appends to `out` the text of the well-formed UTF-8 sequences at the start
// of s[0, n) and returns how many bytes they took: n, or where the first
// ill-formed sequence starts, or one that the end cuts off.
qsizetype appendUtf8(const char *s, qsizetype n, QString &out);

// Whether s[0, n) (fewer than four bytes) is the start of a well-formed UTF-8
// sequence that more bytes could complete.
bool isUtf8Start(const char *s, qsizetype n);

// Writes `text` to `fd` as TextWriter does, all at once. False when a write
// fails, with errno set by it.
bool writeUtf8(int fd, QStringView text);

// Writes all `size` bytes to `fd`, retrying short and interrupted writes.
// False when a write fails, with errno set by it.
bool writeBytes(int fd, const char *bytes, qsizetype size);

} // namespace vorlix
