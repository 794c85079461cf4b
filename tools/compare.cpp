#include "tools/compare.h"

#include "text/codepage.h"
#include "tools/chartools.h"

namespace vorlix {

Verdict compText(const QString &a, const QString &b)
{
    if (a == b)
        return Verdict::Ident;
    const QString lowerA = lowerCase(a);
    const QString lowerB = lowerCase(b);
    if (lowerA == lowerB)
        return Verdict::Case;
    if (trimWS(a) == trimWS(b))
        return Verdict::Ws;
    // The case mapping leaves whitespace alone and maps nothing onto it, so
    // normalising the lower-cased texts equals lower-casing the normalised ones.
    if (trimWS(lowerA) == trimWS(lowerB))
        return Verdict::WsCase;
    return Verdict::Diff;
}

QString verdictCaption(Verdict v)
{
    switch (v) {
    case Verdict::Ident:
        return QStringLiteral("IDENT");
    case Verdict::Case:
        return QStringLiteral("case");
    case Verdict::Ws:
        return QStringLiteral("ws");
    case Verdict::WsCase:
        return QStringLiteral("ws-case");
    case Verdict::Diff:
        break;
    }
    return QStringLiteral("diff");
}

unsigned verdictColor(Verdict v)
{
    switch (v) {
    case Verdict::Ident:
        return 0x00FF00;
    case Verdict::Case:
    case Verdict::Ws:
    case Verdict::WsCase:
        return 0xFFFF00;
    case Verdict::Diff:
        break;
    }
    return 0xFF0000;
}

} // namespace vorlix
