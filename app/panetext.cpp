/*
 * Turns exact text into the form a pane shows, and separately brings line breaks to CR LF, keeping
 * no state between calls. renderText walks the text once, passes ordinary characters through
 * displayChar and records the length and break of every display line in blocks, which is what
 * later ties display to text.
 */
#include "app/panetext.h"

namespace vorlix {

QChar displayChar(QChar c)
{
    const char16_t u = c.unicode();
    // Escape, 0x1B, becomes U+241B; a tab stays as it is.
    if (u < 0x20)
        return u == u'\t' ? c : QChar(char16_t(0x2400 + u)); // control pictures
    if (u == 0x7F)
        return QChar(char16_t(0x2421));
    // The editor turns these into breaks.
    if (u == 0x2029)
        return QChar(char16_t(0x00B6));
    if (u == 0x2028)
        return QChar(char16_t(0x2424));
    if (u == 0xFDD0 || u == 0xFDD1)
        return QChar(char16_t(0xFFFD));
    return c;
}

void renderText(QStringView text, DisplayBlock last, QString &display,
                std::vector<DisplayBlock> &blocks)
{
    display.reserve(display.size() + text.size() + text.size() / maxBlockLength + 1);
    const qsizetype n = text.size();
    qint32 length = 0;
    qsizetype paragraph = 0; // display characters of the document block so far
    auto endBlock = [&](Break brk) {
        // The 1 is the separator. Lines of 500, 500 and 30 characters: 501 and 1002 fit, so two
        // are joined; 1033 does not, so the third ends its document block.
        const bool joined = brk != Break::Soft && paragraph + length + 1 <= maxBlockLength;
        blocks.push_back({length, brk, joined});
        display.append(joined ? QChar(QChar::LineSeparator) : QChar(u'\n'));
        paragraph = joined ? paragraph + length + 1 : 0;
        length = 0;
    };
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        if (c == u'\r') {
            const bool pair = i + 1 < n && text[i + 1] == u'\n';
            i += pair ? 1 : 0;
            endBlock(pair ? Break::CrLf : Break::Cr);
        } else if (c == u'\n') {
            endBlock(Break::Lf);
        } else {
            // Cut only when a further character follows, so 1024 characters and then a line feed
            // give no empty extra line.
            if (length == maxBlockLength)
                endBlock(Break::Soft);
            display.append(displayChar(c));
            ++length;
        }
    }
    blocks.push_back({length, last.brk, last.joined});
}

QString normalizeBreaks(QStringView text)
{
    QString out;
    out.reserve(text.size() + text.size() / 8);
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        if (c == u'\r' || c == u'\n') {
            if (c == u'\r' && i + 1 < n && text[i + 1] == u'\n')
                ++i;
            out.append(u"\r\n");
        } else {
            out.append(c);
        }
    }
    return out;
}

} // namespace vorlix
