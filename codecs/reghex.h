#pragma once

#include <QString>

namespace vorlix {

// Not built yet: both return "".
QString regHexDecode(QString text);
QString regHexEncode(QString text);

} // namespace vorlix
