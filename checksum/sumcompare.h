#pragma once

#include "checksum/mdlib.h"
#include "text/stopcheck.h"

#include <QByteArray>
#include <QString>

namespace vorlix {

// "*sum compare": the report of a checksum list (lines of digest, a space or
// TAB, then usually a path). The digest length L comes from the first line:
// the position of the first space in it after trimming, else of its first TAB
// as it stands, minus 1. Lines are trimmed of spaces, their first L characters
// lower-cased (the key), and sorted ordinally. Layout, every line ending in
// CR LF: "DIFF:", the lines whose key occurs once in descending order, an
// empty line, "OK:", then each group of lines sharing a key in ascending order
// of the group, written as its other lines and then its first one. Empty when
// fewer than two lines (blank ones count) or when the first line has neither
// a space nor a TAB. Lines empty after trimming are left out.
// The text is the working copy: moved in as the only reference, its lines
// are trimmed and lowered where they stand. Asks `stop` as it goes
// (StopPacer): stopped, it returns an empty text, no result.
QString chksum(QString sInput, const StopAsked &stop = {});

// The checksum line of a file: its digest, " md5:" and its path.
QString sumLine(const QString &digest, const QString &path);

// A checksum list with `line` appended after a CR LF, then trimmed of spaces
// at its start (an empty list thus begins with an empty line). The end is not
// trimmed: it is the new line's path, and a name may end in a space.
QString appendSumLine(const QString &list, const QString &line);

struct FileSumLine
{
    enum Status { Added, Refused, Cancelled };
    Status status = Refused;
    QString line;   // the checksum line when Added
    QString reason; // why there is no line when Refused
};

// The checksum line of the file at `nativePath` (its file system bytes),
// written with `shownPath` as its path. A name holding a CR or LF is refused
// unread: its line would be two lines of a checksum list. Otherwise the file
// is digested as md5File does, and refused for the same reasons.
FileSumLine fileSumLine(const QByteArray &nativePath, const QString &shownPath,
                        const MDProgress &progress = {});

} // namespace vorlix
