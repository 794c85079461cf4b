#include "app/addfiles.h"
#include "app/mainwindow.h"
#include "app/paneedit.h"
#include "checksum/sumcompare.h"

#include "testutil.h"

#include <QApplication>
#include <QComboBox>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QMimeData>
#include <QProgressDialog>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <memory>

using namespace vorlix;
using test::visible;

namespace {

const QString nul = QString(QChar(0));

QString md5Of(const QByteArray &bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex());
}

QString lineOf(const QByteArray &content, const QString &path)
{
    return md5Of(content) + QStringLiteral(" md5:") + path;
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

struct Message
{
    QString title;
    QString text;
};

} // namespace

class AddFilesTest : public test::WarningsFail
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void selectionPaths_data();
    void selectionPaths();
    void selectionTextRoundTrip();
    void cancelledChooserChangesNothing();
    void oneFileIntoEmptyPane();
    void threeFilesInOrder();
    void folderEndingInSeparator();
    void sameFileTwiceIsOkGroup();
    void unreadableFilesGetMessageNoLine();
    void anyNumberOfFiles();
    void progressDialogOnlyWhenSlow();
    void cancelInProgressDialog();
    void dropFilesWhileSumCompare();
    void dropIgnoredInOtherFormats();
    void realChooser();
    void cliSumFiles();

private:
    QString path(const QString &name) const { return dir.filePath(name); }
    void choose(const QString &selection);
    void clickAdd() { QTest::mouseClick(window->btAdd(), Qt::LeftButton); }
    void drop(QWidget *target, const QStringList &paths, bool *accepted = nullptr);

    QTemporaryDir dir;
    std::unique_ptr<MainWindow> window;
    QList<Message> messages;
};

void AddFilesTest::initTestCase()
{
    // The file dialog keeps its history in the user's settings; not ours to touch.
    QStandardPaths::setTestModeEnabled(true);
    QVERIFY(dir.isValid());
    QVERIFY(writeFile(path(QStringLiteral("a.txt")), "alpha"));
    QVERIFY(writeFile(path(QStringLiteral("b.txt")), "bravo"));
    QVERIFY(writeFile(path(QStringLiteral("c \u0142\u00f3d\u017a.txt")), "charlie"));
    QVERIFY(writeFile(path(QStringLiteral(".hidden")), "hotel"));
    QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("folder")));
}

void AddFilesTest::init()
{
    WarningsFail::init();
    messages.clear();
    window = std::make_unique<MainWindow>();
    window->setMessageBox([this](const QString &title, const QString &text) {
        messages.append({title, text});
    });
    window->show();
    window->coFormat()->setCurrentIndex(
        window->coFormat()->findText(QStringLiteral("*sum compare")));
    QVERIFY(window->btAdd()->isEnabled());
}

void AddFilesTest::cleanup()
{
    window.reset();
    WarningsFail::cleanup();
}

void AddFilesTest::choose(const QString &selection)
{
    window->setFileChooser([selection] { return selection; });
}

void AddFilesTest::drop(QWidget *target, const QStringList &paths, bool *accepted)
{
    QMimeData mime;
    QList<QUrl> urls;
    for (const QString &p : paths)
        urls.append(QUrl::fromLocalFile(p));
    mime.setUrls(urls);
    const QPoint at(10, 10);
    QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    QDropEvent dropEvent(QPointF(at), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &dropEvent);
    if (accepted)
        *accepted = enter.isAccepted() && dropEvent.isAccepted();
    // The files are added once the drop has returned.
    QCoreApplication::processEvents();
}

void AddFilesTest::selectionPaths_data()
{
    QTest::addColumn<QString>("selection");
    QTest::addColumn<QStringList>("paths");
    QTest::newRow("cancelled") << QString() << QStringList();
    QTest::newRow("only NULs") << nul + nul << QStringList();
    QTest::newRow("one path") << "/x/a b" + nul + nul + nul << QStringList{"/x/a b"};
    QTest::newRow("folder and names in order")
        << "/x" + nul + "b" + nul + "a" + nul + nul << QStringList{"/x/b", "/x/a"};
    QTest::newRow("root folder gets no second separator")
        << "/" + nul + "a" + nul + "b" + nul << QStringList{"/a", "/b"};
    QTest::newRow("drive root gets no second separator")
        << "C:\\" + nul + "a" + nul + "b" + nul << QStringList{"C:\\a", "C:\\b"};
    QTest::newRow("backslash folder joined with backslash")
        << "C:\\d" + nul + "a" + nul + "b" + nul << QStringList{"C:\\d\\a", "C:\\d\\b"};
}

void AddFilesTest::selectionPaths()
{
    QFETCH(QString, selection);
    QFETCH(QStringList, paths);
    QCOMPARE(vorlix::selectionPaths(selection), paths);
}

void AddFilesTest::selectionTextRoundTrip()
{
    const QString text =
        selectionText(QStringLiteral("/x"), {QStringLiteral("a"), QStringLiteral("b")});
    QCOMPARE(text, "/x" + nul + "a" + nul + "b" + nul);
    QCOMPARE(vorlix::selectionPaths(text), (QStringList{"/x/a", "/x/b"}));
}

void AddFilesTest::cancelledChooserChangesNothing()
{
    window->text1()->setText(QStringLiteral("keep"));
    choose(QString());
    clickAdd();
    QCOMPARE(window->text1()->text(), QStringLiteral("keep"));
    QVERIFY(messages.isEmpty());
}

void AddFilesTest::oneFileIntoEmptyPane()
{
    window->text2()->setText(QStringLiteral("stale report"));
    choose(path(QStringLiteral("a.txt")) + nul + nul);
    clickAdd();
    QCOMPARE(window->text1()->text(),
             QStringLiteral("\r\n") + lineOf("alpha", path(QStringLiteral("a.txt"))));
    // A single line is nothing to compare: the report is empty.
    QCOMPARE(window->text2()->text(), QString());
    QVERIFY(messages.isEmpty());
}

void AddFilesTest::threeFilesInOrder()
{
    const QString odd = QStringLiteral("c \u0142\u00f3d\u017a.txt");
    choose(selectionText(dir.path(), {odd, QStringLiteral("a.txt"), QStringLiteral(".hidden")}));
    QSignalSpy upperChanges(window->text1(), &PaneEdit::changed);
    clickAdd();
    const QString expected =
        QStringLiteral("\r\n") + lineOf("charlie", path(odd)) + QStringLiteral("\r\n") +
        lineOf("alpha", path(QStringLiteral("a.txt"))) + QStringLiteral("\r\n") +
        lineOf("hotel", path(QStringLiteral(".hidden")));
    QCOMPARE(window->text1()->text(), expected);
    QCOMPARE(upperChanges.count(), 3); // one change, and so one report, per line
    const QString report = window->text2()->text();
    QCOMPARE(report, chksum(expected));
    QVERIFY(report.startsWith(QStringLiteral("DIFF:\r\n")));
    QCOMPARE(report.count(QStringLiteral(" md5:")), 3);
}

void AddFilesTest::folderEndingInSeparator()
{
    choose(selectionText(dir.path() + QStringLiteral("/"), {QStringLiteral("b.txt")}) + nul);
    window->text1()->setText(QStringLiteral("  x"));
    clickAdd();
    // The leading spaces go with the trim; the path has one separator.
    QCOMPARE(window->text1()->text(),
             QStringLiteral("x\r\n") + lineOf("bravo", path(QStringLiteral("b.txt"))));
    QVERIFY(!window->text1()->text().contains(QStringLiteral("//")));
}

void AddFilesTest::sameFileTwiceIsOkGroup()
{
    const QString a = path(QStringLiteral("a.txt"));
    choose(a + nul);
    clickAdd();
    clickAdd();
    const QString line = lineOf("alpha", a);
    QCOMPARE(window->text1()->text(),
             QStringLiteral("\r\n") + line + QStringLiteral("\r\n") + line);
    QCOMPARE(window->text2()->text(), QStringLiteral("DIFF:\r\n\r\nOK:\r\n") + line +
                                          QStringLiteral("\r\n") + line + QStringLiteral("\r\n"));
}

void AddFilesTest::unreadableFilesGetMessageNoLine()
{
    QStringList names = {QStringLiteral("a.txt"), QStringLiteral("missing.txt"),
                         QStringLiteral("folder"), QStringLiteral("b.txt")};
    QStringList reasons = {QStringLiteral("No such file or directory"),
                           QStringLiteral("Is a directory")};
    const QString locked = path(QStringLiteral("locked.txt"));
    QVERIFY(writeFile(locked, "secret"));
    QVERIFY(QFile::setPermissions(locked, QFileDevice::Permissions()));
    if (QFile probe(locked); !probe.open(QIODevice::ReadOnly)) {
        names.insert(2, QStringLiteral("locked.txt"));
        reasons.append(QStringLiteral("Permission denied"));
    } // else root: permission is no obstacle, the other two cases still run

    choose(selectionText(dir.path(), names));
    clickAdd();
    QCOMPARE(window->text1()->text(),
             QStringLiteral("\r\n") + lineOf("alpha", path(QStringLiteral("a.txt"))) +
                 QStringLiteral("\r\n") + lineOf("bravo", path(QStringLiteral("b.txt"))));
    QCOMPARE(messages.size(), 1);
    QCOMPARE(messages[0].title, QStringLiteral("Vorlix"));
    const QString text = messages[0].text;
    QVERIFY2(text.contains(path(QStringLiteral("missing.txt")) + QStringLiteral(": ") + reasons[0]),
             qPrintable(text));
    QVERIFY2(text.contains(path(QStringLiteral("folder")) + QStringLiteral(": ") + reasons[1]),
             qPrintable(text));
    if (reasons.size() == 3)
        QVERIFY2(text.contains(locked + QStringLiteral(": ") + reasons[2]), qPrintable(text));
    QVERIFY(!text.contains(path(QStringLiteral("a.txt"))));
    QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

// The old dialog's buffer held 13000 characters of selection; this one holds any.
void AddFilesTest::anyNumberOfFiles()
{
    QTemporaryDir many;
    QStringList names;
    for (int i = 0; i < 400; ++i) {
        const QString name =
            QStringLiteral("file-with-a-rather-long-name-%1.dat").arg(i, 4, 10, QChar(u'0'));
        QVERIFY(writeFile(many.filePath(name), QByteArray::number(i % 7)));
        names.append(name);
    }
    const QString selection = selectionText(many.path(), names);
    QVERIFY(selection.size() > 13000);
    choose(selection);
    clickAdd();
    const QStringList lines = window->text1()->text().split(QStringLiteral("\r\n"));
    QCOMPARE(lines.size(), 401);
    QCOMPARE(lines[400], lineOf("0", many.filePath(names[399])));
    QVERIFY(window->text2()->text().contains(QStringLiteral("OK:\r\n")));
    QVERIFY(messages.isEmpty());
}

void AddFilesTest::progressDialogOnlyWhenSlow()
{
    bool seen = false;
    QTimer watch;
    connect(&watch, &QTimer::timeout, this,
            [&] { seen = seen || window->findChild<QProgressDialog *>() != nullptr; });
    watch.start(0);
    choose(selectionText(dir.path(), {QStringLiteral("a.txt"), QStringLiteral("b.txt")}));
    clickAdd();
    QCOMPARE(window->text1()->text().count(QStringLiteral(" md5:")), 2);
    QVERIFY(!seen); // well under half a second

    window->setProgressDelay(0);
    clickAdd();
    QVERIFY(seen);
    QCOMPARE(window->findChild<QProgressDialog *>(), nullptr); // gone when done
}

void AddFilesTest::cancelInProgressDialog()
{
    QTemporaryDir big;
    QVERIFY(writeFile(big.filePath(QStringLiteral("first.txt")), "first"));
    QVERIFY(writeFile(big.filePath(QStringLiteral("big.bin")), QByteArray(6 << 20, 'b')));
    QVERIFY(writeFile(big.filePath(QStringLiteral("last.txt")), "last"));
    window->setProgressDelay(0);

    QString labelAtCancel;
    QTimer watch;
    connect(&watch, &QTimer::timeout, this, [&] {
        auto *dialog = window->findChild<QProgressDialog *>();
        if (!dialog || !labelAtCancel.isEmpty() || !dialog->isVisible())
            return;
        if (!dialog->labelText().contains(QStringLiteral("big.bin")) || dialog->value() <= 0)
            return;
        labelAtCancel = dialog->labelText();
        auto *cancel = dialog->findChild<QPushButton *>();
        QVERIFY(cancel);
        QTest::mouseClick(cancel, Qt::LeftButton);
    });
    watch.start(0);

    choose(selectionText(big.path(), {QStringLiteral("first.txt"), QStringLiteral("big.bin"),
                                      QStringLiteral("last.txt")}));
    clickAdd();
    watch.stop();

    QVERIFY2(!labelAtCancel.isEmpty(), "no progress dialog with the big file was seen");
    QVERIFY2(labelAtCancel.contains(QStringLiteral("bytes")), qPrintable(labelAtCancel));
    // The line already added stays; the file being digested and the rest get none.
    QCOMPARE(window->text1()->text(),
             QStringLiteral("\r\n") + lineOf("first", big.filePath(QStringLiteral("first.txt"))));
    QVERIFY(messages.isEmpty());
    QCOMPARE(window->findChild<QProgressDialog *>(), nullptr);
}

void AddFilesTest::dropFilesWhileSumCompare()
{
    const QString a = path(QStringLiteral("a.txt"));
    const QString b = path(QStringLiteral("b.txt"));
    bool accepted = false;
    drop(window->text1()->viewport(), {b, a}, &accepted);
    QVERIFY(accepted);
    QCOMPARE(window->text1()->text(), QStringLiteral("\r\n") + lineOf("bravo", b) +
                                          QStringLiteral("\r\n") + lineOf("alpha", a));
    QCOMPARE(window->text2()->text(), chksum(window->text1()->text()));

    // Anywhere on the window, with the same reporting of what cannot be read.
    drop(window->btClear(), {path(QStringLiteral("folder")), a});
    QCOMPARE(window->text1()->text().count(QStringLiteral(" md5:")), 3);
    QCOMPARE(messages.size(), 1);
    QVERIFY2(messages[0].text.contains(path(QStringLiteral("folder"))),
             qPrintable(messages[0].text));
    QVERIFY(window->text2()->text().contains(QStringLiteral("OK:\r\n") + lineOf("alpha", a)));
}

void AddFilesTest::dropIgnoredInOtherFormats()
{
    window->coFormat()->setCurrentIndex(
        window->coFormat()->findText(QStringLiteral("Hex (ClamAV)")));
    window->text1()->setText(QStringLiteral("41"));
    // The pane gets the drop as before; no file is digested.
    drop(window->text1()->viewport(), {path(QStringLiteral("a.txt"))});
    QVERIFY(!window->text1()->text().contains(QStringLiteral(" md5:")));
    QVERIFY(messages.isEmpty());
}

// The chooser the window uses by default, answered as a user would.
void AddFilesTest::realChooser()
{
    QString problem;
    QTimer::singleShot(0, this, [&] {
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        if (!dialog) {
            problem = QStringLiteral("no modal file chooser");
            return;
        }
        if (dialog->parentWidget() != window.get())
            problem = QStringLiteral("not owned by the window");
        else if (dialog->windowTitle() != QStringLiteral("Select file(s) to md5sum..."))
            problem = QStringLiteral("title: ") + dialog->windowTitle();
        else if (dialog->nameFilters() != QStringList{QStringLiteral("All Files (*)")})
            problem = QStringLiteral("filters: ") + dialog->nameFilters().join(u'|');
        else if (dialog->fileMode() != QFileDialog::ExistingFiles)
            problem = QStringLiteral("not several existing files");
        else if (!dialog->testOption(QFileDialog::DontUseNativeDialog))
            problem = QStringLiteral("native dialog");
        else if (!(dialog->filter() & QDir::Hidden))
            problem = QStringLiteral("hidden files not listed");
        dialog->setDirectory(dir.path());
        dialog->selectFile(QStringLiteral("\"b.txt\" \"a.txt\""));
        static_cast<QDialog *>(dialog)->accept();
    });
    clickAdd();
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
    const QString text = window->text1()->text();
    QCOMPARE(text.count(QStringLiteral(" md5:")), 2);
    QVERIFY2(text.contains(lineOf("alpha", path(QStringLiteral("a.txt")))),
             visible(text).constData());
    QVERIFY2(text.contains(lineOf("bravo", path(QStringLiteral("b.txt")))),
             visible(text).constData());
}

// The lines the add-file command would append, one per readable file.
void AddFilesTest::cliSumFiles()
{
    const QString a = path(QStringLiteral("a.txt"));
    const QString b = path(QStringLiteral("b.txt"));
    const QString missing = path(QStringLiteral("missing.txt"));
    const QString folder = path(QStringLiteral("folder"));

    const auto run = test::runCli({QStringLiteral("sumfiles"), b, missing, a, folder});
    QCOMPARE(run.exitCode, 1);
    QCOMPARE(QString::fromUtf8(run.out),
             lineOf("bravo", b) + QStringLiteral("\n") + lineOf("alpha", a) + QStringLiteral("\n"));
    const QStringList errors = QString::fromUtf8(run.err).split(u'\n', Qt::SkipEmptyParts);
    QCOMPARE(errors.size(), 2);
    QVERIFY2(errors[0].contains(missing + QStringLiteral(": No such file or directory")),
             qPrintable(errors[0]));
    QVERIFY2(errors[1].contains(folder + QStringLiteral(": Is a directory")),
             qPrintable(errors[1]));

    const auto ok = test::runCli({QStringLiteral("sumfiles"), a});
    QCOMPARE(ok.exitCode, 0);
    QCOMPARE(QString::fromUtf8(ok.out), lineOf("alpha", a) + QStringLiteral("\n"));
    QVERIFY(ok.err.isEmpty());

    const auto none = test::runCli({QStringLiteral("sumfiles")});
    QCOMPARE(none.exitCode, 2);
    QVERIFY(none.out.isEmpty());
    QVERIFY(!none.err.isEmpty());
}

QTEST_MAIN(AddFilesTest)
#include "tst_addfiles.moc"
