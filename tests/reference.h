#pragma once

// Reference forms of converters, written plainly as their steps read, for the
// tests to hold the fast code against.

#include "testutil.h"

#include <QString>
#include <QStringList>
#include <QStringView>

#include <algorithm>

namespace vorlix::test {

// The one case mapping written out at every boundary: each character with
// its simple lower-case and upper-case form, one code point to one, as it
// stands in the Unicode character data (QChar::toLower/toUpper agree except
// where they keep a letter whose full mapping has several: U+0130 and the
// iota-subscript letters). Letters at the ends of each range and the
// characters just outside them.
struct CasePair
{
    char32_t c;
    char32_t lower;
    char32_t upper;
    const char *name;
};

inline constexpr CasePair casePairs[] = {
    {0x40, 0x40, 0x40, "@ just before A"},
    {0x41, 0x61, 0x41, "A"},
    {0x5A, 0x7A, 0x5A, "Z"},
    {0x5B, 0x5B, 0x5B, "[ just after Z"},
    {0x60, 0x60, 0x60, "` just before a"},
    {0x61, 0x61, 0x41, "a"},
    {0x7A, 0x7A, 0x5A, "z"},
    {0x7B, 0x7B, 0x7B, "{ just after z"},
    {0xA0, 0xA0, 0xA0, "no-break space"},
    {0xB5, 0xB5, 0x39C, "micro sign uppers to Greek Mu"},
    {0xBF, 0xBF, 0xBF, "inverted question mark just before A grave"},
    {0xC0, 0xE0, 0xC0, "A grave"},
    {0xC3, 0xE3, 0xC3, "A tilde"},
    {0xC4, 0xE4, 0xC4, "A diaeresis"},
    {0xC9, 0xE9, 0xC9, "E acute"},
    {0xD6, 0xF6, 0xD6, "O diaeresis"},
    {0xD7, 0xD7, 0xD7, "multiplication sign between the capitals"},
    {0xD8, 0xF8, 0xD8, "O stroke"},
    {0xDC, 0xFC, 0xDC, "U diaeresis"},
    {0xDE, 0xFE, 0xDE, "capital thorn"},
    {0xDF, 0xDF, 0xDF, "sharp s has no one-letter upper case"},
    {0xE0, 0xE0, 0xC0, "a grave"},
    {0xE3, 0xE3, 0xC3, "a tilde"},
    {0xE4, 0xE4, 0xC4, "a diaeresis"},
    {0xE9, 0xE9, 0xC9, "e acute"},
    {0xF6, 0xF6, 0xD6, "o diaeresis"},
    {0xF7, 0xF7, 0xF7, "division sign between the small letters"},
    {0xF8, 0xF8, 0xD8, "o stroke"},
    {0xFC, 0xFC, 0xDC, "u diaeresis"},
    {0xFE, 0xFE, 0xDE, "small thorn"},
    {0xFF, 0xFF, 0x178, "y diaeresis uppers outside Latin-1"},
    {0x100, 0x101, 0x100, "A macron"},
    {0x101, 0x101, 0x100, "a macron"},
    {0x130, 0x69, 0x130, "dotted capital I lowers to i"},
    {0x131, 0x131, 0x49, "dotless i uppers to I"},
    {0x141, 0x142, 0x141, "L stroke"},
    {0x142, 0x142, 0x141, "l stroke"},
    {0x149, 0x149, 0x149, "n apostrophe has no one-letter upper case"},
    {0x178, 0xFF, 0x178, "Y diaeresis"},
    {0x17F, 0x17F, 0x53, "long s uppers to S"},
    {0x1C4, 0x1C6, 0x1C4, "DZ caron"},
    {0x1C5, 0x1C6, 0x1C4, "title case Dz caron"},
    {0x1C6, 0x1C6, 0x1C4, "dz caron"},
    {0x1F0, 0x1F0, 0x1F0, "j caron has no one-letter upper case"},
    {0x345, 0x345, 0x399, "combining iota subscript uppers to Iota"},
    {0x390, 0x390, 0x390, "iota with dialytika and tonos has no one-letter upper case"},
    {0x391, 0x3B1, 0x391, "Alpha"},
    {0x3A3, 0x3C3, 0x3A3, "Sigma lowers to the medial form"},
    {0x3A9, 0x3C9, 0x3A9, "Omega"},
    {0x3C2, 0x3C2, 0x3A3, "final sigma"},
    {0x3C3, 0x3C3, 0x3A3, "sigma"},
    {0x3C9, 0x3C9, 0x3A9, "omega"},
    {0x4E2D, 0x4E2D, 0x4E2D, "CJK ideograph has no case"},
    {0x1E9E, 0xDF, 0x1E9E, "capital sharp s lowers to sharp s"},
    {0x1F70, 0x1F70, 0x1FBA, "alpha with varia"},
    {0x1F7D, 0x1F7D, 0x1FFB, "omega with oxia"},
    {0x1F7F, 0x1F7F, 0x1F7F, "unassigned before the iota subscript block"},
    {0x1F80, 0x1F80, 0x1F88, "alpha with psili and ypogegrammeni"},
    {0x1F87, 0x1F87, 0x1F8F, "last of the first small row"},
    {0x1F88, 0x1F80, 0x1F88, "Alpha with psili and prosgegrammeni"},
    {0x1F8F, 0x1F87, 0x1F8F, "last of the first capital row"},
    {0x1F90, 0x1F90, 0x1F98, "eta with psili and ypogegrammeni"},
    {0x1F97, 0x1F97, 0x1F9F, "last of the eta row"},
    {0x1F98, 0x1F90, 0x1F98, "Eta with psili and prosgegrammeni"},
    {0x1F9F, 0x1F97, 0x1F9F, "last of the Eta row"},
    {0x1FA0, 0x1FA0, 0x1FA8, "omega with psili and ypogegrammeni"},
    {0x1FA7, 0x1FA7, 0x1FAF, "last of the omega row"},
    {0x1FA8, 0x1FA0, 0x1FA8, "Omega with psili and prosgegrammeni"},
    {0x1FAF, 0x1FA7, 0x1FAF, "last of the Omega row"},
    {0x1FB0, 0x1FB0, 0x1FB8, "alpha with vrachy"},
    {0x1FB2, 0x1FB2, 0x1FB2, "alpha with varia and ypogegrammeni has no one-letter upper case"},
    {0x1FB3, 0x1FB3, 0x1FBC, "alpha with ypogegrammeni"},
    {0x1FB4, 0x1FB4, 0x1FB4, "alpha with oxia and ypogegrammeni has no one-letter upper case"},
    {0x1FB7, 0x1FB7, 0x1FB7,
     "alpha with perispomeni and ypogegrammeni has no one-letter upper case"},
    {0x1FB8, 0x1FB0, 0x1FB8, "Alpha with vrachy"},
    {0x1FBB, 0x1F71, 0x1FBB, "Alpha with oxia"},
    {0x1FBC, 0x1FB3, 0x1FBC, "Alpha with prosgegrammeni"},
    {0x1FBE, 0x1FBE, 0x399, "prosgegrammeni uppers to Iota"},
    {0x1FC3, 0x1FC3, 0x1FCC, "eta with ypogegrammeni"},
    {0x1FCC, 0x1FC3, 0x1FCC, "Eta with prosgegrammeni"},
    {0x1FF3, 0x1FF3, 0x1FFC, "omega with ypogegrammeni"},
    {0x1FFB, 0x1F7D, 0x1FFB, "Omega with oxia"},
    {0x1FFC, 0x1FF3, 0x1FFC, "Omega with prosgegrammeni"},
    {0x20AC, 0x20AC, 0x20AC, "euro sign has no case"},
    {0x2126, 0x3C9, 0x2126, "Ohm sign lowers to omega"},
    {0x212A, 0x6B, 0x212A, "Kelvin sign lowers to k"},
    {0x212B, 0xE5, 0x212B, "Angstrom sign lowers to a ring"},
    {0xFB00, 0xFB00, 0xFB00, "ff ligature has no one-letter upper case"},
    {0xFF20, 0xFF20, 0xFF20, "fullwidth @ just before A"},
    {0xFF21, 0xFF41, 0xFF21, "fullwidth A"},
    {0xFF3A, 0xFF5A, 0xFF3A, "fullwidth Z"},
    {0xFF3B, 0xFF3B, 0xFF3B, "fullwidth [ just after Z"},
    {0xFF40, 0xFF40, 0xFF40, "fullwidth ` just before a"},
    {0xFF41, 0xFF41, 0xFF21, "fullwidth a"},
    {0xFF5A, 0xFF5A, 0xFF3A, "fullwidth z"},
    {0xFF5B, 0xFF5B, 0xFF5B, "fullwidth { just after z"},
    {0x103FF, 0x103FF, 0x103FF, "astral, just before Deseret"},
    {0x10400, 0x10428, 0x10400, "Deseret capital long I"},
    {0x10427, 0x1044F, 0x10427, "last Deseret capital"},
    {0x10428, 0x10428, 0x10400, "Deseret small long i"},
    {0x1044F, 0x1044F, 0x10427, "last Deseret small letter"},
    {0x10450, 0x10450, 0x10450, "Shavian, just after Deseret, has no case"},
    {0x1E900, 0x1E922, 0x1E900, "Adlam capital alif"},
    {0x1E922, 0x1E922, 0x1E900, "Adlam small alif"},
    {0x1F600, 0x1F600, 0x1F600, "emoji has no case"},
};

// A text lowered (or uppered) by the rules, one code point at a time: A to Z
// and a to z by their offset of 32, a character of casePairs by its pair,
// every other character, lone surrogates included, unchanged. Random texts
// in the tests draw their cased characters from casePairs, so this stays an
// exact reference for them.
inline QString caseByTable(const QString &text, bool lower)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t c = text.at(i).unicode();
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            c = QChar::surrogateToUcs4(text.at(i).unicode(), text.at(i + 1).unicode());
            ++i;
        }
        if (lower && c >= U'A' && c <= U'Z')
            c += 32;
        else if (!lower && c >= U'a' && c <= U'z')
            c -= 32;
        else {
            for (const CasePair &p : casePairs) {
                if (p.c == c) {
                    c = lower ? p.lower : p.upper;
                    break;
                }
            }
        }
        if (QChar::requiresSurrogates(c)) {
            out += QChar(QChar::highSurrogate(c));
            out += QChar(QChar::lowSurrogate(c));
        } else {
            out += QChar(char16_t(c));
        }
    }
    return out;
}

inline QString lowerByTable(const QString &text)
{
    return caseByTable(text, true);
}

inline QString upperByTable(const QString &text)
{
    return caseByTable(text, false);
}

// Every occurrence of `find` (not empty) replaced by `with`, left to right:
// occurrences do not overlap and the inserted text is not searched again.
inline QString replaced(const QString &text, const QString &find, const QString &with)
{
    QString out;
    qsizetype p = 0;
    for (qsizetype q = text.indexOf(find); q >= 0; q = text.indexOf(find, p)) {
        out += text.mid(p, q - p);
        out += with;
        p = q + find.size();
    }
    out += text.mid(p);
    return out;
}

// Windows-1252 written out: the characters of the bytes 80 to 9F, the five
// the page leaves undefined standing for themselves. Every other byte is the
// character of its own code.
inline constexpr char16_t cp1252From80[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

inline QChar charOfByte(uchar b)
{
    return QChar(b >= 0x80 && b < 0xA0 ? cp1252From80[b - 0x80] : char16_t(b));
}

// The byte of a code point, '?' when the page has none.
inline uchar byteOfChar(char32_t c)
{
    for (int b = 0; b < 256; ++b) {
        if (charOfByte(uchar(b)).unicode() == c)
            return uchar(b);
    }
    return '?';
}

// One byte per character; a surrogate pair is one character, one '?'.
inline QByteArray bytesOf(const QString &text)
{
    QByteArray out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const bool pair =
            text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate();
        out += char(pair ? uchar('?') : byteOfChar(text.at(i).unicode()));
        i += pair ? 1 : 0;
    }
    return out;
}

inline QString textOfBytes(const QByteArray &bytes)
{
    QString out;
    for (const char b : bytes)
        out += charOfByte(uchar(b));
    return out;
}

// A byte as two upper-case hex digits.
inline QString hexOfByte(uchar b)
{
    return QString::number(b, 16).toUpper().rightJustified(2, u'0');
}

// The byte of the first character of `s` as two hex digits.
inline QString hexOfFirstChar(const QString &s)
{
    return hexOfByte(uchar(bytesOf(s.left(2)).at(0)));
}

// Regedit Hex's text side after encode then decode, by the steps as stated:
// the escapes read one after the other, then the four controls written as
// escapes one after the other. Pinned by its own table of examples.
inline QString regHexTextAfterRoundTrip(const QString &text)
{
    QString t = replaced(text, QStringLiteral("\\00"), QString(QChar(0)));
    t = replaced(t, QStringLiteral("\\r"), QStringLiteral("\r"));
    t = replaced(t, QStringLiteral("\\n"), QStringLiteral("\n"));
    t = replaced(t, QStringLiteral("\\t"), QStringLiteral("\t"));
    t = replaced(t, QString(QChar(0)), QStringLiteral("\\00"));
    t = replaced(t, QStringLiteral("\r"), QStringLiteral("\\r"));
    t = replaced(t, QStringLiteral("\n"), QStringLiteral("\\n"));
    return replaced(t, QStringLiteral("\t"), QStringLiteral("\\t"));
}

// The checksum list compare as its steps are written: each line's group is
// looked for through the rest of the list, not just among its neighbours.
inline QString checksumReportByTheSteps(const QString &input)
{
    QString joined = input;
    joined.replace(u'\r', u'\n');
    QStringList list = joined.split(u'\n', Qt::SkipEmptyParts);
    if (list.size() < 2)
        return {};
    const auto trimSpaces = withoutEndSpaces;
    const QString first = list.first();
    qsizetype p = trimSpaces(first).indexOf(u' ') + 1;
    if (p == 0)
        p = first.indexOf(u'\t') + 1;
    if (p == 0)
        return {};
    const qsizetype length = p - 1;
    for (QString &e : list) {
        e = trimSpaces(e);
        e = lowerByTable(e.left(length)) + e.mid(length);
    }
    std::sort(list.begin(), list.end(),
              [](const QString &a, const QString &b) { return QStringView(a) < QStringView(b); });
    QString ok = QStringLiteral("OK:\r\n");
    for (qsizetype i = 0; i < list.size(); ++i) {
        if (list[i].isEmpty())
            continue;
        bool matched = false;
        for (qsizetype j = i + 1; j < list.size(); ++j) {
            if (list[j].isEmpty())
                continue;
            if (list[j].left(length) == list[i].left(length)) {
                ok += list[j] + QStringLiteral("\r\n");
                list[j].clear();
                matched = true;
            } else if (matched) {
                break;
            }
        }
        if (matched) {
            ok += list[i] + QStringLiteral("\r\n");
            list[i].clear();
        }
    }
    QString report = QStringLiteral("\r\n") + ok;
    for (const QString &e : list) {
        if (!e.isEmpty())
            report = e + QStringLiteral("\r\n") + report;
    }
    return QStringLiteral("DIFF:\r\n") + report;
}

} // namespace vorlix::test
