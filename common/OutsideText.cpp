/*
 * Makes text that comes from outside fit for one line of a terminal or message. shownText walks
 * UTF-16 and shownBytes walks UTF-8; both hand each code point to append, which escapes what would
 * act on the display and keeps the rest. The result is for reading, not for turning back: a
 * backslash in the input stays as it is.
 */
#include "common/OutsideText.h"

#include <utility>

namespace cid {

namespace {

bool actsOnTheText(char32_t c)
{
    // Surrogates get here only from shownText, when they have no partner; utf8At refuses them.
    return isDirectionalControl(c) || (c >= 0xd800 && c <= 0xdfff);
}

void append(QString &shown, char32_t c)
{
    // Line ends are escaped too: a newline becomes \x0a, so the text cannot start a line of its
    // own.
    if (c < 0x20 || (c >= 0x7f && c < 0xa0))
        shown += QStringLiteral("\\x%1").arg(uint(c), 2, 16, QLatin1Char('0'));
    else if (actsOnTheText(c))
        shown += QStringLiteral("\\u%1").arg(uint(c), 4, 16, QLatin1Char('0'));
    else
        shown += QString::fromUcs4(&c, 1);
}

// The code point of the UTF-8 sequence that starts at bytes[at], and its length; a length of 0
// when no well-formed sequence starts there (a stray byte, an overlong form, a surrogate).
std::pair<char32_t, qsizetype> utf8At(QByteArrayView bytes, qsizetype at)
{
    const auto lead = static_cast<unsigned char>(bytes[at]);
    qsizetype length = 0;
    char32_t c = 0;
    if (lead < 0x80)
        return {lead, 1};
    // 0xc0 and 0xc1 could only start overlong forms, and leads above 0xf4 would pass U+10FFFF.
    if (lead >= 0xc2 && lead <= 0xdf) {
        length = 2;
        c = lead & 0x1f;
    } else if (lead >= 0xe0 && lead <= 0xef) {
        length = 3;
        c = lead & 0x0f;
    } else if (lead >= 0xf0 && lead <= 0xf4) {
        length = 4;
        c = lead & 0x07;
    } else {
        return {0, 0};
    }
    if (at + length > bytes.size())
        return {0, 0};
    for (qsizetype i = 1; i < length; ++i) {
        const auto next = static_cast<unsigned char>(bytes[at + i]);
        if ((next & 0xc0) != 0x80)
            return {0, 0};
        c = (c << 6) | (next & 0x3f);
    }
    // Two bytes need no check, as the lowest lead, 0xc2, already gives 0x80. Of three, e2 80 ae
    // gives 0x202e and passes, while e0 80 80 gives 0 and is refused as overlong.
    const bool wellFormed = (length == 2) ||
                            (length == 3 && c >= 0x800 && (c < 0xd800 || c > 0xdfff)) ||
                            (length == 4 && c >= 0x10000 && c <= 0x10ffff);
    return wellFormed ? std::pair<char32_t, qsizetype>{c, length}
                      : std::pair<char32_t, qsizetype>{0, 0};
}

} // namespace

bool isDirectionalControl(char32_t c)
{
    // The line and paragraph separators, U+2028 and U+2029, count here as well.
    return c == 0x061c || c == 0x200e || c == 0x200f || (c >= 0x202a && c <= 0x202e) ||
           (c >= 0x2066 && c <= 0x2069) || c == 0x2028 || c == 0x2029;
}

QString shownText(QStringView text)
{
    QString shown;
    shown.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            append(shown, QChar::surrogateToUcs4(c, text[i + 1]));
            ++i;
        } else {
            append(shown, c.unicode());
        }
    }
    return shown;
}

QString shownBytes(QByteArrayView bytes)
{
    QString shown;
    shown.reserve(bytes.size());
    for (qsizetype at = 0; at < bytes.size();) {
        const auto [c, length] = utf8At(bytes, at);
        if (length == 0) {
            shown += QStringLiteral("\\x%1").arg(uint(static_cast<unsigned char>(bytes[at])), 2, 16,
                                                 QLatin1Char('0'));
            // Steps over one byte only, so a good character after a broken start is kept: e2 41
            // becomes \xe2A.
            ++at;
        } else {
            append(shown, c);
            at += length;
        }
    }
    return shown;
}

} // namespace cid
