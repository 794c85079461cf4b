#include "codecs/base64.h"

namespace vorlix {

void b64Init(const QString &) {}
QString b64DecodeEscaped(QString, bool, const MessageSink &) { return {}; }
QString b64EncodeEscaped(QString) { return {}; }

} // namespace vorlix
