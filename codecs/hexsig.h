#pragma once

#include <QString>

namespace vorlix {

// Decodes signature hex text to readable text. Not built yet: returns "".
QString hexDecode(QString text, bool escapeFlag);
// Encodes readable text to signature hex. Not built yet: returns "".
QString hexEncode(QString text);

} // namespace vorlix
