#pragma once

// Reference forms of codec steps, written plainly as the steps read, for the
// tests to hold the fast codecs against.

#include "text/stringkit.h"

#include <QString>

namespace vorlix::test {

// Regedit Hex's text side after encode then decode, by the steps as stated:
// the escapes read one after the other, then the four controls written as
// escapes one after the other, each a replacement of its own.
inline QString regHexTextAfterRoundTrip(const QString &text)
{
    QString t = strReplace(text, QStringLiteral("\\00"), QString(QChar(0)));
    t = strReplace(t, QStringLiteral("\\r"), QStringLiteral("\r"));
    t = strReplace(t, QStringLiteral("\\n"), QStringLiteral("\n"));
    t = strReplace(t, QStringLiteral("\\t"), QStringLiteral("\t"));
    t = strReplace(t, QString(QChar(0)), QStringLiteral("\\00"));
    t = strReplace(t, QStringLiteral("\r"), QStringLiteral("\\r"));
    t = strReplace(t, QStringLiteral("\n"), QStringLiteral("\\n"));
    return strReplace(t, QStringLiteral("\t"), QStringLiteral("\\t"));
}

} // namespace vorlix::test
