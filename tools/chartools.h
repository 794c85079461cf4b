#pragma once

#include <QString>

namespace vorlix {

// Not built yet: all return "".
QString trimWS(QString a);
// The three-line report for the whole upper pane text (it trims itself).
QString countText(const QString &whole);
QString trimSpaces(QString text, bool escapeFlag);
QString reverseText(QString text, bool escapeFlag);

} // namespace vorlix
