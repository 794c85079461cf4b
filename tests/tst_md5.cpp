/*
 * Checks MD5 digests of bytes, text and files, from the low-level context up to the main window
 * and the command line. Most expected values come from Qt's own MD5, so the code under test is
 * compared with a separate implementation. Data functions supply rows of input, and the matching
 * test digests each row and compares. The file tests share one temporary folder, and also cover
 * progress reports, cancelling, unreadable paths and files that change during the read. In those
 * failing cases no digest may come out.
 */
#include "app/mainwindow.h"
#include "app/pane.h"
#include "app/paneedit.h"
#include "checksum/md5.h"
#include "checksum/mdlib.h"

#include "testutil.h"

#include <QComboBox>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <array>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace vorlix;
using test::visible;

namespace {

// Gives the reference digest as 32 lower-case hex digits, the form the tested functions are
// compared in.
QString hashOf(const QByteArray &bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex());
}

// Opening for writing only truncates, so a path reused by a later row holds just the new bytes.
// The file is closed on return, before the caller digests it.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

} // namespace

// QTest runs the private slots in the order declared and calls a slot ending in _data first to
// fill the rows of the test it is named after. Renaming one of such a pair without the other cuts
// that link.
class Md5Test : public test::WarningsFail
{
    Q_OBJECT

private Q_SLOTS:
    void rfc1321Suite_data();
    void rfc1321Suite();
    void stringFixWritesOnlyTheDigits();
    void contextAcrossBlockEdges_data();
    void contextAcrossBlockEdges();
    void bytesDigestTheGivenRange();
    void textDigestsCodePageBytes_data();
    void textDigestsCodePageBytes();
    void fileDigestAcrossChunks_data();
    void fileDigestAcrossChunks();
    void fileNameOutsideCodePage();
    void fileProgressAndCancel();
    void unreadableFileGivesReason_data();
    void unreadableFileGivesReason();
    void fileChangedWhileRead_data();
    void fileChangedWhileRead();
    void nameThatIsNotUtf8();
    void windowTextMd5();
    void cliMd5();

private:
    // One folder serves all the tests and rows, so files made by an earlier row may still be
    // there. It is removed along with the test object.
    QTemporaryDir dir;
};

void Md5Test::rfc1321Suite_data()
{
    // The rows must bring columns named message and digest, of the types fetched in the test
    // below, because QFETCH looks them up by name.
    vorlix::test::addRfc1321Rows();
}

void Md5Test::rfc1321Suite()
{
    QFETCH(QByteArray, message);
    QFETCH(QString, digest);
    QCOMPARE(md5Bytes(message, 0, message.size()), digest);
}

void Md5Test::stringFixWritesOnlyTheDigits()
{
    // Eight bytes more than the 32 digits, filled with a marker, so that a terminating NUL or any
    // other write past the digits shows up.
    std::array<char, 40> buffer;
    buffer.fill('#');
    MDStringFix("abc", 3, buffer.data());
    QCOMPARE(QByteArray(buffer.data(), 32), QByteArray("900150983cd24fb0d6963f7d28e17f72"));
    for (size_t i = 32; i < buffer.size(); ++i)
        QCOMPARE(buffer[i], '#');

    buffer.fill('#');
    // A null pointer is allowed with length 0 and gives the digest of the empty message.
    MDStringFix(nullptr, 0, buffer.data());
    QCOMPARE(QByteArray(buffer.data(), 32), QByteArray("d41d8cd98f00b204e9800998ecf8427e"));
}

void Md5Test::contextAcrossBlockEdges_data()
{
    // Padding adds one marker byte and an 8-byte length. With 55 bytes that makes 55 + 1 + 8 = 64,
    // exactly one block; with 56 it spills into a second. 119 and 120 are the same edge one block
    // later.
    QTest::addColumn<int>("length");
    // The padding takes one block or two (from 56 bytes into one); whole
    // blocks go straight from the caller's bytes.
    for (const int n : {0, 1, 55, 56, 57, 63, 64, 65, 119, 120, 127, 128, 129, 1000})
        QTest::newRow(QByteArray::number(n).constData()) << n;
}

// The digest of bytes added in any runs is the digest of them all, checked
// against Qt's MD5.
void Md5Test::contextAcrossBlockEdges()
{
    QFETCH(int, length);
    // Seeding from the length gives each row its own bytes, the same on every run, so a failure
    // can be repeated.
    QRandomGenerator rng(0x5EED0D50 + uint(length));
    QByteArray bytes(length, Qt::Uninitialized);
    for (char &b : bytes)
        b = char(rng.bounded(256));
    const QString want = hashOf(bytes);
    // Cuts are ascending offsets into the bytes. Each one ends a run that starts where the last
    // ended, and whatever remains is added after the loop. For length 3 and cuts {1, 1} the runs
    // are 1, 0 and 2 bytes, so empty runs are tested too.
    const auto digestOf = [&bytes](std::initializer_list<qsizetype> cuts) {
        MDContext context;
        qsizetype at = 0;
        for (const qsizetype cut : cuts) {
            context.add(bytes.constData() + at, cut - at);
            at = cut;
        }
        context.add(bytes.constData() + at, bytes.size() - at);
        std::array<char, 32> result;
        context.writeDigest(result.data());
        return QString::fromLatin1(result.data(), 32);
    };
    for (qsizetype a = 0; a <= length; ++a) {
        QCOMPARE(digestOf({a}), want);
        // The upper bound of bounded() is exclusive, hence the + 1: b lies between a and length
        // inclusive. At a == length the call is bounded(1), which gives 0, so b equals a.
        const qsizetype b = a + qsizetype(rng.bounded(length - a + 1));
        QCOMPARE(digestOf({a, b}), want);
    }
}

void Md5Test::bytesDigestTheGivenRange()
{
    const QByteArray bytes("xxabcyy");
    // Arguments are start and count: skipping 2 and taking 3 leaves "abc".
    QCOMPARE(md5Bytes(bytes, 2, 3), hashOf("abc"));
    // A start equal to the size is valid when the count is 0.
    QCOMPARE(md5Bytes(bytes, 7, 0), hashOf(QByteArray()));
    QCOMPARE(md5Bytes(bytes, 0, 0), hashOf(QByteArray()));
}

void Md5Test::textDigestsCodePageBytes_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("spaces at both ends kept") << " a " << QByteArray(" a ");
    QTest::newRow("CR LF digested") << "a\r\nb" << QByteArray("a\r\nb");
    QTest::newRow("euro sign is 80") << QStringLiteral("\u20ac") << QByteArray("\x80");
    QTest::newRow("latin-1 range one byte")
        << QStringLiteral("\u00e9\u00ff") << QByteArray("\xe9\xff");
    QTest::newRow("outside page is ?") << QStringLiteral("\u0142\u0144") << QByteArray("??");
    // The emoji is two UTF-16 units but one character, so it must yield one question mark, not one
    // per unit.
    QTest::newRow("astral is one ?") << QStringLiteral("a\U0001F600b") << QByteArray("a?b");
    QTest::newRow("NUL digested") << QString(QChar(0)) << QByteArray(1, '\0');
    // The text goes to the digest in blocks of 16 Ki units, none ending inside a pair.
    const QString block(16383, u'a');
    const QByteArray blockBytes(16383, 'a');
    // After 16383 fillers the high half of the pair is unit 16383, the last of the first block,
    // and the low half is unit 16384. Converted separately, the halves could give two question
    // marks instead of one.
    QTest::newRow("pair across the block edge")
        << block + QStringLiteral("\U0001F600b") << blockBytes + "?b";
    // Here nothing follows to complete the pair: the lone half becomes one question mark and the b
    // after it must survive.
    QTest::newRow("lone high surrogate at the block edge")
        << block + QChar(0xD800) + u'b' << blockBytes + "?b";
    // The x takes the last place in the block, so the pair starts the next one whole.
    QTest::newRow("pair just after the block edge")
        << block + u'x' + QStringLiteral("\U0001F600") << blockBytes + "x?";
    // One euro sign falls on each side of the edge, and both must convert to the single byte 80.
    QTest::newRow("euro ending the block")
        << block + QStringLiteral("\u20ac\u20ac") << blockBytes + "\x80\x80";
}

void Md5Test::textDigestsCodePageBytes()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, bytes);
    QCOMPARE(textMd5(text), hashOf(bytes));
}

void Md5Test::fileDigestAcrossChunks_data()
{
    QTest::addColumn<qint64>("size");
    QTest::newRow("empty") << qint64(0);
    QTest::newRow("one byte") << qint64(1);
    QTest::newRow("one chunk less one") << mdChunkSize - 1;
    QTest::newRow("exactly one chunk") << mdChunkSize;
    QTest::newRow("one chunk and one byte") << mdChunkSize + 1;
    // Ends on a partial chunk after several full ones, so the state must carry over between reads
    // and the last read must count only the bytes it got.
    QTest::newRow("three chunks and a half") << 3 * mdChunkSize + mdChunkSize / 2;
}

void Md5Test::fileDigestAcrossChunks()
{
    QFETCH(qint64, size);
    QRandomGenerator rng{quint32(size)};
    QByteArray data(size, Qt::Uninitialized);
    for (qint64 i = 0; i < size; ++i)
        data[i] = char(rng.bounded(256));
    const QString path = dir.filePath(QStringLiteral("chunks.bin"));
    QVERIFY(writeFile(path, data));

    const FileDigest d = md5File(path);
    QCOMPARE(d.status, MDStatus::Ok);
    QCOMPARE(d.digest, hashOf(data));
    QVERIFY(d.error.isEmpty());
}

void Md5Test::fileNameOutsideCodePage()
{
    // Neither name survives a Windows-1252 round trip.
    for (const QString &name :
         {QStringLiteral("\u0142\u00f3d\u017a.txt"), QStringLiteral("\u65e5\u672c \U0001F600")}) {
        // The file is created under its real name through Qt, so a digest can only come back if
        // md5File keeps the name intact; with characters replaced by question marks it would look
        // for another file.
        const QString path = dir.filePath(name);
        QVERIFY(writeFile(path, "content"));
        const FileDigest d = md5File(path);
        QCOMPARE(d.status, MDStatus::Ok);
        QCOMPARE(d.digest, hashOf("content"));
    }
}

void Md5Test::fileProgressAndCancel()
{
    const QByteArray data(2 * mdChunkSize + 5, 'z');
    const QString path = dir.filePath(QStringLiteral("progress.bin"));
    QVERIFY(writeFile(path, data));

    QList<qint64> seen;
    // Returning false stops the read, so a wrong total would end in a status other than Ok and
    // fail the check below.
    const FileDigest whole = md5File(path, [&](qint64 done, qint64 total) {
        seen.append(done);
        return total == data.size();
    });
    QCOMPARE(whole.status, MDStatus::Ok);
    // The count is cumulative and reported after each chunk, the last being the 5-byte remainder.
    QCOMPARE(seen, (QList<qint64>{mdChunkSize, 2 * mdChunkSize, data.size()}));

    std::array<char, 33> buffer;
    buffer.fill(' ');
    int calls = 0;
    // Returns true on the first call and false on the second, so the third chunk is not reached.
    const MDStatus stopped =
        MDFile(QFile::encodeName(path), buffer.data(), [&](qint64, qint64) { return ++calls < 2; });
    QCOMPARE(stopped, MDStatus::Cancelled);
    QCOMPARE(calls, 2); // stops right after the chunk that asked
    // A cancelled read leaves the caller's buffer as it was.
    QCOMPARE(QByteArray(buffer.data(), 32), QByteArray(32, ' '));
    QCOMPARE(md5File(path, [](qint64, qint64) { return false; }).digest, QString());
}

void Md5Test::unreadableFileGivesReason_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("reason");
    const int unreadable = int(MDStatus::Unreadable);
    const int notRegular = int(MDStatus::NotRegular);
    QTest::newRow("missing") << "no-such-file" << unreadable << "No such file or directory";
    QTest::newRow("no permission") << "locked" << unreadable << "Permission denied";
    QTest::newRow("directory") << "a-folder" << notRegular << "not a regular file (a directory)";
    // Opened without blocking: with no writer, a FIFO would hang a plain open.
    QTest::newRow("FIFO without a writer")
        << "a-fifo" << notRegular << "not a regular file (a named pipe)";
    // Endless: read, it would never end.
    QTest::newRow("/dev/zero") << "/dev/zero" << notRegular
                               << "not a regular file (a character device)";
}

void Md5Test::unreadableFileGivesReason()
{
    QFETCH(QString, name);
    QFETCH(int, status);
    QFETCH(QString, reason);
    if (name == u"locked") {
        // Permission bits do not hold back root, who could read the locked file. This row is
        // therefore handed to an unprivileged rerun, and when one took place its result stands for
        // this row. Otherwise the test goes on in this process.
        const auto rerun =
            test::rerunAsUnprivileged(QStringLiteral("unreadableFileGivesReason:no permission"));
        if (rerun.done) {
            QVERIFY2(rerun.passed, rerun.output.constData());
            return;
        }
    }
    const QString path = name.startsWith(u'/') ? name : dir.filePath(name);
    if (name == u"a-folder") {
        QVERIFY(QDir(dir.path()).mkpath(name));
    } else if (name == u"a-fifo") {
        // A FIFO left in the shared folder by an earlier run of the row serves just as well, so
        // EEXIST is accepted.
        QVERIFY(::mkfifo(QFile::encodeName(path).constData(), 0600) == 0 || errno == EEXIST);
    } else if (name == u"locked") {
        QVERIFY(writeFile(path, "secret"));
        // Clears all permission bits. It has to follow the write, which needs them.
        QVERIFY(QFile::setPermissions(path, QFileDevice::Permissions()));
    }
    std::array<char, 33> buffer;
    buffer.fill(' ');
    QString error;
    // The same failure is checked through both entry points: MDFile must leave the buffer
    // untouched, and md5File must return an empty digest with the same status and reason.
    QCOMPARE(int(MDFile(QFile::encodeName(path), buffer.data(), {}, &error)), status);
    QCOMPARE(error, reason);
    QCOMPARE(QByteArray(buffer.data(), 32), QByteArray(32, ' '));

    const FileDigest d = md5File(path);
    QCOMPARE(int(d.status), status);
    QVERIFY(d.digest.isEmpty());
    QCOMPARE(d.error, reason);
}

void Md5Test::fileChangedWhileRead_data()
{
    QTest::addColumn<QString>("change");
    QTest::newRow("grown") << "append";
    QTest::newRow("truncated") << "truncate";
    // The size stays the same in this row and the next, so only the modification time can give the
    // change away.
    QTest::newRow("rewritten in place, same size") << "rewrite";
    QTest::newRow("rewritten in place, same size, same second") << "rewrite, same second";
}

// The file changes after its first chunk: its digest would be of neither
// version, so there is none.
void Md5Test::fileChangedWhileRead()
{
    QFETCH(QString, change);
    const QString path = dir.filePath(QStringLiteral("changing.bin"));
    // Three chunks leave data still to be read when the first report arrives and the callback
    // alters the file.
    const QByteArray data(3 * mdChunkSize, 'c');
    QVERIFY(writeFile(path, data));
    // An old modification time, so a rewrite within the same clock tick shows;
    // or one that a rewrite changes only in its nanoseconds.
    const bool sameSecond = change == u"rewrite, same second";
    const QByteArray native = QFile::encodeName(path);
    // The first entry leaves the access time alone; the second sets the modification time to a day
    // ago (86400 seconds) plus 100 nanoseconds.
    const timespec before[2] = {{0, UTIME_OMIT}, {::time(nullptr) - 86400, 100}};
    QVERIFY(::utimensat(AT_FDCWD, native.constData(), before, 0) == 0);

    bool changed = false;
    // Changes the file on the first report only, then lets the read run on. If a step fails it
    // returns false, which cancels the read, so the check for Changed fails rather than passing by
    // accident.
    const FileDigest d = md5File(path, [&](qint64, qint64) {
        if (changed)
            return true;
        changed = true;
        QFile f(path);
        if (change == u"truncate")
            return f.resize(mdChunkSize / 2);
        // ReadWrite keeps the contents, where WriteOnly alone would truncate. Without the seek
        // below, the write lands on the first three bytes, which have already been read.
        if (!f.open(QIODevice::ReadWrite))
            return false;
        if (change == u"append")
            f.seek(f.size());
        // The flush must come before the time is set: bytes written out later, on close, would
        // move the modification time to the present and spoil the same-second case.
        if (f.write("xyz") != 3 || !f.flush())
            return false;
        // Same second as before, but 200 nanoseconds instead of 100, so comparing whole seconds
        // would miss the rewrite.
        const timespec after[2] = {{0, UTIME_OMIT}, {before[1].tv_sec, 200}};
        return !sameSecond || ::utimensat(AT_FDCWD, native.constData(), after, 0) == 0;
    });
    QVERIFY(changed);
    QCOMPARE(d.status, MDStatus::Changed);
    QCOMPARE(d.error, QStringLiteral("changed while being read"));
    QVERIFY(d.digest.isEmpty());
}

void Md5Test::nameThatIsNotUtf8()
{
    // A name as a file system may hold it: no UTF-8 decodes these bytes.
    const QByteArray native = QFile::encodeName(dir.path()) + "/n\xff\xfe.txt";
    {
        // Created with the system call because QFile takes a QString, which cannot carry these
        // bytes unchanged.
        const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        QVERIFY(fd >= 0);
        QCOMPARE(::write(fd, "x", 1), ssize_t(1));
        ::close(fd);
    }
    const FileDigest d = md5File(native);
    ::unlink(native.constData()); // the temporary folder cannot name it to remove it
    // Compared after the unlink, since a failed QCOMPARE returns at once and would leave the file
    // behind.
    QCOMPARE(d.status, MDStatus::Ok);
    QCOMPARE(d.digest, QStringLiteral("9dd4e461268c8034f5c8564e155c67a6")); // md5 of "x"
}

void Md5Test::windowTextMd5()
{
    MainWindow window;
    window.show();
    window.coFormat()->setCurrentIndex(window.coFormat()->findText(QStringLiteral("Text md5sum")));
    Pane *upper = window.text1();
    Pane *lower = window.text2();

    upper->setText(QStringLiteral("abc"));
    QCOMPARE(lower->text(), hashOf("abc"));

    // Spaces only: the empty-input rule keeps the last digest.
    upper->setText(QStringLiteral("   "));
    QCOMPARE(lower->text(), hashOf("abc"));

    // Only input made up entirely of spaces is ignored; a trailing space after other text counts
    // towards the digest.
    upper->setText(QStringLiteral("abc "));
    QCOMPARE(lower->text(), hashOf("abc "));

    // Typed lines reach the digest with the CR LF the pane holds.
    upper->setText(QString());
    upper->setFocus();
    QTest::keyClicks(upper->editor(), QStringLiteral("ab"));
    QTest::keyClick(upper->editor(), Qt::Key_Return);
    QTest::keyClicks(upper->editor(), QStringLiteral("cd"));
    QCOMPARE(upper->text(), QStringLiteral("ab\r\ncd"));
    QCOMPARE(lower->text(), hashOf("ab\r\ncd"));

    // Characters the page cannot hold are digested as its default character.
    upper->setText(QStringLiteral("x\u0142"));
    // Two different characters outside the page must give one and the same digest, which is then
    // pinned to that of "x?".
    const QString withL = lower->text();
    upper->setText(QStringLiteral("x\u4e00"));
    QCOMPARE(lower->text(), withL);
    QCOMPARE(withL, hashOf("x?"));

    // Always the 32 digits alone, whatever the length of the text.
    upper->setText(QString(100000, u'q') + QStringLiteral("\r\n"));
    QCOMPARE(lower->text().size(), 32);
    QCOMPARE(lower->text(), hashOf(QByteArray(100000, 'q') + "\r\n"));

    // Clearing keeps the last digest.
    const QString last = lower->text();
    QTest::mouseClick(window.btClear(), Qt::LeftButton);
    QVERIFY(upper->text().isEmpty());
    QCOMPARE(lower->text(), last);
}

void Md5Test::cliMd5()
{
    // Input arrives as UTF-8 and is digested in the code page: the three bytes of the euro sign
    // become the single byte 80, while the CR LF and the trailing space stay. The exact comparison
    // also shows that no newline follows the digits.
    const auto run = test::runCli({QStringLiteral("md5")}, "a\r\n\xe2\x82\xac ");
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.out, hashOf("a\r\n\x80 ").toLatin1());

    // Blank input is not an error: the exit code is 0 and nothing is printed.
    const auto spaces = test::runCli({QStringLiteral("md5")}, "   ");
    QCOMPARE(spaces.exitCode, 0);
    QVERIFY(spaces.out.isEmpty());
}

// The class with Q_OBJECT is defined in this source file, so its moc output has to be included
// here, after the definition.
QTEST_MAIN(Md5Test)
#include "tst_md5.moc"
