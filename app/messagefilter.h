#pragma once

#include <QtGlobal>

class QString;

namespace vorlix {

// Qt notes on stderr each script a font has no OpenType tables for
// ("OpenType support missing for ..."), once per font and script, while the
// panes paint those characters all the same: noise in a user's terminal.
bool isFontScriptNote(QtMsgType type, const char *category, const QString &message);

// From now on, drops those notes and passes every other message on to the
// handler that was in place (Qt's own, by default). Call once, early in main.
void dropFontScriptNotes();

} // namespace vorlix
