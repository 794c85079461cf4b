#pragma once

// The add-file command of "*sum compare": choosing files, digesting them with
// a progress dialog, appending their checksum lines, and files dropped onto
// the window.

#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <functional>

class QWidget;

namespace vorlix {

class Pane;

// A chooser's selection as the command reads it: either one full path, or the
// folder followed by each chosen name, every part ended by a NUL. Empty when
// the chooser was cancelled.
QString selectionText(const QString &folder, const QStringList &names);

// The paths of a selection, in its order: the one path, or addSlash(folder)
// followed by each name. Empty parts are skipped; an empty selection gives none.
QStringList selectionPaths(const QString &selection);

// The command's modal file chooser, owned by `owner`: non-native, title
// "Select file(s) to md5sum...", one filter that shows every file, several
// existing files, hidden files listed, the detail view wide enough for its
// columns. It opens in `folder`, or the home folder when that is empty or
// gone. Returns the selection text.
QString chooseFilesToSum(QWidget *owner, const QString &folder);

// A byte count as people read it: "999 bytes", "6.3 MB", "594 MB", "3.2 GB"
// (decimal units; one decimal below ten units), in the default locale.
QString dataSizeText(qint64 bytes);

using AddFilesMessage = std::function<void(const QString &title, const QString &text)>;

// Appends one checksum line per file to `pane`, in order (fileSumLine);
// setting the pane re-runs its report after each line, and pending events are
// processed between files and chunks. A file refused there (unreadable, not a
// regular file, changed while read, a line break in its name) gets no line;
// after the selection one message (title "Vorlix") names each such file with
// its reason. Out of memory, the file gets no line, the pane keeps its text
// and the files after it are not read. Once the selection has run
// `progressDelayMs`, a progress dialog owned by `owner` shows the file ("file
// i of n", from 1) and the bytes done; its Cancel stops after the current
// chunk: that file gets no line, lines already added stay. Returns the path
// of the last file that got a line, or an empty text.
QString addFiles(QWidget *owner, Pane *pane, const QStringList &paths, int progressDelayMs,
                 const AddFilesMessage &message);

// Lets files dropped onto `window` (or any of its child widgets) be added
// while `enabled()` holds: a drop carrying local files calls `add` with their
// paths and is not passed on. Other drops, and all drops while `enabled()` is
// false, reach the widgets as before.
void watchFileDrops(QWidget *window, std::function<bool()> enabled,
                    std::function<void(const QStringList &paths)> add);

} // namespace vorlix
