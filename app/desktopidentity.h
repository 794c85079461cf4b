#pragma once

#include <QIcon>

namespace vorlix {

// The project's icon in every size the build rendered, from the resources
// compiled into the program (so it shows before and without an install).
QIcon appIcon();

// Tells the desktop who the running application is: the desktop entry that
// launches it (so docks and task bars group the window under it) and the
// icon of its windows. Call once the QApplication exists.
void setUpDesktopIdentity();

} // namespace vorlix
