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
    QString error;  // the system's reason when Unreadable
};

// The digest of a file's whole content. The path goes to the file system as
// given, with no code page round trip, so any file name works. `progress` is
// called after every chunk and may stop the digest (status Cancelled).
FileDigest md5File(const QString &path, const MDProgress &progress = {});

} // namespace vorlix
