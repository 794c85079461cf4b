#include "codecs/reghex.h"

namespace vorlix {

QString regHexDecode(QString) { return {}; }
QString regHexEncode(QString) { return {}; }

} // namespace vorlix
