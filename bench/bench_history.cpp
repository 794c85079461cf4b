// The window's memory over repeated large pastes, offscreen, as a user does
// it: "clear", then a paste of the same 10 MB of plain text (Text Lower Case),
// twenty times. Prints the process's resident memory after each cycle, and
// its peak. The undo history keeps the text of each Clear and each paste,
// so without a bound in size it grows by two texts a cycle.
// usage: bench_history [megabytes of text, default 10] [cycles, default 20]

#include "app/mainwindow.h"
#include "app/pane.h"
#include "app/paneedit.h"
#include "core/heaptuning.h"
#include "core/routes.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QFile>
#include <QPushButton>
#include <QTest>

#include <cstdio>

using namespace vorlix;

namespace {

// A field of /proc/self/status, in MB.
double statusMB(const char *field)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : f.readAll().split('\n')) {
        if (line.startsWith(field))
            return double(
                       line.mid(qsizetype(qstrlen(field))).trimmed().split(' ')[0].toLongLong()) /
                   1024.0;
    }
    return -1;
}

// Lines of words, about 70 characters each, ended by CR LF.
QString plainText(qsizetype size)
{
    QString s(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < size; ++i) {
        const qsizetype col = i % 72;
        s[i] = col == 70      ? QChar(u'\r')
               : col == 71    ? QChar(u'\n')
               : col % 7 == 6 ? QChar(u' ')
                              : QChar(char16_t(u'A' + (i / 7) % 26));
    }
    return s;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    keepFreedMemoryForReuse(); // as the window runs
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    const qsizetype mb = args.size() > 1 ? args[1].toLongLong() : 10;
    const int cycles = args.size() > 2 ? args[2].toInt() : 20;

    MainWindow window;
    window.setMessageBox([](const QString &, const QString &) {});
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        std::fprintf(stderr, "the window was not shown\n");
    window.coFormat()->setCurrentIndex(int(Format::Lower));
    PaneEdit *editor = window.text1()->editor();
    QApplication::clipboard()->setText(plainText(mb << 20));
    QCoreApplication::processEvents();
    std::printf("%lld MB of text (%lld characters), Clear + paste:\n", static_cast<long long>(mb),
                static_cast<long long>(mb << 20));
    std::printf("start: RSS %.0f MB\n", statusMB("VmRSS:"));
    for (int i = 1; i <= cycles; ++i) {
        window.btClear()->click();
        editor->setFocus();
        editor->paste();
        QCoreApplication::processEvents();
        window.finishConversion();
        QCoreApplication::processEvents();
        std::printf("cycle %2d: RSS %.0f MB\n", i, statusMB("VmRSS:"));
        std::fflush(stdout);
    }
    std::printf("peak RSS %.0f MB\n", statusMB("VmHWM:"));
    return 0;
}
