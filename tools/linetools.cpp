#include "tools/linetools.h"

namespace vorlix {

QString uniqText(QString) { return {}; }
QString revLines(QString) { return {}; }
QString lines2tab(QString) { return {}; }

} // namespace vorlix
