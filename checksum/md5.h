#pragma once

#include <QString>

namespace vorlix {

// The MD5 of the code page bytes of the whole upper pane text. Not built yet: "".
QString textMd5(const QString &whole);

} // namespace vorlix
