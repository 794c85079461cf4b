#pragma once

#include <QString>

namespace vorlix {

// Not built yet: both return "".
QString htmlDecode(QString text);
QString htmlEncode(QString text);

} // namespace vorlix
