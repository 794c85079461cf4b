#include "tools/compare.h"

namespace vorlix {

Verdict compText(const QString &, const QString &) { return Verdict::Diff; }
QString verdictCaption(Verdict) { return {}; }
unsigned verdictColor(Verdict) { return 0xFF0000; }

} // namespace vorlix
