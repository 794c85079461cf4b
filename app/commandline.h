#pragma once

#include <string>

namespace vorlix {

// What the window's program was asked for: --help or --version print and
// end; any other argument (the toolkit's own, or anything else) opens the
// window as before.
enum class StartRequest { OpenWindow, Help, Version };

// argv as main() gets it; the first of --help and --version decides.
StartRequest startRequest(int argc, const char *const argv[]);

// What --help and --version print, each ending with a line break.
std::string helpText();
std::string versionText();

} // namespace vorlix
