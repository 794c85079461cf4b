#pragma once

#include "checksum/mdlib.h"
#include "text/piecestate.h"

#include <QByteArray>
#include <QString>
#include <QStringView>

namespace vorlix {

// The 32-character digest text of `count` bytes of `bytes` from index `first`
// (both within the array, as the caller guarantees). Always 32 characters.
QString md5Bytes(const QByteArray &bytes, qsizetype first, qsizetype count);

// "Text md5sum": the digest of the whole upper pane's code page bytes, leading
// and trailing spaces and CR LF included; a character the page cannot hold is
// digested as '?'.
QString textMd5(const QString &whole);

// The same fed in pieces: each piece's code page bytes go into the digest a
// block at a time (no byte array of the whole text); a high surrogate at the
// end of a piece waits for the next (with a low surrogate it is one '?').
// finish appends the 32 digits; feed appends nothing.
class TextMd5Stream
{
public:
    void feed(QStringView piece, QString &out);
    void finish(QString &out);
    // The code page bytes of a piece, made without the stream's state (on
    // any thread); feedReady digests them in place of feed when no high
    // surrogate is held.
    void readyAlone(QStringView piece, ReadyPiece &ready) const;
    bool feedReady(QStringView piece, ReadyPiece &ready, QString &out);

private:
    void add(QStringView text);

    MDContext m_digest;
    char16_t m_high = 0; // held back; 0 when none is
};

struct FileDigest
{
    MDStatus status = MDStatus::Unreadable;
    QString digest; // 32 characters when status is Ok, else empty
    QString error;  // why there is no digest, unless Ok or Cancelled
};

// The digest of a file's whole content, as MDFile reads it (regular files
// only, refused when changed while read). `progress` is called after every
// chunk and may stop the digest (status Cancelled).
FileDigest md5File(const QByteArray &nativePath, const MDProgress &progress = {});

// The same for a path as the toolkit holds it: its file system bytes are
// QFile::encodeName's, with no code page round trip, so any file name works.
FileDigest md5File(const QString &path, const MDProgress &progress = {});

} // namespace vorlix
