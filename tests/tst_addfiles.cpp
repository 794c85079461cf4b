/*
 * Drives a whole main window to check that chosen or dropped files become md5 lines in its upper
 * pane, in the order given, and that files which get no line are named together in one message.
 * One temporary folder, filled once by initTestCase, serves the tests, while init builds a fresh
 * window with a recording message box for each of them. Most tests set a canned chooser answer
 * with choose, click the add button, then compare pane text, report and messages with lines
 * digested here by QCryptographicHash. Two tests answer the window's own file dialog instead, from
 * a timer that fires while the dialog blocks. The last ones run the command-line program named by
 * VORLIX_CLI on such files and compare its output, errors and exit code.
 */
#include "app/addfiles.h"
#include "app/mainwindow.h"
#include "app/pane.h"
#include "app/paneedit.h"
#include "app/paneview.h"
#include "checksum/sumcompare.h"

#include "testutil.h"

#include <QApplication>
#include <QComboBox>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QHeaderView>
#include <QLocale>
#include <QMimeData>
#include <QProcess>
#include <QProgressDialog>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <QUrl>

#include <memory>

#include <fcntl.h>
#include <malloc.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace vorlix;
using test::visible;

namespace {

// One U+0000 character, which separates the parts of a selection. It is built from a QChar because
// a C string literal "\0" would be read as ending at once and give an empty string.
const QString nul = QString(QChar(0));

// Hex digits come out in lower case, 32 of them, and the comparisons are case-sensitive.
QString md5Of(const QByteArray &bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex());
}

// The path goes in as it is, without quoting. The line carries no line end of its own: the pane
// tests put "\r\n" in front of it, and the command-line test puts "\n" after it.
QString lineOf(const QByteArray &content, const QString &path)
{
    return md5Of(content) + QStringLiteral(" md5:") + path;
}

// WriteOnly truncates, so existing content is replaced. A file that cannot be opened or a short
// write gives false, which callers turn into a test failure with QVERIFY.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// One call of the window's message box, recorded instead of shown.
struct Message
{
    QString title;
    QString text;
};

} // namespace

// Qt Test runs each private slot as a test, with init and cleanup around every one of them and
// around every data row. A slot ending in _data supplies the rows for the test it is named after.
// The init and cleanup here take the place of those in WarningsFail, so they must call the base
// versions themselves.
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
    void namesKeptExactly();
    void anyNumberOfFiles();
    void progressDialogOnlyWhenSlow();
    void progressCountsFilesAndSizes();
    void dataSizes_data();
    void dataSizes();
    void cancelInProgressDialog();
    void outOfMemoryKeepsThePane();
    void dropFilesWhileSumCompare();
    void dropIgnoredInOtherFormats();
    void realChooser();
    void chooserStartsWhereFilesWereAdded();
    void cliSumFiles_data();
    void cliSumFiles();
    void cliSumFilesNameNotUtf8();

private:
    QString path(const QString &name) const { return dir.filePath(name); }
    // Sets what the next clicks on the add button get as the user's selection.
    void choose(const QString &selection);
    // Returns once the adding is over, since the click is handled synchronously: the tests look at
    // the pane straight after it. It sends a mouse event, so the window should be visible.
    void clickAdd() { QTest::mouseClick(window->btAdd(), Qt::LeftButton); }
    // Plays a drag of local files onto target; accepted, if given, is set to whether all three
    // drag events were taken.
    void drop(QWidget *target, const QStringList &paths, bool *accepted = nullptr);

    // Shared by all tests and removed with the test object. A test that adds files here or changes
    // permissions must leave the existing ones usable for the tests after it.
    QTemporaryDir dir;
    // Replaced by init for each test, so pane text, chooser and progress delay do not carry over.
    std::unique_ptr<MainWindow> window;
    // Filled by the callback set in init and emptied there before each test.
    QList<Message> messages;
};

// Builds the shared folder: small readable files, plus entries that must be refused. Any failure
// here stops the run before the tests, as their expected digests rest on these contents.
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
    // Opening a FIFO for reading normally blocks until a writer comes, and none does here, so code
    // that opened it that way would hang the test.
    QVERIFY(::mkfifo(QFile::encodeName(path(QStringLiteral("fifo"))).constData(), 0600) == 0);
    // Reading /dev/zero never reaches an end. The link makes it look like an ordinary entry of the
    // folder, so the kind must be judged by the link's target.
    QVERIFY(QFile::link(QStringLiteral("/dev/zero"), path(QStringLiteral("zero"))));
    // Each of these files holds its own name as content, so a test can work out the expected
    // digest from the name alone.
    for (const char *name :
         {"line\nbreak", "cr\rname", " spaced name ", "tab\tname", "back\\slash", "-v", "--", "-"})
        QVERIFY(writeFile(path(QString::fromUtf8(name)), name));
}

// The base class is set up first and torn down last in cleanup, with the window living in between.
void AddFilesTest::init()
{
    WarningsFail::init();
    messages.clear();
    window = std::make_unique<MainWindow>();
    // Without this a message would open a modal box and wait for a user. The callback captures
    // this, which outlives the window.
    window->setMessageBox([this](const QString &title, const QString &text) {
        messages.append({title, text});
    });
    window->show();
    // In this format added and dropped files become lines; dropIgnoredInOtherFormats switches away
    // from it. findText gives -1 for an unknown text, which would leave no format selected.
    window->coFormat()->setCurrentIndex(
        window->coFormat()->findText(QStringLiteral("*sum compare")));
    QVERIFY(window->btAdd()->isEnabled());
}

// The window is destroyed before the base class's cleanup, so whatever its destructor does still
// falls within the test.
void AddFilesTest::cleanup()
{
    window.reset();
    WarningsFail::cleanup();
}

// The selection is copied into the callback, so it stays valid after this returns and each later
// click gets the same answer. sameFileTwiceIsOkGroup relies on that with two clicks after one
// choose.
void AddFilesTest::choose(const QString &selection)
{
    window->setFileChooser([selection] { return selection; });
}

// All three events are sent whatever the earlier ones answered, so a test of refusal still shows
// what a drop would do. sendEvent delivers at once and does not take ownership, hence the events
// and the mime data can live on the stack until the function ends.
void AddFilesTest::drop(QWidget *target, const QStringList &paths, bool *accepted)
{
    QMimeData mime;
    QList<QUrl> urls;
    for (const QString &p : paths)
        urls.append(QUrl::fromLocalFile(p));
    mime.setUrls(urls);
    const QPoint at(10, 10);
    // As a drag arrives: entering, moving over the widget, dropping. A widget
    // that refuses at any step gets no drop from a real drag.
    QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    // The move and the drop use the same point, (15, 13), a little away from where the drag
    // entered.
    QDragMoveEvent move(at + QPoint(5, 3), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &move);
    QDropEvent dropEvent(QPointF(at + QPoint(5, 3)), Qt::CopyAction, &mime, Qt::LeftButton,
                         Qt::NoModifier);
    QApplication::sendEvent(target, &dropEvent);
    if (accepted)
        *accepted = enter.isAccepted() && move.isAccepted() && dropEvent.isAccepted();
    // The files are added once the drop has returned.
    QCoreApplication::processEvents();
}

// A selection is either one full path, or a folder followed by bare names, with NULs between the
// parts and at the end. How many parts are left once trailing NULs are ignored decides which it
// is: "/x", "b", "a" gives /x/b and /x/a, while "/x/a b" alone is taken as a path, space included.
void AddFilesTest::selectionPaths_data()
{
    QTest::addColumn<QString>("selection");
    QTest::addColumn<QStringList>("paths");
    QTest::newRow("cancelled") << QString() << QStringList();
    QTest::newRow("only NULs") << nul + nul << QStringList();
    QTest::newRow("one path") << "/x/a b" + nul + nul + nul << QStringList{"/x/a b"};
    // The names are out of alphabetical order on purpose: the result must follow the selection and
    // not sort it.
    QTest::newRow("folder and names in order")
        << "/x" + nul + "b" + nul + "a" + nul + nul << QStringList{"/x/b", "/x/a"};
    QTest::newRow("root folder gets no second separator")
        << "/" + nul + "a" + nul + "b" + nul << QStringList{"/a", "/b"};
    QTest::newRow("drive root gets no second separator")
        << "C:\\" + nul + "a" + nul + "b" + nul << QStringList{"C:\\a", "C:\\b"};
    QTest::newRow("backslash folder joined with backslash")
        << "C:\\d" + nul + "a" + nul + "b" + nul << QStringList{"C:\\d\\a", "C:\\d\\b"};
}

// The slot has the same name as the function under test and hides it inside the class, so the call
// needs the vorlix:: qualifier.
void AddFilesTest::selectionPaths()
{
    QFETCH(QString, selection);
    QFETCH(QStringList, paths);
    QCOMPARE(vorlix::selectionPaths(selection), paths);
}

// Checks the text itself as well as the way back, since other tests build their selections with
// selectionText and append further NULs to it.
void AddFilesTest::selectionTextRoundTrip()
{
    const QString text =
        selectionText(QStringLiteral("/x"), {QStringLiteral("a"), QStringLiteral("b")});
    QCOMPARE(text, "/x" + nul + "a" + nul + "b" + nul);
    QCOMPARE(vorlix::selectionPaths(text), (QStringList{"/x/a", "/x/b"}));
}

// A null selection stands for a cancelled chooser. The pane starts with text so that clearing or
// trimming it by mistake would show.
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
    // Text put in the report pane beforehand shows that adding a line really makes a new report,
    // even when that report is empty.
    window->text2()->setText(QStringLiteral("stale report"));
    choose(path(QStringLiteral("a.txt")) + nul + nul);
    clickAdd();
    // A line is added after a line break, also when the pane was empty, so the text begins with
    // "\r\n".
    QCOMPARE(window->text1()->text(),
             QStringLiteral("\r\n") + lineOf("alpha", path(QStringLiteral("a.txt"))));
    // A single line is nothing to compare: the report is empty.
    QCOMPARE(window->text2()->text(), QString());
    QVERIFY(messages.isEmpty());
}

// Covers order, a name with letters outside ASCII and a hidden file in one selection.
void AddFilesTest::threeFilesInOrder()
{
    const QString odd = QStringLiteral("c \u0142\u00f3d\u017a.txt");
    choose(selectionText(dir.path(), {odd, QStringLiteral("a.txt"), QStringLiteral(".hidden")}));
    // The spy is connected just before the click, so it counts only the changes made by the
    // adding.
    QSignalSpy upperChanges(window->text1(), &Pane::changed);
    clickAdd();
    const QString expected =
        QStringLiteral("\r\n") + lineOf("charlie", path(odd)) + QStringLiteral("\r\n") +
        lineOf("alpha", path(QStringLiteral("a.txt"))) + QStringLiteral("\r\n") +
        lineOf("hotel", path(QStringLiteral(".hidden")));
    QCOMPARE(window->text1()->text(), expected);
    QCOMPARE(upperChanges.count(), 3); // one change, and so one report, per line
    const QString report = window->text2()->text();
    // The three contents differ, so no digest repeats and the report begins with its DIFF group.
    QCOMPARE(report, chksum(expected));
    QVERIFY(report.startsWith(QStringLiteral("DIFF:\r\n")));
    QCOMPARE(report.count(QStringLiteral(" md5:")), 3);
}

void AddFilesTest::folderEndingInSeparator()
{
    // With the extra NUL the selection ends in two, and a folder with a single name must still be
    // read as folder and name, not as one path.
    choose(selectionText(dir.path() + QStringLiteral("/"), {QStringLiteral("b.txt")}) + nul);
    window->text1()->setText(QStringLiteral("  x"));
    clickAdd();
    // The leading spaces go with the trim; the path has one separator.
    QCOMPARE(window->text1()->text(),
             QStringLiteral("x\r\n") + lineOf("bravo", path(QStringLiteral("b.txt"))));
    QVERIFY(!window->text1()->text().contains(QStringLiteral("//")));
}

// The second click keeps the line break at the start of the text, so the text is "\r\n", line,
// "\r\n", line. The trim seen in folderEndingInSeparator thus takes spaces but not line breaks.
void AddFilesTest::sameFileTwiceIsOkGroup()
{
    const QString a = path(QStringLiteral("a.txt"));
    choose(a + nul);
    clickAdd();
    clickAdd();
    const QString line = lineOf("alpha", a);
    QCOMPARE(window->text1()->text(),
             QStringLiteral("\r\n") + line + QStringLiteral("\r\n") + line);
    // Equal digests form an OK group that lists every line of it, and the DIFF heading stays even
    // with nothing under it.
    QCOMPARE(window->text2()->text(), QStringLiteral("DIFF:\r\n\r\nOK:\r\n") + line +
                                          QStringLiteral("\r\n") + line + QStringLiteral("\r\n"));
}

// Every file that gets no line is named in the one message with its reason;
// the others are still added, and nothing blocks or reads forever.
void AddFilesTest::unreadableFilesGetMessageNoLine()
{
    // Permissions are no obstacle to root: then this runs again as nobody.
    if (const auto rerun =
            test::rerunAsUnprivileged(QStringLiteral("unreadableFilesGetMessageNoLine"));
        rerun.done) {
        // The rerun's verdict becomes this test's, with its output shown on failure; the rest of
        // the function ran in that other process.
        QVERIFY2(rerun.passed, rerun.output.constData());
        return;
    }
    const QString locked = path(QStringLiteral("locked.txt"));
    QVERIFY(writeFile(locked, "secret"));
    // No permission bits at all: on Linux even the owner is then denied reading.
    QVERIFY(QFile::setPermissions(locked, QFileDevice::Permissions()));
    // Readable files stand first and last with seven refused ones between them, so the run has to
    // get past every refusal to reach b.txt.
    const QStringList names = {
        QStringLiteral("a.txt"),       QStringLiteral("missing.txt"), QStringLiteral("locked.txt"),
        QStringLiteral("folder"),      QStringLiteral("fifo"),        QStringLiteral("zero"),
        QStringLiteral("line\nbreak"), QStringLiteral("cr\rname"),    QStringLiteral("b.txt")};
    // In the order of names, since the message is compared as one text. Each kind of file that is
    // not regular has its own wording.
    const QStringList refused = {
        path(QStringLiteral("missing.txt")) + QStringLiteral(": No such file or directory"),
        locked + QStringLiteral(": Permission denied"),
        path(QStringLiteral("folder")) + QStringLiteral(": not a regular file (a directory)"),
        path(QStringLiteral("fifo")) + QStringLiteral(": not a regular file (a named pipe)"),
        path(QStringLiteral("zero")) + QStringLiteral(": not a regular file (a character device)"),
        path(QStringLiteral("line\nbreak")) + QStringLiteral(": the name holds a line break"),
        path(QStringLiteral("cr\rname")) + QStringLiteral(": the name holds a line break")};

    choose(selectionText(dir.path(), names));
    clickAdd();
    // Given back before the comparisons, because a failing QCOMPARE returns from the function at
    // once.
    QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    QCOMPARE(window->text1()->text(),
             QStringLiteral("\r\n") + lineOf("alpha", path(QStringLiteral("a.txt"))) +
                 QStringLiteral("\r\n") + lineOf("bravo", path(QStringLiteral("b.txt"))));
    QCOMPARE(messages.size(), 1);
    QCOMPARE(messages[0].title, QStringLiteral("Vorlix"));
    QCOMPARE(messages[0].text,
             QStringLiteral("No line was added for these files:\n") + refused.join(u'\n'));
}

// Apart from a line break, a name reaches its line as it is: spaces at its
// end, TABs, backslashes, and names that look like options.
void AddFilesTest::namesKeptExactly()
{
    const QStringList names = {QStringLiteral("-v"), QStringLiteral("tab\tname"),
                               QStringLiteral("back\\slash"), QStringLiteral(" spaced name ")};
    choose(selectionText(dir.path(), names));
    clickAdd();
    QString expected;
    // initTestCase wrote each name as the content of its file, so the name's bytes are also what
    // gets digested.
    for (const QString &name : names)
        expected += QStringLiteral("\r\n") + lineOf(name.toUtf8(), path(name));
    QCOMPARE(visible(window->text1()->text()), visible(expected));
    QVERIFY(messages.isEmpty());
}

// The old dialog's buffer held 13000 characters of selection; this one holds any.
void AddFilesTest::anyNumberOfFiles()
{
    QTemporaryDir many;
    QStringList names;
    // Each name has 37 characters and takes a NUL as well, so 400 of them make 15200, above the
    // 13000 checked below.
    for (int i = 0; i < 400; ++i) {
        const QString name =
            QStringLiteral("file-with-a-rather-long-name-%1.dat").arg(i, 4, 10, QChar(u'0'));
        // Only seven different contents, "0" to "6", so digests repeat and the report must have an
        // OK group.
        QVERIFY(writeFile(many.filePath(name), QByteArray::number(i % 7)));
        names.append(name);
    }
    const QString selection = selectionText(many.path(), names);
    QVERIFY(selection.size() > 13000);
    choose(selection);
    clickAdd();
    const QStringList lines = window->text1()->text().split(QStringLiteral("\r\n"));
    // The text starts with a line break, so the split gives an empty first element and then the
    // 400 lines.
    QCOMPARE(lines.size(), 401);
    // Element 400 is the file with i = 399, and 399 % 7 is 0, hence the content "0".
    QCOMPARE(lines[400], lineOf("0", many.filePath(names[399])));
    QVERIFY(window->text2()->text().contains(QStringLiteral("OK:\r\n")));
    QVERIFY(messages.isEmpty());
}

// Two clicks on the same selection, first with a delay that cannot pass and then with none.
void AddFilesTest::progressDialogOnlyWhenSlow()
{
    // Seen when shown, whenever that is: no polling, no clock.
    bool seen = false;
    // Watching the application catches the dialog even if it is shown and gone again before the
    // click returns.
    test::EventWatch shown(qApp, QEvent::Show, [&](QObject *o) {
        seen = seen || qobject_cast<QProgressDialog *>(o) != nullptr;
    });
    choose(selectionText(dir.path(), {QStringLiteral("a.txt"), QStringLiteral("b.txt")}));
    // 86,400,000 milliseconds, one day, which still fits in an int.
    window->setProgressDelay(24 * 3600 * 1000); // never slow enough
    clickAdd();
    QCOMPARE(window->text1()->text().count(QStringLiteral(" md5:")), 2);
    QVERIFY(!seen);

    window->setProgressDelay(0);
    clickAdd();
    QVERIFY(seen);
    // A finished dialog left as a child of the window would pile up with each add, and would be
    // found by the timers of the later tests' kind.
    QCOMPARE(window->findChild<QProgressDialog *>(), nullptr); // gone when done
}

// The label names the file being read, counts files from 1 and gives sizes
// as people read them.
void AddFilesTest::progressCountsFilesAndSizes()
{
    // The default locale decides the decimal sign in the sizes; the C locale gives the point that
    // the expected labels have.
    QLocale::setDefault(QLocale::c());
    QTemporaryDir three;
    QVERIFY(writeFile(three.filePath(QStringLiteral("one.txt")), "1"));
    // Large enough to be read in several steps, so that labels between start and end can appear.
    QVERIFY(writeFile(three.filePath(QStringLiteral("two.bin")), QByteArray(2500000, 't')));
    QVERIFY(writeFile(three.filePath(QStringLiteral("three.txt")), "333"));
    window->setProgressDelay(0);
    QStringList labels;
    QTimer watch;
    // A timer with interval 0 fires whenever the event loop gets a turn, which during the click
    // happens while the progress is shown. Repeats of the last label are dropped, so the list
    // holds changes only.
    connect(&watch, &QTimer::timeout, this, [&] {
        const auto *dialog = window->findChild<QProgressDialog *>();
        if (dialog && (labels.isEmpty() || labels.last() != dialog->labelText()))
            labels.append(dialog->labelText());
    });
    watch.start(0);
    choose(selectionText(three.path(), {QStringLiteral("one.txt"), QStringLiteral("two.bin"),
                                        QStringLiteral("three.txt")}));
    clickAdd();
    watch.stop();

    // The labels in the order they may appear. The steps of the big file are 1 MiB: 1,048,576
    // bytes read as 1.0 MB, 2,097,152 as 2.1 MB, and the end as 2.5 MB.
    const QStringList possible = {QStringLiteral("one.txt\n(file 1 of 3)\n1 bytes of 1 bytes"),
                                  QStringLiteral("two.bin\n(file 2 of 3)\n0 bytes of 2.5 MB"),
                                  QStringLiteral("two.bin\n(file 2 of 3)\n1.0 MB of 2.5 MB"),
                                  QStringLiteral("two.bin\n(file 2 of 3)\n2.1 MB of 2.5 MB"),
                                  QStringLiteral("two.bin\n(file 2 of 3)\n2.5 MB of 2.5 MB"),
                                  QStringLiteral("three.txt\n(file 3 of 3)\n0 bytes of 3 bytes"),
                                  QStringLiteral("three.txt\n(file 3 of 3)\n3 bytes of 3 bytes")};
    // The timer may miss labels, so the list need not be complete. Searching from the last match
    // onwards accepts gaps but rejects an unknown label or one that goes back.
    qsizetype at = 0;
    for (const QString &label : labels) {
        const qsizetype found = possible.indexOf(label, at);
        QVERIFY2(found >= 0, qPrintable(QStringLiteral("unexpected or out of order: ") + label +
                                        QStringLiteral("\nall: ") + labels.join(u'|')));
        at = found;
    }
    // Though single labels may be missed, each file must have been seen at least once.
    for (const char *file : {"(file 1 of 3)", "(file 2 of 3)", "(file 3 of 3)"}) {
        QVERIFY2(labels.join(u'|').contains(QString::fromLatin1(file)),
                 qPrintable(labels.join(u'|')));
    }
    QLocale::setDefault(QLocale::system());
}

// Units go in steps of 1000, not 1024. Below ten units one decimal is shown: 1,048,576 bytes are
// 1.048576 MB and so "1.0 MB". From ten on there is none, as in "10 MB". Plain bytes have no
// decimal at any size.
void AddFilesTest::dataSizes_data()
{
    QTest::addColumn<qint64>("bytes");
    QTest::addColumn<QString>("text");
    QTest::newRow("none") << qint64(0) << "0 bytes";
    QTest::newRow("below a kilobyte") << qint64(999) << "999 bytes";
    QTest::newRow("a kilobyte") << qint64(1000) << "1.0 kB";
    QTest::newRow("a mebibyte is 1.0 MB") << qint64(1048576) << "1.0 MB";
    QTest::newRow("ten units: no decimal") << qint64(10000000) << "10 MB";
    QTest::newRow("594 MB") << qint64(594000000) << "594 MB";
    QTest::newRow("3.2 GB") << qint64(3200000000) << "3.2 GB";
    QTest::newRow("a terabyte and a half") << qint64(1500000000000) << "1.5 TB";
}

void AddFilesTest::dataSizes()
{
    QFETCH(qint64, bytes);
    QFETCH(QString, text);
    QLocale::setDefault(QLocale::c());
    QCOMPARE(dataSizeText(bytes), text);
    QLocale::setDefault(QLocale::system());
}

void AddFilesTest::cancelInProgressDialog()
{
    QTemporaryDir big;
    QVERIFY(writeFile(big.filePath(QStringLiteral("first.txt")), "first"));
    // 6 MiB, so that several steps of progress come before the end and Cancel can be clicked in
    // the middle.
    QVERIFY(writeFile(big.filePath(QStringLiteral("big.bin")), QByteArray(6 << 20, 'b')));
    QVERIFY(writeFile(big.filePath(QStringLiteral("last.txt")), "last"));
    window->setProgressDelay(0);

    QString labelAtCancel;
    QTimer watch;
    // Waits for a turn of the event loop in which the dialog is visible, names big.bin and has
    // some progress; only then is the file known to be partly read.
    connect(&watch, &QTimer::timeout, this, [&] {
        auto *dialog = window->findChild<QProgressDialog *>();
        if (!dialog || !labelAtCancel.isEmpty() || !dialog->isVisible())
            return;
        if (!dialog->labelText().contains(QStringLiteral("big.bin")) || dialog->value() <= 0)
            return;
        // Set before the click, because it also marks the cancel as done: the timer keeps firing,
        // and later turns return at the check above.
        labelAtCancel = dialog->labelText();
        auto *cancel = dialog->findChild<QPushButton *>();
        // A failure here leaves only the lambda; the test is still marked as failed.
        QVERIFY(cancel);
        QTest::mouseClick(cancel, Qt::LeftButton);
    });
    watch.start(0);

    choose(selectionText(big.path(), {QStringLiteral("first.txt"), QStringLiteral("big.bin"),
                                      QStringLiteral("last.txt")}));
    clickAdd();
    watch.stop();

    // Guards against passing without a cancel: if the dialog was never caught, the checks below
    // would not mean what they say.
    QVERIFY2(!labelAtCancel.isEmpty(), "no progress dialog with the big file was seen");
    QVERIFY2(labelAtCancel.contains(QStringLiteral("(file 2 of 3)")), qPrintable(labelAtCancel));
    // The line already added stays; the file being digested and the rest get none.
    QCOMPARE(window->text1()->text(),
             QStringLiteral("\r\n") + lineOf("first", big.filePath(QStringLiteral("first.txt"))));
    // Cancelling is the user's choice and not a failure, so files left out this way are not
    // reported.
    QVERIFY(messages.isEmpty());
    QCOMPARE(window->findChild<QProgressDialog *>(), nullptr);
}

// A list that cannot be held is not half added: the pane keeps its text and
// the one message says why.
void AddFilesTest::outOfMemoryKeepsThePane()
{
#if defined(__SANITIZE_ADDRESS__)
    QSKIP("AddressSanitizer's shadow memory does not fit under an address-space limit");
#else
    // Large blocks are mapped and unmapped one by one, so the new list needs
    // fresh address space rather than a freed block of the heap.
    mallopt(M_MMAP_THRESHOLD, 1 << 20);
    // 40 characters of two bytes each, 400,000 times: 32,000,000 bytes. That is nearly twice the
    // 16 MiB of room given below, so a copy with one more line cannot be allocated.
    const QString list =
        QStringLiteral("d41d8cd98f00b204e9800998ecf8427e md5:x\r\n").repeated(400000);
    window->text1()->setText(list);
    // The list's report is made on the worker; what it frees must not make
    // room under the limit.
    window->finishConversion();
    const QString a = path(QStringLiteral("a.txt"));
    choose(selectionText(dir.path(), {QStringLiteral("a.txt"), QStringLiteral("b.txt")}));
    // Hidden, so nothing paints under the limit: the toolkit's painter waits
    // forever for helper threads that cannot start there.
    window->hide();
    {
        // The limit holds for this block only, so that showing the window and the comparisons have
        // memory again.
        const test::AddressSpaceLimit limit(qint64(16) << 20); // the new list needs 32 MB
        QVERIFY(limit.active());
        // Called on the button itself, since the window is hidden and clickAdd would send a mouse
        // event to it.
        window->btAdd()->click();
    }
    window->show();
    // Compared with == and shown by its last 200 characters, so a failure does not print a text of
    // 16 million characters. The end is where an added line would be.
    QVERIFY2(window->text1()->text() == list,
             visible(window->text1()->text().right(200)).constData());
    QCOMPARE(messages.size(), 1);
    QCOMPARE(messages[0].title, QStringLiteral("Vorlix"));
    // The first file to run out of memory is named and the adding stops there; b.txt is merely
    // counted as not read.
    QCOMPARE(messages[0].text, QStringLiteral("No line was added for these files:\n") + a +
                                   QStringLiteral(": out of memory\n(1 more not read)"));
#endif
}

void AddFilesTest::dropFilesWhileSumCompare()
{
    const QString a = path(QStringLiteral("a.txt"));
    const QString b = path(QStringLiteral("b.txt"));
    bool accepted = false;
    // Sent to the viewport, the child widget of a scroll area that receives its mouse and drag
    // events. b before a shows that the drop order is kept.
    drop(window->text1()->editor()->viewport(), {b, a}, &accepted);
    QVERIFY(accepted);
    QCOMPARE(window->text1()->text(), QStringLiteral("\r\n") + lineOf("bravo", b) +
                                          QStringLiteral("\r\n") + lineOf("alpha", a));
    QCOMPARE(window->text2()->text(), chksum(window->text1()->text()));

    // Onto the read-only report pane as well: the lines still go to the upper pane.
    accepted = false;
    drop(window->text2()->view()->viewport(), {a}, &accepted);
    QVERIFY(accepted);
    // Three lines now: two from the first drop and one from this.
    QCOMPARE(window->text1()->text().count(QStringLiteral(" md5:")), 3);
    QVERIFY(window->text1()->text().endsWith(lineOf("alpha", a)));

    // Anywhere on the window, with the same reporting of what cannot be read.
    drop(window->btClear(), {path(QStringLiteral("folder")), a});
    // The folder gets no line, so the count rises by one only, from 3 to 4.
    QCOMPARE(window->text1()->text().count(QStringLiteral(" md5:")), 4);
    QCOMPARE(messages.size(), 1);
    QVERIFY2(messages[0].text.contains(path(QStringLiteral("folder"))),
             qPrintable(messages[0].text));
    // a.txt has now been dropped three times and b.txt once, so the OK group opens with the line
    // of a.txt.
    QVERIFY(window->text2()->text().contains(QStringLiteral("OK:\r\n") + lineOf("alpha", a)));
}

void AddFilesTest::dropIgnoredInOtherFormats()
{
    window->coFormat()->setCurrentIndex(
        window->coFormat()->findText(QStringLiteral("Hex (ClamAV)")));
    // Valid input for the hex format, so the pane has ordinary content when the drop arrives.
    window->text1()->setText(QStringLiteral("41"));
    // The pane gets the drop as before; no file is digested.
    drop(window->text1()->editor()->viewport(), {path(QStringLiteral("a.txt"))});
    // What the pane itself does with the dropped URL is left open; the check is only that no
    // digest line appears.
    QVERIFY(!window->text1()->text().contains(QStringLiteral(" md5:")));
    QVERIFY(messages.isEmpty());
}

// The chooser the window uses by default, answered as a user would.
void AddFilesTest::realChooser()
{
    QString problem;
    // Queued before the click, because clickAdd does not return while the modal dialog is open.
    // The timer fires inside the dialog's own event loop and answers it from there.
    QTimer::singleShot(0, this, [&] {
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        if (!dialog) {
            problem = QStringLiteral("no modal file chooser");
            return;
        }
        // Only the first mismatch is kept. The dialog is filled in and accepted all the same,
        // since otherwise the click would wait forever.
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
        // Several names are entered as a user would type them, each in double quotes with a space
        // between.
        dialog->selectFile(QStringLiteral("\"b.txt\" \"a.txt\""));
        // accept() is protected in QFileDialog but public in QDialog. Being virtual, it still runs
        // the file dialog's version through the cast.
        static_cast<QDialog *>(dialog)->accept();
    });
    clickAdd();
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
    const QString text = window->text1()->text();
    // Only the presence of both lines is checked, as their order is up to the dialog.
    QCOMPARE(text.count(QStringLiteral(" md5:")), 2);
    QVERIFY2(text.contains(lineOf("alpha", path(QStringLiteral("a.txt")))),
             visible(text).constData());
    QVERIFY2(text.contains(lineOf("bravo", path(QStringLiteral("b.txt")))),
             visible(text).constData());
}

namespace {

// Whether every column of the chooser's detail view shows its title and
// what it holds in full, side by side, once the folder has been read.
bool columnsShowWhole(QFileDialog *dialog)
{
    auto *tree = dialog->findChild<QTreeView *>();
    // The base class pointer is needed because QTreeView makes sizeHintForColumn protected, while
    // it is public in QAbstractItemView.
    QAbstractItemView *view = tree;
    // The file system model reads folders in the background, so no rows means not ready yet rather
    // than a bad layout. The caller polls until this turns true.
    if (!tree || !view->isVisible() || tree->header()->count() < 4 || !view->model() ||
        view->model()->rowCount(view->rootIndex()) == 0)
        return false;
    int total = 0;
    for (int c = 0; c < tree->header()->count(); ++c) {
        // A column must be as wide as its title and as its widest content; a narrower one cuts
        // text off with an ellipsis.
        const int size = tree->header()->sectionSize(c);
        if (size < tree->header()->sectionSizeHint(c) || size < view->sizeHintForColumn(c))
            return false;
        total += size;
    }
    // Columns that are wide enough one by one can still be too wide together, and would then need
    // scrolling sideways.
    return total <= view->viewport()->width();
}

} // namespace

// Opens the chooser twice in one window: the first time a file from the shared folder is picked,
// the second time the dialog is only inspected and closed. Each time the folder it starts in is
// noted before anything is changed.
void AddFilesTest::chooserStartsWhereFilesWereAdded()
{
    // A size in bytes is wider than the toolkit's default Size column.
    QVERIFY(writeFile(path(QStringLiteral("size-775.bin")), QByteArray(775, 's')));
    QString firstFolder;
    QString secondFolder;
    bool columnsFit = false;
    const auto answer = [&](QString *folder, const QString &pick) {
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        // Without a dialog the folder stays empty, and the comparison at the end fails.
        if (!dialog)
            return;
        *folder = dialog->directory().absolutePath();
        // An empty pick marks the second visit. qWaitFor keeps events running for up to ten
        // seconds so the folder can be read and laid out; then the dialog is rejected whatever the
        // outcome, to let the click return.
        if (pick.isEmpty()) {
            columnsFit = QTest::qWaitFor([&] { return columnsShowWhole(dialog); }, 10000);
            dialog->reject();
            return;
        }
        // Moves away from the starting folder, so that the second visit can tell a remembered
        // folder from the default one.
        dialog->setDirectory(dir.path());
        dialog->selectFile(pick);
        static_cast<QDialog *>(dialog)->accept();
    };
    QTimer::singleShot(0, this, [&] { answer(&firstFolder, QStringLiteral("a.txt")); });
    clickAdd();
    QTimer::singleShot(0, this, [&] { answer(&secondFolder, QString()); });
    clickAdd();
    // With nothing added yet in this window the chooser opens in the home folder.
    QCOMPARE(firstFolder, QDir::homePath());
    QCOMPARE(secondFolder, QDir(dir.path()).absolutePath());
    QVERIFY2(columnsFit, "the chooser's columns do not show their contents whole");
}

// A refused file makes the exit code 1, but the readable ones still get their lines, also those
// after it. Names are relative, because the program is started in the test folder and prints them
// as given.
void AddFilesTest::cliSumFiles_data()
{
    QTest::addColumn<QStringList>("names");   // relative to the test folder
    QTest::addColumn<QStringList>("added");   // the names that get a line
    QTest::addColumn<QStringList>("refused"); // stderr, after "vorlix-cli: "
    QTest::addColumn<int>("exitCode");
    QTest::newRow("every readable file, in order")
        << QStringList{"b.txt", "a.txt"} << QStringList{"b.txt", "a.txt"} << QStringList{} << 0;
    QTest::newRow("a file that cannot be read gets a message")
        << QStringList{"b.txt", "missing.txt", "a.txt"} << QStringList{"b.txt", "a.txt"}
        << QStringList{"missing.txt: No such file or directory"} << 1;
    QTest::newRow("folder, FIFO, /dev/zero refused unread")
        << QStringList{"folder", "fifo", "zero", "a.txt"} << QStringList{"a.txt"}
        << QStringList{"folder: not a regular file (a directory)",
                       "fifo: not a regular file (a named pipe)",
                       "zero: not a regular file (a character device)"}
        << 1;
    // In the message the line break is written as a backslash and a letter, so each refusal stays
    // on one line of stderr.
    QTest::newRow("a line break in the name")
        << QStringList{"line\nbreak", "cr\rname", "a.txt"} << QStringList{"a.txt"}
        << QStringList{"line\\nbreak: the name holds a line break",
                       "cr\\rname: the name holds a line break"}
        << 1;
    // After the word sumfiles nothing is an option, as with "sumfiles *".
    QTest::newRow("names that look like options")
        << QStringList{"-v", "--", "-", "a.txt"} << QStringList{"-v", "--", "-", "a.txt"}
        << QStringList{} << 0;
    QTest::newRow("every other name exactly")
        << QStringList{" spaced name ", "tab\tname", "back\\slash"}
        << QStringList{" spaced name ", "tab\tname", "back\\slash"} << QStringList{} << 0;
}

// The lines the add-file command would append, one per file it adds; one
// message on stderr for each file it refuses.
void AddFilesTest::cliSumFiles()
{
    QFETCH(QStringList, names);
    QFETCH(QStringList, added);
    QFETCH(QStringList, refused);
    QFETCH(int, exitCode);
    QProcess p;
    p.setWorkingDirectory(dir.path());
    // VORLIX_CLI must hold the path of the program to run. The names are passed as separate
    // arguments with no shell between, so spaces, TABs and backslashes arrive unchanged.
    p.start(qEnvironmentVariable("VORLIX_CLI"), QStringList{QStringLiteral("sumfiles")} + names);
    // With standard input closed, a program that took "-" to mean standard input would see its end
    // instead of waiting for data.
    p.closeWriteChannel();
    QVERIFY(p.waitForFinished(60000));
    QString expectedOut;
    for (const QString &name : added) {
        QFile f(path(name));
        QVERIFY(f.open(QIODevice::ReadOnly));
        // Unlike in the pane, each line ends in "\n" and none comes first.
        expectedOut += lineOf(f.readAll(), name) + u'\n';
    }
    QString expectedErr;
    for (const QString &message : refused)
        expectedErr += QStringLiteral("vorlix-cli: ") + message + u'\n';
    // Output and errors are compared separately, as lines and refusals must not mix on one stream.
    QCOMPARE(visible(QString::fromUtf8(p.readAllStandardOutput())), visible(expectedOut));
    QCOMPARE(QString::fromUtf8(p.readAllStandardError()), expectedErr);
    QCOMPARE(p.exitCode(), exitCode);
}

// Opened by the bytes the shell gave; the line shows each byte that is not
// UTF-8 as U+FFFD.
void AddFilesTest::cliSumFilesNameNotUtf8()
{
    QTemporaryDir odd;
    // The name is put together as bytes and created with the system call, since a QString cannot
    // carry the lone byte 0xFF through to the file system.
    const QByteArray native = QFile::encodeName(odd.path()) + "/n\xff";
    const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    QVERIFY(fd >= 0);
    QCOMPARE(::write(fd, "x", 1), ssize_t(1));
    ::close(fd);
    // printf turns the octal \377 into the byte 0xFF. The raw string literal keeps the backslash
    // for the shell, and the double quotes pass the result as one argument.
    const auto run = test::runShell(
        QStringLiteral(R"sh("$VORLIX_CLI" sumfiles "$(printf 'n\377')")sh"), odd.path());
    ::unlink(native.constData()); // the temporary folder cannot name it to remove it
    QCOMPARE(run.err, QByteArray());
    // The digest is that of the content "x", and the three bytes after "n" are U+FFFD in UTF-8.
    // The name is only replaced for display, as a file opened by the replaced name would not be
    // found.
    QCOMPARE(run.out, QByteArray("9dd4e461268c8034f5c8564e155c67a6 md5:n\xef\xbf\xbd\n"));
    QCOMPARE(run.exitCode, 0);
}

// Supplies main() with the QApplication that the widgets and qApp need. The moc include follows
// because the class with Q_OBJECT is declared in this source file and not in a header.
QTEST_MAIN(AddFilesTest)
#include "tst_addfiles.moc"
