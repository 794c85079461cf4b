#pragma once

#include <QString>

namespace vorlix {

// The checksum list compare report. Not built yet: "".
QString chksum(const QString &sInput);

} // namespace vorlix
