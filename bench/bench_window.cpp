// The whole window as a user drives it, offscreen: every format in every
// direction of the route table, on realistic input of 1 MB and 10 MB. Per case
// it prints, in milliseconds:
//   key med / key max  one character typed (or taken back) in the middle of
//                      the input, to the result painted, with the event loop
//                      running and a pause between keystrokes;
//   conv               the conversion alone (runRoute) on the same input, in
//                      the same run; ratio = key med / conv; share = the pane's
//                      part, key med - conv;
//   paste / p-share    the whole input pasted into the empty input pane, to
//                      the result painted, and that minus conv;
//   b-keys / burst     100 keystrokes sent at once: until all are applied, and
//                      until the result is painted; b-conv = burst / conv.
// Then 150 format switches queued at once with 10 MB in the upper pane, to the
// last format's result painted, beside that format's conversion alone.
// usage: bench_window [substring of the case name ...]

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

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

using namespace vorlix;

namespace {

constexpr int pauseMs = 30; // between keystrokes, as a person types
constexpr int burstKeys = 100;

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
    double keyMedian = 0;
    double keyWorst = 0;
    double conversion = 0;
    double paste = 0;
    double burstKeys = 0;
    double burst = 0;
};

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

        // Paste into the empty input pane.
        input->setText(QString());
        output->setText(QString());
        settle();
        QApplication::clipboard()->setText(text);
        QElapsedTimer t;
        t.start();
        editor->paste();
        showResult();
        f.paste = msSince(t);

        f.conversion = conversionTime(c);

        // Typing in the middle: a character, then Backspace, and so on.
        QTextCursor cursor = editor->textCursor();
        cursor.setPosition(editor->displayPosition(text.size() / 2));
        editor->setTextCursor(cursor);
        editor->ensureCursorVisible();
        settle();
        std::vector<double> keys;
        for (int i = 0; i < keystrokes; ++i) {
            t.restart();
            if (i % 2 == 0)
                QTest::keyClick(editor, char(c.typed.unicode()));
            else
                QTest::keyClick(editor, Qt::Key_Backspace);
            showResult();
            keys.push_back(msSince(t));
            QTest::qWait(pauseMs);
        }
        f.keyMedian = median(keys);
        f.keyWorst = *std::max_element(keys.begin(), keys.end());

        // A burst of keys, all queued before any is handled.
        const qsizetype before = input->text().size();
        t.restart();
        for (int i = 0; i < burstKeys; ++i) {
            QCoreApplication::postEvent(editor, new QKeyEvent(QEvent::KeyPress, Qt::Key_X,
                                                              Qt::NoModifier, QStringLiteral("x")));
        }
        while (input->textSize() < before + burstKeys)
            QCoreApplication::processEvents();
        f.burstKeys = msSince(t);
        showResult();
        f.burst = msSince(t);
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
        while (done < 150)
            QCoreApplication::processEvents();
        showResult();
        const double all = msSince(t);
        const Route &last = routes()[size_t(cycle[149 % 5])];
        const QString upper = m_window.text1()->text();
        t.restart();
        const auto result = runRoute(last, Direction::Decode, upper, {}, true, {});
        const double one = msSince(t);
        std::printf("150 format switches queued, %lldMB: %.1f ms to the %s result painted; "
                    "that conversion alone %.1f ms%s\n",
                    static_cast<long long>(size >> 20), all, last.slug, one,
                    result && m_window.text2()->text() == result->text ? "" : " (DIFFERENT)");
    }

private:
    // Events handled, a waiting conversion done, and what changed painted as
    // the window paints it: on its update request, only the dirty parts.
    void showResult()
    {
        QCoreApplication::processEvents();
        m_window.finishConversion(); // nothing, unless the loop had not reached it
        QCoreApplication::sendPostedEvents(&m_window, QEvent::UpdateRequest);
    }

    void settle()
    {
        showResult();
        QTest::qWait(pauseMs);
    }

    double conversionTime(const Case &c) const
    {
        const Route &route = *c.route;
        const QString upper = m_window.text1()->text();
        const QString lower = m_window.text2()->text();
        const bool escape = m_window.ckEscape()->isChecked();
        std::vector<double> times;
        for (int i = 0; i < 3; ++i) {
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
};

void printHeader()
{
    std::printf("%-34s %8s %8s %8s %6s %7s %8s %8s %7s %8s %6s\n", "case", "key med", "key max",
                "conv", "ratio", "share", "paste", "p-share", "b-keys", "burst", "b-conv");
}

void printRow(const QString &name, const Figures &f)
{
    const double conv = qMax(f.conversion, 0.001);
    std::printf("%-34s %8.1f %8.1f %8.1f %6.1f %7.1f %8.1f %8.1f %7.1f %8.1f %6.1f\n",
                qPrintable(name), f.keyMedian, f.keyWorst, f.conversion, f.keyMedian / conv,
                f.keyMedian - f.conversion, f.paste, f.paste - f.conversion, f.burstKeys, f.burst,
                f.burst / conv);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    keepFreedMemoryForReuse(); // as the window runs
    QApplication app(argc, argv);
    const QStringList filters = app.arguments().mid(1);
    Driver driver;
    printHeader();
    for (qsizetype size : {bench::oneMB, bench::tenMB}) {
        for (const Case &c : casesOf(size, filters))
            printRow(c.name, driver.run(c, size == bench::oneMB ? 11 : 7));
    }
    if (filters.isEmpty() || filters.contains(QStringLiteral("switches")))
        driver.formatSwitches(bench::tenMB);
    return 0;
}
