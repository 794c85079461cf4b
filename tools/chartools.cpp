#include "tools/chartools.h"

namespace vorlix {

QString trimWS(QString) { return {}; }
QString countText(const QString &) { return {}; }
QString trimSpaces(QString, bool) { return {}; }
QString reverseText(QString, bool) { return {}; }

} // namespace vorlix
