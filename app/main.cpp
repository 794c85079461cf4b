/*
 * Runs the program: a request for help or version is printed and ends it with an exit status,
 * otherwise process-wide settings are made, then the window opens and the event loop runs.
 */
#include "app/commandline.h"
#include "app/desktopidentity.h"
#include "app/mainwindow.h"
#include "app/messagefilter.h"
#include "core/heaptuning.h"

#include <QApplication>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

int printAndEnd(const std::string &text)
{
    // Output is buffered, so a full disk may show up only at the flush; both calls must succeed
    // for status 0.
    if (std::fputs(text.c_str(), stdout) >= 0 && std::fflush(stdout) == 0)
        return 0;
    std::fprintf(stderr, "vorlix: cannot write the output: %s\n", std::strerror(errno));
    return 1;
}

} // namespace

int main(int argc, char *argv[])
{
    // Answered before the toolkit starts, so they need no display.
    switch (vorlix::startRequest(argc, argv)) {
    case vorlix::StartRequest::Help:
        return printAndEnd(vorlix::helpText());
    case vorlix::StartRequest::Version:
        return printAndEnd(vorlix::versionText());
    case vorlix::StartRequest::OpenWindow:
        break;
    }
    vorlix::dropFontScriptNotes();
    vorlix::keepFreedMemoryForReuse();
    QApplication app(argc, argv);
    vorlix::setUpDesktopIdentity();
    // Declared after the application object, so it is destroyed before it, as Qt requires of
    // widgets.
    vorlix::MainWindow window;
    window.show();
    return QApplication::exec();
}
