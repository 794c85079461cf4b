#include "tools/compare.h"

#include "text/codepage.h"
#include "tools/chartools.h"

#include <algorithm>

namespace vorlix {

namespace {

// Whether position `at` of `s` falls between the halves of a surrogate pair.
bool splitsPair(const QString &s, qsizetype at)
{
    return QChar::isHighSurrogate(s.at(at - 1).unicode()) &&
           QChar::isLowSurrogate(s.at(at).unicode());
}

// lowerCase(a) == lowerCase(b), without a lower-cased copy of either: the
// mapping keeps every length and maps each code point alone, so the texts
// compare piece by piece, cut where neither has a pair to split.
// False once `pace` says stop, as when the texts differ.
bool equalLowerCase(const QString &a, const QString &b, StopPacer &pace)
{
    const qsizetype n = a.size();
    if (b.size() != n)
        return false;
    constexpr qsizetype piece = qsizetype(1) << 16;
    for (qsizetype at = 0; at < n;) {
        qsizetype end = std::min(n, at + piece);
        while (end < n && (splitsPair(a, end) || splitsPair(b, end)))
            ++end;
        if (pace.passed(end - at) ||
            lowerCase(a.sliced(at, end - at)) != lowerCase(b.sliced(at, end - at)))
            return false;
        at = end;
    }
    return true;
}

// a == b, in blocks; false once `pace` says stop.
bool equalTexts(const QString &a, const QString &b, StopPacer &pace)
{
    if (a.size() != b.size())
        return false;
    bool equal = true;
    const bool whole = inStoppableBlocks(a.size(), pace, [&](qsizetype begin, qsizetype end) {
        equal = equal && QStringView(a).sliced(begin, end - begin) ==
                             QStringView(b).sliced(begin, end - begin);
    });
    return whole && equal;
}

} // namespace

Verdict compText(QString a, QString b, const StopAsked &stop)
{
    // Stopped, each step below finds the texts different.
    StopPacer pace(stop);
    if (equalTexts(a, b, pace))
        return Verdict::Ident;
    if (equalLowerCase(a, b, pace))
        return Verdict::Case;
    if (pace.stopped())
        return Verdict::Diff;
    // Normalised in place, when these are the only copies: the case mapping
    // leaves whitespace alone and maps nothing onto it, so lower-casing the
    // normalised texts equals normalising the lower-cased ones.
    a = trimWS(std::move(a), stop);
    b = trimWS(std::move(b), stop);
    if (pace.now())
        return Verdict::Diff;
    if (equalTexts(a, b, pace))
        return Verdict::Ws;
    if (equalLowerCase(a, b, pace))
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
