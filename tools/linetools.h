#pragma once

#include <QString>

namespace vorlix {

// Not built yet: all return "".
QString uniqText(QString sIn);
QString revLines(QString sIn);
QString lines2tab(QString sIn);

} // namespace vorlix
