#include "checksum/md5.h"

namespace vorlix {

QString textMd5(const QString &) { return {}; }

} // namespace vorlix
