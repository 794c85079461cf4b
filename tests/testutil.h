#pragma once

// Small helpers shared by the test programs.

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QObject>
#include <QProcess>
#include <QRandomGenerator>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <functional>
#include <type_traits>
#include <utility>

#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

namespace vorlix::test {

// The base of every test class: a Qt warning or critical message while a test
// function runs (its init and cleanup included) fails that function, so a slip
// that Qt only reports on stderr, such as a cursor put past the document's
// end, cannot pass. A test class with its own init() or cleanup() calls these
// first and last. QTest::ignoreMessage does not hide a message from it.
class WarningsFail : public QObject
{
    Q_OBJECT

protected Q_SLOTS:
    void init()
    {
        {
            const QMutexLocker lock(&s_lock);
            s_messages.clear();
        }
        // Once only, should a failed init have left it in place.
        if (!s_installed)
            s_previous = qInstallMessageHandler(&WarningsFail::record);
        s_installed = true;
    }

    void cleanup()
    {
        if (s_installed)
            qInstallMessageHandler(s_previous);
        s_installed = false;
        QStringList messages;
        {
            const QMutexLocker lock(&s_lock);
            messages = std::exchange(s_messages, {});
        }
        if (!messages.isEmpty())
            QFAIL(qPrintable(QStringLiteral("Qt said: ") + messages.join(QStringLiteral(" | "))));
    }

private:
    static void record(QtMsgType type, const QMessageLogContext &context, const QString &message)
    {
        // The offscreen platform says this of every dialog it shows; it is
        // about the platform, not about us.
        const bool platformNotice = message == u"This plugin does not support propagateSizeHints()";
        if ((type == QtWarningMsg || type == QtCriticalMsg || type == QtFatalMsg) &&
            !platformNotice) {
            const QMutexLocker lock(&s_lock); // a test may run threads
            s_messages << message;
        }
        if (s_previous)
            s_previous(type, context, message); // QtTest logs it as usual
    }

    static inline QtMessageHandler s_previous = nullptr;
    static inline bool s_installed = false;
    static inline QMutex s_lock;
    static inline QStringList s_messages;
};

// Makes control characters visible in failure messages.
inline QByteArray visible(const QString &s)
{
    QByteArray out;
    for (QChar c : s) {
        const ushort u = c.unicode();
        if (u == '\\')
            out += "\\\\";
        else if (u >= 32 && u < 127)
            out += char(u);
        else
            out += "\\u" + QByteArray::number(u, 16).rightJustified(4, '0');
    }
    return out;
}

// How many of `n` seeded random cases a loop through vorlix-cli runs: all of
// them, or the share VORLIX_TEST_CASES_PERCENT asks for (the asan suite, where
// each start of the program costs ten times as much), at least 20. The same
// first cases each time; named rows are never dropped.
inline int randomCases(int n)
{
    bool ok = false;
    const int percent = qEnvironmentVariableIntValue("VORLIX_TEST_CASES_PERCENT", &ok);
    if (!ok || percent <= 0 || percent >= 100)
        return n;
    return std::max(std::min(n, 20), n * percent / 100);
}

// `distinct` seeded random texts, each `prefix` plus minLength to maxLength
// units drawn from `alphabet`: a pool to draw repeated lines or keys from.
inline QStringList randomPool(QRandomGenerator &rng, const QString &alphabet, int minLength,
                              int maxLength, const QString &prefix, int distinct)
{
    QStringList pool;
    for (int i = 0; i < distinct; ++i) {
        QString s = prefix;
        const int length = minLength + int(rng.bounded(maxLength - minLength + 1));
        for (int k = 0; k < length; ++k)
            s += alphabet.at(int(rng.bounded(int(alphabet.size()))));
        pool << s;
    }
    return pool;
}

// A seeded random text drawn from `alphabet`, 0 to maxLength characters.
inline QString randomText(QRandomGenerator &rng, const QString &alphabet, int maxLength)
{
    const int n = int(rng.bounded(maxLength + 1));
    QString s;
    s.reserve(n);
    for (int i = 0; i < n; ++i)
        s += alphabet.at(int(rng.bounded(int(alphabet.size()))));
    return s;
}

// A seeded random text of 0 to maxLength whole characters of `alphabet` (a
// surrogate pair is one character; lone surrogates are left out), so it is
// valid UTF-8 for vorlix-cli.
inline QString randomCharacters(QRandomGenerator &rng, const QString &alphabet, int maxLength)
{
    QStringList chars;
    for (qsizetype i = 0; i < alphabet.size(); ++i) {
        if (alphabet[i].isHighSurrogate() && i + 1 < alphabet.size() &&
            alphabet[i + 1].isLowSurrogate()) {
            chars << alphabet.mid(i, 2);
            ++i;
        } else if (!alphabet[i].isSurrogate()) {
            chars << QString(alphabet[i]);
        }
    }
    const int n = int(rng.bounded(maxLength + 1));
    QString s;
    for (int i = 0; i < n; ++i)
        s += chars.at(int(rng.bounded(int(chars.size()))));
    return s;
}

// The text without its leading and trailing spaces (code 32 only), as the
// decode path trims the upper pane.
inline QString withoutEndSpaces(const QString &s)
{
    qsizetype b = 0;
    qsizetype e = s.size();
    while (b < e && s.at(b) == u' ')
        ++b;
    while (e > b && s.at(e - 1) == u' ')
        --e;
    return s.mid(b, e - b);
}

// Random bytes, 0 to maxLength of them.
inline QByteArray randomBytes(QRandomGenerator &rng, int maxLength)
{
    const int n = int(rng.bounded(maxLength + 1));
    QByteArray b(n, Qt::Uninitialized);
    for (int i = 0; i < n; ++i)
        b[i] = char(rng.bounded(256));
    return b;
}

// Runs vorlix-cli (path from the VORLIX_CLI environment variable, set by CTest).
struct CliRun
{
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

inline CliRun runCli(const QStringList &args, const QByteArray &input = {})
{
    QProcess p;
    p.start(qEnvironmentVariable("VORLIX_CLI"), args);
    p.waitForStarted();
    p.write(input);
    p.closeWriteChannel();
    p.waitForFinished(60000);
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, p.readAllStandardOutput(),
            p.readAllStandardError()};
}

// Runs a /bin/sh script, for what QProcess cannot set up: closed or full
// standard streams, limits, argument bytes that are not UTF-8. The script
// finds vorlix-cli in "$VORLIX_CLI".
inline CliRun runShell(const QString &script, const QString &workingDirectory = {})
{
    QProcess p;
    if (!workingDirectory.isEmpty())
        p.setWorkingDirectory(workingDirectory);
    p.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), script});
    p.waitForStarted();
    p.closeWriteChannel();
    p.waitForFinished(60000);
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, p.readAllStandardOutput(),
            p.readAllStandardError()};
}

// Whether vorlix-cli's stderr only says that characters were written as '?'
// or U+FFFD: the result is still written whole, with exit status 1.
inline bool isLossReport(const QByteArray &err)
{
    if (err.isEmpty())
        return false;
    for (const QByteArray &line : err.trimmed().split('\n')) {
        if (!line.contains("have no Windows-1252 byte") && !line.contains("UTF-8 cannot hold"))
            return false;
    }
    return true;
}

// A run that wrote its whole result: silent with exit status 0, or exit
// status 1 with only a report of characters written as '?' or U+FFFD.
template <typename Run> bool wroteWholeResult(const Run &run)
{
    return run.exitCode == 0 ? run.err.isEmpty() : run.exitCode == 1 && isLossReport(run.err);
}

// What vorlix-cli writes for a result: UTF-8, each lone surrogate as U+FFFD
// (UTF-8 cannot hold one).
inline QByteArray asCliWrites(QString text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            ++i;
        else if (text.at(i).isSurrogate())
            text[i] = QChar::ReplacementCharacter;
    }
    return text.toUtf8();
}

// Permissions mean nothing to root, and CI runs as root. The outcome of
// running one test function again (`testAndRow`: "function" or
// "function:row") as the unprivileged user nobody, from a copy of this test
// program in a fresh folder that user owns (its home and temporary folder).
struct UnprivilegedRun
{
    bool done = false; // false: not root, or this already is that run
    bool passed = false;
    QByteArray output;
};

inline UnprivilegedRun rerunAsUnprivileged(const QString &testAndRow)
{
    const char *marker = "VORLIX_UNPRIVILEGED_RUN";
    if (::geteuid() != 0 || qEnvironmentVariableIsSet(marker))
        return {};
    constexpr uid_t nobody = 65534;
    UnprivilegedRun run;
    run.done = true;
    QTemporaryDir home;
    const QString program =
        home.filePath(QFileInfo(QCoreApplication::applicationFilePath()).fileName());
    if (!home.isValid() || !QFile::copy(QCoreApplication::applicationFilePath(), program) ||
        ::chown(QFile::encodeName(home.path()).constData(), nobody, nobody) != 0 ||
        ::chown(QFile::encodeName(program).constData(), nobody, nobody) != 0) {
        run.output = "cannot prepare a folder for the unprivileged user";
        return run;
    }
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"HOME", "TMPDIR", "XDG_RUNTIME_DIR"})
        env.insert(QString::fromLatin1(name), home.path());
    env.insert(QString::fromLatin1(marker), QStringLiteral("1"));
    QProcess p;
    p.setProcessEnvironment(env);
    p.setWorkingDirectory(home.path());
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral("setpriv"),
            {QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
             QStringLiteral("--clear-groups"), program, testAndRow});
    if (!p.waitForStarted()) {
        run.output = "setpriv could not start: " + p.errorString().toUtf8();
        return run;
    }
    p.waitForFinished(120000);
    run.output = p.readAll();
    run.passed =
        p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0 && !run.output.contains("SKIP");
    return run;
}

// Calls `seen` with each object that gets an event of `type` anywhere under
// `target` (an application-wide filter when that is qApp), while it lives.
class EventWatch : public QObject
{
public:
    EventWatch(QObject *target, QEvent::Type type, std::function<void(QObject *)> seen)
        : m_target(target)
        , m_type(type)
        , m_seen(std::move(seen))
    {
        m_target->installEventFilter(this);
    }
    ~EventWatch() override { m_target->removeEventFilter(this); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == m_type)
            m_seen(watched);
        return false;
    }

private:
    QObject *m_target;
    QEvent::Type m_type;
    std::function<void(QObject *)> m_seen;
};

// One heap for every thread, from before the first thread starts (see
// AddressSpaceLimit): a thread's own heap grows inside address space mapped
// long before, where such a limit cannot reach, and a thread whose allocation
// failed under the limit would go on in another thread's heap.
inline const int oneHeapForEveryThread = mallopt(M_ARENA_MAX, 1);

// While it lives, this process may map only `extraBytes` more than it has
// mapped now (the soft address-space limit), so a large allocation fails
// with std::bad_alloc as on a machine out of memory. Not with AddressSanitizer,
// whose shadow memory does not fit under such a limit.
class AddressSpaceLimit
{
public:
    explicit AddressSpaceLimit(qint64 extraBytes)
    {
        ::getrlimit(RLIMIT_AS, &m_saved);
        QFile statm(QStringLiteral("/proc/self/statm"));
        const bool read = statm.open(QIODevice::ReadOnly);
        const qint64 pages = read ? statm.readAll().split(' ').value(0).toLongLong() : 0;
        struct rlimit limited = m_saved;
        limited.rlim_cur = rlim_t(pages * ::sysconf(_SC_PAGESIZE) + extraBytes);
        m_active = pages > 0 && ::setrlimit(RLIMIT_AS, &limited) == 0;
    }
    ~AddressSpaceLimit()
    {
        if (m_active)
            ::setrlimit(RLIMIT_AS, &m_saved);
    }
    AddressSpaceLimit(const AddressSpaceLimit &) = delete;
    AddressSpaceLimit &operator=(const AddressSpaceLimit &) = delete;
    bool active() const { return m_active; }

private:
    struct rlimit m_saved = {};
    bool m_active = false;
};

// The test suite of RFC 1321, appendix A.5: columns "message" and "digest".
inline void addRfc1321Rows()
{
    QTest::addColumn<QByteArray>("message");
    QTest::addColumn<QString>("digest");
    QTest::newRow("empty") << QByteArray() << "d41d8cd98f00b204e9800998ecf8427e";
    QTest::newRow("a") << QByteArray("a") << "0cc175b9c0f1b6a831c399e269772661";
    QTest::newRow("abc") << QByteArray("abc") << "900150983cd24fb0d6963f7d28e17f72";
    QTest::newRow("message digest")
        << QByteArray("message digest") << "f96b697d7cb7938d525a2f31aaf161d0";
    QTest::newRow("alphabet") << QByteArray("abcdefghijklmnopqrstuvwxyz")
                              << "c3fcd3d76192e4007dfb496cca67e13b";
    QTest::newRow("alphanumeric")
        << QByteArray("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789")
        << "d174ab98d277d9f5a5611c2c9f419d9f";
    QTest::newRow("eight times digits")
        << QByteArray("1234567890").repeated(8) << "57edf4a22be3c955ac49da2e2107b67a";
}

// A table of vorlix-cli runs: arguments, standard input, expected output.
inline void addCliColumns()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QByteArray>("output");
}

// Runs the current row of such a table: it succeeds, says nothing on stderr
// and writes exactly the expected bytes.
inline void verifyCliRow()
{
    QFETCH(QStringList, args);
    QFETCH(QByteArray, input);
    QFETCH(QByteArray, output);
    const auto run = runCli(args, input);
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.out, output);
    QCOMPARE(run.err, QByteArray());
}

} // namespace vorlix::test

// Qt Test's main macros, with a check at compile time that the test class is
// built on test::WarningsFail: no test program can leave Qt's warnings unseen.
#define VORLIX_REQUIRE_WARNINGS_FAIL(TestObject)                                                   \
    static_assert(std::is_base_of_v<::vorlix::test::WarningsFail, TestObject>,                     \
                  #TestObject " must derive from test::WarningsFail");
#undef QTEST_MAIN
#define QTEST_MAIN(TestObject)                                                                     \
    VORLIX_REQUIRE_WARNINGS_FAIL(TestObject)                                                       \
    QTEST_MAIN_WRAPPER(TestObject, QTEST_MAIN_SETUP())
#undef QTEST_GUILESS_MAIN
#define QTEST_GUILESS_MAIN(TestObject)                                                             \
    VORLIX_REQUIRE_WARNINGS_FAIL(TestObject)                                                       \
    QTEST_MAIN_WRAPPER(TestObject, QTEST_QAPP_SETUP(QCoreApplication))
#undef QTEST_APPLESS_MAIN
#define QTEST_APPLESS_MAIN(TestObject)                                                             \
    VORLIX_REQUIRE_WARNINGS_FAIL(TestObject)                                                       \
    QTEST_MAIN_WRAPPER(TestObject)
