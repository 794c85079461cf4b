#include "codecs/urlhex.h"

namespace vorlix {

QString urlHexDecode(QString) { return {}; }
QString urlHexEncode(QString) { return {}; }

} // namespace vorlix
