#pragma once

#include <QString>

namespace vorlix {

// Not built yet: both return "".
QString urlHexDecode(QString text);
QString urlHexEncode(QString text);

} // namespace vorlix
