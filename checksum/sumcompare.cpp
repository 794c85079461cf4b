#include "checksum/sumcompare.h"

namespace vorlix {

QString chksum(const QString &) { return {}; }

} // namespace vorlix
