#include "codecs/htmlentities.h"

namespace vorlix {

QString htmlDecode(QString) { return {}; }
QString htmlEncode(QString) { return {}; }

} // namespace vorlix
