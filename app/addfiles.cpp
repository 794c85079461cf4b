#include "app/addfiles.h"

#include "app/pane.h"
#include "checksum/sumcompare.h"
#include "text/stringkit.h"

#include <QCoreApplication>
#include <QDir>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QLocale>
#include <QMimeData>
#include <QPointer>
#include <QProgressDialog>
#include <QTreeView>
#include <QUrl>
#include <QWidget>

#include <algorithm>
#include <limits>
#include <new>

namespace vorlix {

namespace {

const QString nul = QString(QChar(0));
const QString appTitle = QStringLiteral("Vorlix");

// The dialog's bar counts per mille of the current file, so files past 2 GiB fit.
constexpr int progressSteps = 1000;

// Room for the chooser's Name, Size, Type and Date columns side by side.
constexpr QSize chooserSize(900, 520);

// The folder every path lies in, walking up from the first path's folder; the
// names are what follows it. A dialog selection normally shares one folder.
QString selectionOf(const QStringList &paths)
{
    if (paths.size() == 1)
        return paths.first() + nul;
    QString folder = QFileInfo(paths.first()).absolutePath();
    const auto inFolder = [&folder](const QString &p) { return p.startsWith(addSlash(folder)); };
    while (!std::all_of(paths.begin(), paths.end(), inFolder) && !QDir(folder).isRoot())
        folder = QFileInfo(folder).path();
    QStringList names;
    names.reserve(paths.size());
    const qsizetype cut = addSlash(folder).size();
    for (const QString &p : paths)
        names.append(inFolder(p) ? p.mid(cut) : p);
    return selectionText(folder, names);
}

QStringList localFiles(const QMimeData *mime)
{
    QStringList paths;
    if (!mime || !mime->hasUrls())
        return paths;
    for (const QUrl &url : mime->urls()) {
        if (url.isLocalFile())
            paths.append(url.toLocalFile());
    }
    return paths;
}

class FileDropFilter : public QObject
{
public:
    FileDropFilter(QWidget *window, std::function<bool()> enabled,
                   std::function<void(const QStringList &)> add)
        : QObject(window)
        , m_window(window)
        , m_enabled(std::move(enabled))
        , m_add(std::move(add))
    {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        const QEvent::Type type = event->type();
        if (type != QEvent::DragEnter && type != QEvent::DragMove && type != QEvent::Drop)
            return QObject::eventFilter(watched, event);
        auto *drag = static_cast<QDropEvent *>(event);
        if (!m_enabled() || localFiles(drag->mimeData()).isEmpty())
            return QObject::eventFilter(watched, event);
        drag->setDropAction(Qt::CopyAction);
        drag->accept();
        if (type == QEvent::Drop) {
            // Digest after the drop has returned, so the file manager is not
            // kept waiting for the whole selection.
            QMetaObject::invokeMethod(
                m_window, [add = m_add, paths = localFiles(drag->mimeData())] { add(paths); },
                Qt::QueuedConnection);
        }
        return true;
    }

private:
    QWidget *m_window;
    std::function<bool()> m_enabled;
    std::function<void(const QStringList &)> m_add;
};

} // namespace

QString dataSizeText(qint64 bytes)
{
    constexpr qint64 step = 1000;
    if (bytes < step)
        return QLocale().formattedDataSize(bytes, 0, QLocale::DataSizeSIFormat);
    qint64 unit = step;
    while (bytes / unit >= step && unit <= std::numeric_limits<qint64>::max() / step / step)
        unit *= step;
    const int decimals = bytes < 10 * unit ? 1 : 0;
    return QLocale().formattedDataSize(bytes, decimals, QLocale::DataSizeSIFormat);
}

QString selectionText(const QString &folder, const QStringList &names)
{
    QString out;
    out.reserve(folder.size() + 1 + names.join(nul).size() + 1);
    out += folder;
    out += nul;
    for (const QString &name : names) {
        out += name;
        out += nul;
    }
    return out;
}

QStringList selectionPaths(const QString &selection)
{
    const QStringList parts = splitList(selection, nul, skipEmpty);
    if (parts.size() == 1)
        return parts.first().isEmpty() ? QStringList() : parts;
    const QString folder = addSlash(parts.first());
    QStringList paths;
    paths.reserve(parts.size() - 1);
    for (qsizetype i = 1; i < parts.size(); ++i)
        paths.append(folder + parts[i]);
    return paths;
}

QString chooseFilesToSum(QWidget *owner, const QString &folder)
{
    const QString start =
        folder.isEmpty() || !QFileInfo(folder).isDir() ? QDir::homePath() : folder;
    QFileDialog dialog(owner, QStringLiteral("Select file(s) to md5sum..."), start,
                       QStringLiteral("All Files (*)"));
    // Qt's own dialog: a platform one may ignore the options below and keep a
    // recent-documents list.
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFiles);
    dialog.setFilter(dialog.filter() | QDir::Hidden | QDir::System);
    dialog.setViewMode(QFileDialog::Detail);
    dialog.resize(dialog.size().expandedTo(chooserSize));
    // Size, Type and Date fit what they show once a folder has been read; the
    // user can still resize them.
    auto *view = dialog.findChild<QTreeView *>();
    auto *model = dialog.findChild<QFileSystemModel *>();
    if (view && model) {
        QObject::connect(model, &QFileSystemModel::directoryLoaded, view, [view] {
            for (int c = 1; c < view->header()->count(); ++c)
                view->resizeColumnToContents(c);
        });
    }
    if (dialog.exec() != QDialog::Accepted)
        return {};
    const QStringList files = dialog.selectedFiles();
    return files.isEmpty() ? QString() : selectionOf(files);
}

QString addFiles(QWidget *owner, Pane *pane, const QStringList &paths, int progressDelayMs,
                 const AddFilesMessage &message)
{
    const QPointer<Pane> target(pane);
    QElapsedTimer clock;
    clock.start();
    // Guarded: closing the window while events are processed deletes its children.
    QPointer<QProgressDialog> dialog;
    QStringList refused;
    QString lastAdded;

    // Shows where the selection is once it has taken a while and lets the
    // window process its events; false when the user has cancelled.
    const auto breathe = [&](qsizetype index, qint64 done, qint64 total) {
        if (!dialog && clock.elapsed() >= progressDelayMs) {
            dialog = new QProgressDialog(owner);
            dialog->setWindowTitle(appTitle);
            dialog->setWindowModality(Qt::WindowModal);
            dialog->setAutoClose(false);
            dialog->setAutoReset(false);
            dialog->setMinimumDuration(0);
            dialog->setRange(0, progressSteps);
            dialog->show();
        }
        if (dialog && !dialog->wasCanceled()) {
            dialog->setLabelText(QStringLiteral("%1\n(file %2 of %3)\n%4 of %5")
                                     .arg(QFileInfo(paths[index]).fileName())
                                     .arg(index + 1)
                                     .arg(paths.size())
                                     .arg(dataSizeText(done), dataSizeText(total)));
            dialog->setValue(total > 0 ? int(done * progressSteps / total) : 0);
        }
        QCoreApplication::processEvents();
        return !(dialog && dialog->wasCanceled()) && !target.isNull();
    };

    for (qsizetype i = 0; i < paths.size(); ++i) {
        const QString &path = paths[i];
        FileSumLine sum;
        try {
            sum = fileSumLine(QFile::encodeName(path), path,
                              [&](qint64 done, qint64 total) { return breathe(i, done, total); });
            if (sum.status == FileSumLine::Added) {
                // Setting the pane runs the report at once, before the next
                // file. The new list is whole before it is set: one that
                // cannot be held leaves the pane as it was.
                const QString list = appendSumLine(target->text(), sum.line);
                target->setText(list);
                lastAdded = path;
            }
        } catch (const std::bad_alloc &) {
            refused.append(QStringLiteral("%1: out of memory").arg(path));
            if (i + 1 < paths.size())
                refused.append(QStringLiteral("(%1 more not read)").arg(paths.size() - i - 1));
            break;
        }
        if (sum.status == FileSumLine::Cancelled)
            break;
        if (sum.status == FileSumLine::Refused)
            refused.append(QStringLiteral("%1: %2").arg(path, sum.reason));
        if (i + 1 < paths.size() && !breathe(i + 1, 0, QFileInfo(paths[i + 1]).size()))
            break;
    }
    delete dialog.data();

    if (!refused.isEmpty() && message && !target.isNull()) {
        message(appTitle, QStringLiteral("No line was added for these files:\n") +
                              refused.join(QStringLiteral("\n")));
    }
    return lastAdded;
}

void watchFileDrops(QWidget *window, std::function<bool()> enabled,
                    std::function<void(const QStringList &paths)> add)
{
    auto *filter = new FileDropFilter(window, std::move(enabled), std::move(add));
    window->setAcceptDrops(true);
    window->installEventFilter(filter);
    for (QWidget *child : window->findChildren<QWidget *>())
        child->installEventFilter(filter);
}

} // namespace vorlix
