#pragma once

#include "text/stopcheck.h"

#include <QString>

namespace vorlix {

// The verdict of "Text Compare", tested in this order; the first that holds wins.
enum class Verdict {
    Ident,  // equal, letter case included
    Case,   // equal once both are lower-cased
    Ws,     // equal once both are normalised by trimWS
    WsCase, // equal once both are normalised and lower-cased
    Diff,   // none of the above
};

// Compares the two panes' whole, untrimmed texts (a: upper, b: lower; the
// verdict does not depend on the order). Lower-casing is lowerCase of the code
// page module, the mapping of "Text Lower Case". Texts moved in as the only
// references to their characters are normalised in place; no lower-cased
// copy of a whole text is made. Asks `stop` as it goes (StopPacer): stopped,
// it returns Diff, which is no verdict.
Verdict compText(QString a, QString b, const StopAsked &stop = {});

// The label caption of a verdict: "IDENT", "case", "ws", "ws-case", "diff".
QString verdictCaption(Verdict v);

// The label background of a verdict as 0xRRGGBB: green for Ident, yellow for
// Case, Ws and WsCase, red for Diff. The window sets it before the caption.
unsigned verdictColor(Verdict v);

} // namespace vorlix
