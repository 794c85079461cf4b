#pragma once

// Finding line breaks: the one scanner for CR and LF that the panes, the line
// splitting of the string toolkit and the line tools share.

#include <QStringView>

namespace vorlix {

// The position of the first CR or LF in `text` at or after `from`, or the
// text's size when there is none. Eight characters at a time.
qsizetype findBreak(QStringView text, qsizetype from);

// The position of the last `c` in p[begin, end), or begin - 1 when there is
// none. Eight characters at a time, from the end.
qsizetype findLastOf(const char16_t *p, qsizetype begin, qsizetype end, char16_t c);

} // namespace vorlix
