#pragma once

#include <QString>

namespace vorlix {

enum class Verdict { Ident, Case, Ws, WsCase, Diff };

// The verdict of comparing the two panes' whole texts. Not built yet: Diff.
Verdict compText(const QString &a, const QString &b);
// The label caption of a verdict: "IDENT", "case", "ws", "ws-case", "diff".
QString verdictCaption(Verdict v);
// The label background of a verdict as 0xRRGGBB.
unsigned verdictColor(Verdict v);

} // namespace vorlix
