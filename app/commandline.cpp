/*
 * Scans the arguments with the standard library alone and builds the replies as plain strings, so
 * a caller can answer them before any toolkit object exists.
 */
#include "app/commandline.h"

#include "version.h"

#include <string_view>

namespace vorlix {

StartRequest startRequest(int argc, const char *const argv[])
{
    // Starts at 1 to skip the program name. Arguments must match whole, so "--help=x" is passed
    // over, and "--version --help" gives Version because the scan stops at the first match.
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--help")
            return StartRequest::Help;
        if (arg == "--version")
            return StartRequest::Version;
    }
    return StartRequest::OpenWindow;
}

std::string helpText()
{
    return "Usage: vorlix [TOOLKIT OPTION]...\n"
           "Opens the Vorlix window: two panes and a list of formats; what is typed or\n"
           "pasted into the editable pane is converted at once into the other one.\n"
           "\n"
           "  --help     show this help and exit\n"
           "  --version  show the version and exit\n"
           "\n"
           "The toolkit's standard options are taken as well (for example -platform NAME\n"
           "or, on X11, -display DISPLAY). vorlix-cli runs the same conversions from a\n"
           "shell.\n";
}

std::string versionText()
{
    return "vorlix " + std::to_string(versionMajor) + '.' + std::to_string(versionMinor) + '.' +
           std::to_string(versionPatch) + '\n';
}

} // namespace vorlix
