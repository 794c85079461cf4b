#pragma once

// One conversion of vorlix-cli: the route's stream (or its whole text, for a
// route that needs all of it), with what the command line adds around it: the
// byte view of --bytes utf-8, and a count of the characters the code page
// cannot hold, so that no loss is silent.

#include "codecs/hexsig.h"
#include "core/routes.h"
#include "text/utf8stream.h"

#include <QString>

#include <deque>
#include <functional>
#include <memory>
#include <mutex>

namespace vorlix::cli {

// The bytes a byte format's characters stand for: their Windows-1252 bytes
// (as in the window), or their UTF-8 bytes.
enum class Bytes { Cp1252, Utf8 };

// Whether a route's text stands for bytes, so that --bytes applies: Hex,
// URL-Hex, Base64 and md5.
bool readsBytes(const Route &route);

// Characters that could not be written as they are: how many, and the first.
struct Loss
{
    qint64 count = 0;
    qint64 firstAt = -1; // its byte offset in the input
    char32_t first = 0;  // its code point (a lone surrogate's own value)
};

class Conversion
{
public:
    // `sizeHint`: the input's size in bytes where known (a regular file), 0
    // else; a route that needs its whole text reserves room for it at once.
    Conversion(const Route &route, Direction direction, bool escape, Bytes bytes,
               const MessageSink &message, qint64 sizeHint);
    ~Conversion();
    Conversion(const Conversion &) = delete;
    Conversion &operator=(const Conversion &) = delete;

    // Readies a piece of the input as read for feed: counts what the code
    // page loses, and gives the byte view its characters. It may run on
    // another thread than feed, one piece ahead or more, in the same order.
    void prepare(TextPiece &piece);
    // Whether prepare has anything to do for this route and these options.
    bool needsPrepare() const;
    // Whether prepare needs no piece before this one: then prepareAlone may
    // ready pieces on several threads at once, in any order; what it returns
    // records the piece's count when run in the input's order, on feed's
    // thread (or is empty when there is nothing to record).
    bool preparesAlone() const;
    std::function<void()> prepareAlone(const TextPiece &piece);
    // As PieceStream::feed and finish, on pieces readied by prepare. What
    // they append is the converter's own result, which translate turns into
    // what is written.
    void feed(QStringView text, QString &out);
    bool finish(QString &out);
    // As PieceStream::readyAlone and feedReady, on pieces readied by
    // prepare or prepareAlone.
    void readyAlone(QStringView text, ReadyPiece &ready) const
    {
        m_stream->readyAlone(text, ready);
    }
    bool feedReady(QStringView text, ReadyPiece &ready, QString &out)
    {
        return m_stream->feedReady(text, ready, out);
    }

    // Whether the result needs translate (the byte view of a byte format).
    bool translates() const { return m_after != After::Plain; }
    // Appends to `out` what to write for the next piece of the converter's
    // result, in order; may run on another thread than feed.
    void translate(QStringView raw, QString &out);
    // Appends what translate held back for the pieces to come.
    void endTranslation(QString &out);

    // Whether the route converts its whole text at the end, writing nothing
    // before it.
    bool wholeText() const { return m_wholeText; }

    // Characters without a Windows-1252 byte, written as '?' (Hex and Base64
    // encoding, md5, with the code page bytes).
    const Loss &codePageLoss() const { return m_codePageLoss; }
    // Lone surrogates of the input, which have no UTF-8 bytes: taken as
    // U+FFFD's (with --bytes utf-8).
    const Loss &byteLoss() const { return m_byteLoss; }

private:
    enum class Before { Plain, ToBytes, HexEncodeBytes, StandIns };
    enum class After { Plain, Bytes, StandIns, UrlEscapes };
    void scanCodePage(const TextPiece &piece, Loss &loss) const;
    void noteLoss(Loss &loss, const TextPiece &piece, qsizetype at, char32_t c) const;
    static qsizetype putBytesOf(char32_t c, char16_t *out);
    void standIn(char32_t c, char16_t *out);
    void restore(QString &out);
    void finishOutput(QStringView raw, QString &out, bool atEnd);
    void assembleBytes(QStringView raw, QString &out, bool atEnd);
    void flushBytes(QString &out, bool closed);
    void expandEscapes(QStringView raw, QString &out, bool atEnd);

    Direction m_direction;
    Format m_format;
    std::unique_ptr<PieceStream> m_stream;
    Before m_before = Before::Plain;
    After m_after = After::Plain;
    bool m_scanAll = false; // every character goes through the code page
    bool m_scanHex = false; // the characters the hex encoder encodes do
    bool m_wholeText = false;
    bool m_seenInput = false;
    char16_t m_marker = u'=';  // URL-Hex encoding's escape character
    HexEncodeRoles m_hexRoles; // what the hex encoder encodes of the input
    QString m_scratch;
    QByteArray m_bytes;               // decoded bytes not yet written
    QString m_heldEscape;             // an escape an output piece cut
    std::mutex m_originalsLock;       // prepare adds, feed and finish take
    std::deque<char32_t> m_originals; // the characters behind the stand-ins
    Loss m_codePageLoss;
    Loss m_byteLoss;
};

} // namespace vorlix::cli
