#include "codecs/hexsig.h"

namespace vorlix {

QString hexDecode(QString, bool) { return {}; }
QString hexEncode(QString) { return {}; }

} // namespace vorlix
