#pragma once

#include "checksum/mdlib.h"

#include <QByteArray>
#include <QString>

namespace vorlix {

// The 32-character digest text of `count` bytes of `bytes` from index `first`
// (both within the array, as the caller guarantees). Always 32 characters.
QString md5Bytes(const QByteArray &bytes, qsizetype first, qsizetype count);

// "Text md5sum": the digest of the whole upper pane's code page bytes, leading
// and trailing spaces and CR LF included; a character the page cannot hold is
// digested as '?'.
QString textMd5(const QString &whole);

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
