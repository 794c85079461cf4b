// The whole window as a user drives it, offscreen: every format in every
// direction of the route table, on realistic input (1 MB and 10 MB unless
// asked: --mb=10,100). Keys and pastes are posted to the window and the event
// loop runs as it would for a user. Per case it prints, in milliseconds:
//   conv      the conversion alone (runRoute) on the same input;
//   paste-in  Ctrl+V of the whole input into the empty input pane, to the
//             input painted; paste: to the result painted;
//   type      seven keys typed (and taken back) in the middle of the input, a
//             pause of 30 ms between them: from the last key to its result
//             painted, the median of five such rounds; over = the median of
//             each round's time less the conversion alone of the text it
//             typed, timed right after it (the goal: 50 at most), so a spell
//             of load on a shared machine falls on both: a key typed into a
//             hex text shifts the pairs after it, and their decoding is other
//             work;
//   b-keys / burst  100 keys posted at once where the typing was: until all
//             are applied, and until the result is painted;
//   start     then over typed at the very start of the input, the median of
//             five rounds there as well;
//   p-frz / t-frz / b-frz  the longest time the event loop could not serve a
//             1 ms timer while pasting, typing or taking the burst (the
//             freeze a user sees);
//   ok        the output is the conversion of exactly what the input holds.
// Then 150 format switches queued at once with 10 MB in the upper pane, to the
// last format's result painted, and the freeze meanwhile.
// Benchmarks are noisy on a shared machine: repeat, take medians.
// usage: bench_window [--mb=SIZE,...] [substring of the case name ...]

#include "app/mainwindow.h"
#include "app/pane.h"
#include "app/paneedit.h"
#include "core/heaptuning.h"
#include "core/routes.h"

#include "benchutil.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QRandomGenerator>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

using namespace vorlix;

namespace {

constexpr int pauseMs = 30; // between keystrokes, as a person types
constexpr int burstKeys = 100;
// The cores of a shared machine change pace from one second to the next:
// with three rounds one spell of it still decided a figure now and then.
constexpr int typingRounds = 5;

double msSince(const QElapsedTimer &t)
{
    return double(t.nsecsElapsed()) / 1e6;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// Plain text as people paste it: words of letters in lines of about 70
// characters ended by CR LF, about one word in twenty not ASCII.
QString plainText(qsizetype size, quint32 seed)
{
    static const QStringList foreign = {
        QStringLiteral("Größe"),  QStringLiteral("naïve"),  QStringLiteral("łódź"),
        QStringLiteral("Ελλάδα"), QStringLiteral("Москва"), QStringLiteral("日本語"),
        QStringLiteral("café"),   QStringLiteral("😀ok"),
    };
    QRandomGenerator rng(seed);
    QString s;
    s.reserve(size + 80);
    qsizetype lineStart = 0;
    while (s.size() < size) {
        if (rng.bounded(20) == 0) {
            s += foreign[int(rng.bounded(int(foreign.size())))];
        } else {
            const int n = 1 + int(rng.bounded(9));
            for (int i = 0; i < n; ++i)
                s += QChar(char16_t(u'a' + rng.bounded(26)));
        }
        if (s.size() - lineStart > 70) {
            s += QStringLiteral("\r\n");
            lineStart = s.size();
        } else {
            s += u' ';
        }
    }
    s.truncate(size);
    return s;
}

// Real Base64 of random bytes, with or without a CR LF after every 76.
QString base64Text(qsizetype size, bool lines)
{
    QRandomGenerator rng(7);
    QByteArray bytes(size * 3 / 4 + 3, Qt::Uninitialized);
    for (char &b : bytes)
        b = char(rng.bounded(256));
    const QString flat = QString::fromLatin1(bytes.toBase64());
    if (!lines)
        return flat.left(size - size % 4);
    QString s;
    s.reserve(size + 80);
    for (qsizetype i = 0; s.size() < size && i < flat.size(); i += 76)
        s += flat.mid(i, 76) + QStringLiteral("\r\n");
    s.truncate(size - size % 78);
    return s;
}

// Real MD5 lines, "digest md5:path", about a third of the digests twice.
QString md5Lines(qsizetype size)
{
    QString s;
    s.reserve(size + 120);
    for (int i = 0; s.size() < size; ++i) {
        const int content = i % 3 == 2 ? i - 1 : i;
        s +=
            QString::fromLatin1(
                QCryptographicHash::hash(QByteArray::number(content), QCryptographicHash::Md5)
                    .toHex()) +
            QStringLiteral(" md5:/home/user/photos/2024/IMG_%1.jpg\r\n").arg(i, 6, 10, QChar(u'0'));
    }
    s.truncate(size);
    return s;
}

// What the route's encoder writes for plain text, about `size` long.
QString encodedText(const Route &route, qsizetype size)
{
    const QString sample = plainText(1 << 16, 3);
    const auto encoded = runRoute(route, Direction::Encode, {}, sample, true, {});
    const double growth = double(encoded->text.size()) / double(sample.size());
    const QString plain = plainText(qsizetype(double(size) / growth) + 1, 3);
    return runRoute(route, Direction::Encode, {}, plain, true, {})->text;
}

struct Case
{
    QString name;
    const Route *route;
    Direction direction;
    std::function<QString()> makeInput; // made when the case runs
    QChar typed;
};

QString decodeInput(const Route &route, qsizetype size, bool base64Lines)
{
    switch (route.format) {
    case Format::Hex:
    case Format::UrlHex:
    case Format::Html:
    case Format::RegHex:
        return encodedText(route, size);
    case Format::Base64:
        return base64Text(size, base64Lines);
    case Format::SumCompare:
        return md5Lines(size);
    default:
        return plainText(size, 1);
    }
}

QChar typedFor(const Route &route, Direction direction)
{
    if (direction == Direction::Encode)
        return u'x';
    switch (route.format) {
    case Format::Hex:
    case Format::RegHex:
        return u'4';
    case Format::Base64:
        return u'Q';
    case Format::SumCompare:
        return u'a';
    default:
        return u'x';
    }
}

std::vector<Case> casesOf(qsizetype size, const QStringList &filters)
{
    const QString mb = QStringLiteral("%1MB").arg(size >> 20);
    std::vector<Case> cases;
    const auto add = [&](const QString &name, const Route &route, Direction d,
                         std::function<QString()> makeInput) {
        const QString full = name + u' ' + mb;
        const bool wanted =
            filters.isEmpty() || std::any_of(filters.begin(), filters.end(),
                                             [&](const QString &f) { return full.contains(f); });
        if (wanted)
            cases.push_back({full, &route, d, std::move(makeInput), typedFor(route, d)});
    };
    for (const Route &route : routes()) {
        const QString slug = QString::fromLatin1(route.slug);
        if (route.format == Format::Base64) {
            add(slug + QStringLiteral(" decode (76+CRLF)"), route, Direction::Decode,
                [&route, size] { return decodeInput(route, size, true); });
            add(slug + QStringLiteral(" decode (one line)"), route, Direction::Decode,
                [&route, size] { return decodeInput(route, size, false); });
        } else {
            add(slug + QStringLiteral(" decode"), route, Direction::Decode,
                [&route, size] { return decodeInput(route, size, false); });
        }
        if (route.encode) {
            add(slug + QStringLiteral(" encode"), route, Direction::Encode,
                [size] { return plainText(size, 2); });
        }
    }
    return cases;
}

struct Figures
{
    double conversion = 0;
    double pasteIn = 0;
    double paste = 0;
    double pasteFreeze = 0;
    double type = 0;
    double over = 0;
    double overAtStart = 0;
    double typeFreeze = 0;
    double burstKeys = 0;
    double burst = 0;
    double burstFreeze = 0;
    bool correct = false;
};

// The longest time the event loop could not serve a 1 ms timer, from start
// to stop: how long the window stood still for the user.
class FreezeMeter
{
public:
    FreezeMeter()
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(1);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { tick(); });
        m_timer.start();
        m_since.start();
    }
    void start()
    {
        m_since.restart();
        m_longest = 0;
    }
    double stop()
    {
        tick();
        return m_longest;
    }

private:
    void tick()
    {
        m_longest = std::max(m_longest, msSince(m_since));
        m_since.restart();
    }

    QTimer m_timer;
    QElapsedTimer m_since;
    double m_longest = 0;
};

constexpr double timeoutMs = 300000;

class Driver
{
public:
    Driver()
    {
        m_window.setMessageBox([](const QString &, const QString &) {});
        m_window.show();
        if (!QTest::qWaitForWindowExposed(&m_window))
            std::fprintf(stderr, "the window was not shown\n");
    }

    Figures run(const Case &c, int keystrokes)
    {
        const QString text = c.makeInput();
        Figures f;
        const bool encode = c.direction == Direction::Encode;
        m_window.coFormat()->setCurrentIndex(int(c.route->format));
        m_window.ckHex()->setChecked(!encode);
        Pane *input = encode ? m_window.text2() : m_window.text1();
        Pane *output = encode ? m_window.text1() : m_window.text2();
        PaneEdit *editor = input->editor();
        editor->setFocus();

        // Ctrl+V into the empty input pane.
        input->setText(QString());
        output->setText(QString());
        settle();
        QApplication::clipboard()->setText(text);
        QElapsedTimer t;
        m_freeze.start();
        t.start();
        postKey(editor, Qt::Key_V, Qt::ControlModifier);
        spinUntil([&] { return input->textSize() == text.size(); });
        paint();
        f.pasteIn = msSince(t);
        showResult();
        f.paste = msSince(t);
        f.pasteFreeze = m_freeze.stop();

        f.conversion = conversionTime(c, 3);

        // Typing in the middle: a character, then Backspace, and so on, with
        // a pause between keys; the result of the last one is what counts.
        // Several rounds: one slow run of a conversion that takes hundreds of
        // milliseconds would stand against the median of three alone.
        placeCursor(editor, text.size() / 2);
        const Round middle = typeRounds(c, input, editor, keystrokes);
        f.type = middle.time;
        f.over = middle.over;
        f.typeFreeze = middle.freeze;
        f.correct = showsConversionOf(c);

        // A burst of keys, all queued before any is handled, where the
        // typing was.
        const qsizetype start = input->textSize();
        m_freeze.start();
        t.restart();
        for (int i = 0; i < burstKeys; ++i)
            postKey(editor, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
        spinUntil([&] { return input->textSize() == start + burstKeys; });
        f.burstKeys = msSince(t);
        showResult();
        f.burst = msSince(t);
        f.burstFreeze = m_freeze.stop();
        f.correct = f.correct && showsConversionOf(c);

        // Typing at the very start: each key there changes every piece the
        // converter is fed, and the first piece is the key alone. The first
        // key after the caret moved also puts the typing so far into the
        // pane's text, in the typing freeze.
        placeCursor(editor, 0);
        const Round first = typeRounds(c, input, editor, keystrokes);
        f.overAtStart = first.over;
        f.typeFreeze = std::max(f.typeFreeze, first.freeze);
        f.correct = f.correct && showsConversionOf(c);
        return f;
    }

    // 150 picks in the format list queued at once, among formats of the
    // decode direction, so the panes keep their roles.
    void formatSwitches(qsizetype size)
    {
        const Format cycle[] = {Format::Lower, Format::Upper, Format::Count, Format::Reverse,
                                Format::RevLines};
        m_window.coFormat()->setCurrentIndex(int(Format::Lower));
        m_window.ckHex()->setChecked(true);
        m_window.text1()->setText(plainText(size, 4));
        settle();
        int done = 0;
        QElapsedTimer t;
        m_freeze.start();
        t.start();
        for (int i = 0; i < 150; ++i) {
            const int index = int(cycle[i % 5]);
            QMetaObject::invokeMethod(
                m_window.coFormat(),
                [this, index, &done] {
                    m_window.coFormat()->setCurrentIndex(index);
                    ++done;
                },
                Qt::QueuedConnection);
        }
        spinUntil([&] { return done == 150; });
        showResult();
        const double all = msSince(t);
        const double freeze = m_freeze.stop();
        const Route &last = routes()[size_t(cycle[149 % 5])];
        const QString upper = m_window.text1()->text();
        t.restart();
        const auto result = runRoute(last, Direction::Decode, upper, {}, true, {});
        const double one = msSince(t);
        std::printf("150 format switches queued, %lldMB: %.1f ms to the %s result painted, "
                    "freeze %.1f ms; that conversion alone %.1f ms%s\n",
                    static_cast<long long>(size >> 20), all, last.slug, freeze, one,
                    result && m_window.text2()->text() == result->text ? "" : " (DIFFERENT)");
    }

private:
    struct Round
    {
        double time;   // from the last key to its result painted
        double over;   // that less the conversion alone, timed right after
        double freeze; // the longest freeze meanwhile
    };

    // Rounds typed where the caret is: the median time and over of them, and
    // the longest freeze.
    Round typeRounds(const Case &c, const Pane *input, QWidget *editor, int keystrokes)
    {
        std::vector<double> times;
        std::vector<double> overs;
        double freeze = 0;
        for (int round = 0; round < typingRounds; ++round) {
            const Round r = typeRound(c, input, editor, keystrokes);
            times.push_back(r.time);
            overs.push_back(r.over);
            freeze = std::max(freeze, r.freeze);
        }
        return {median(times), median(overs), freeze};
    }

    Round typeRound(const Case &c, const Pane *input, QWidget *editor, int keystrokes)
    {
        settle();
        m_freeze.start();
        const qsizetype before = input->textSize();
        for (int i = 0; i < keystrokes; ++i) {
            if (i % 2 == 0)
                postKey(editor, Qt::Key_unknown, Qt::NoModifier, QString(c.typed));
            else
                postKey(editor, Qt::Key_Backspace, Qt::NoModifier);
            if (i + 1 < keystrokes)
                spinFor(pauseMs);
        }
        QElapsedTimer t;
        t.start();
        const qsizetype typed = before + (keystrokes % 2);
        spinUntil([&] { return input->textSize() == typed; });
        showResult();
        Round r{msSince(t), 0, m_freeze.stop()};
        r.over = r.time - conversionTime(c, 1);
        return r;
    }

    static void placeCursor(PaneEdit *editor, qsizetype textPos)
    {
        QTextCursor cursor = editor->textCursor();
        cursor.setPosition(editor->displayPosition(textPos));
        editor->setTextCursor(cursor);
        editor->ensureCursorVisible();
    }

    static void postKey(QWidget *to, int key, Qt::KeyboardModifiers modifiers,
                        const QString &text = {})
    {
        QCoreApplication::postEvent(to, new QKeyEvent(QEvent::KeyPress, key, modifiers, text));
        QCoreApplication::postEvent(to, new QKeyEvent(QEvent::KeyRelease, key, modifiers, text));
    }

    // Runs the event loop, as it runs for a user, until `done` holds.
    template <typename Done> void spinUntil(Done done)
    {
        QElapsedTimer t;
        t.start();
        while (!done() && msSince(t) < timeoutMs)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        if (!done())
            std::fprintf(stderr, "gave up waiting after %.0f ms\n", timeoutMs);
    }

    void spinFor(int ms)
    {
        QElapsedTimer t;
        t.start();
        spinUntil([&] { return t.elapsed() >= ms; });
    }

    // What changed painted as the window paints it: on its update request,
    // only the dirty parts.
    void paint() { QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest); }

    // The conversion done on the worker and its result painted.
    void showResult()
    {
        spinUntil([this] { return !m_window.isConverting(); });
        QCoreApplication::processEvents();
        paint();
    }

    void settle()
    {
        showResult();
        spinFor(pauseMs);
    }

    bool showsConversionOf(const Case &c) const
    {
        const bool encode = c.direction == Direction::Encode;
        const auto expected =
            runRoute(*c.route, c.direction, m_window.text1()->text(), m_window.text2()->text(),
                     m_window.ckEscape()->isChecked(), {});
        return expected && (encode ? m_window.text1() : m_window.text2())->text() == expected->text;
    }

    double conversionTime(const Case &c, int runs) const
    {
        const Route &route = *c.route;
        const QString upper = m_window.text1()->text();
        const QString lower = m_window.text2()->text();
        const bool escape = m_window.ckEscape()->isChecked();
        std::vector<double> times;
        for (int i = 0; i < runs; ++i) {
            QElapsedTimer t;
            t.start();
            const auto result = runRoute(route, c.direction, upper, lower, escape, {});
            times.push_back(msSince(t));
            if (!result)
                break;
        }
        return median(times);
    }

    MainWindow m_window;
    FreezeMeter m_freeze;
};

void printHeader()
{
    std::printf("%-34s %8s %8s %8s %6s %8s %6s %6s %6s %7s %8s %6s %3s\n", "case", "conv",
                "paste-in", "paste", "p-frz", "type", "over", "start", "t-frz", "b-keys", "burst",
                "b-frz", "ok");
}

void printRow(const QString &name, const Figures &f)
{
    std::printf("%-34s %8.1f %8.1f %8.1f %6.1f %8.1f %6.1f %6.1f %6.1f %7.1f %8.1f %6.1f %3s\n",
                qPrintable(name), f.conversion, f.pasteIn, f.paste, f.pasteFreeze, f.type, f.over,
                f.overAtStart, f.typeFreeze, f.burstKeys, f.burst, f.burstFreeze,
                f.correct ? "yes" : "NO");
    std::fflush(stdout);
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    keepFreedMemoryForReuse(); // as the window runs
    QApplication app(argc, argv);
    QStringList filters = app.arguments().mid(1);
    std::vector<qsizetype> sizes = {bench::oneMB, bench::tenMB};
    for (qsizetype i = filters.size() - 1; i >= 0; --i) {
        if (!filters[i].startsWith(QStringLiteral("--mb=")))
            continue;
        sizes.clear();
        for (const QString &mb : filters[i].mid(5).split(u','))
            sizes.push_back(qsizetype(mb.toInt()) << 20);
        filters.removeAt(i);
    }
    Driver driver;
    printHeader();
    for (qsizetype size : sizes) {
        for (const Case &c : casesOf(size, filters))
            printRow(c.name, driver.run(c, 7));
    }
    if (filters.isEmpty() || filters.contains(QStringLiteral("switches")))
        driver.formatSwitches(bench::tenMB);
    return 0;
}
