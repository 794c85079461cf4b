#pragma once

// Small helpers shared by the test programs.

#include <QByteArray>
#include <QProcess>
#include <QRandomGenerator>
#include <QString>
#include <QStringList>
#include <QTest>

namespace vorlix::test {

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
