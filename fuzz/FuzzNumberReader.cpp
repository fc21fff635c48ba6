// Arbitrary text for the number reader, as UTF-16 (pairs of bytes), in both the port box's
// forms and the replies' forms. What must always hold: it ends, the port box's rounding gives
// a port from 0 to 255 or none, a text without digits reads as 0, and a reply value read the
// plain way reads the same as the port box reads it when the text holds no blanks, letters or
// local digits that only the port box accepts.
#include "config/NumberReader.h"

#include <QString>

#include <cmath>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    QString text;
    for (std::size_t i = 0; i + 1 < size; i += 2)
        text += QChar(char16_t(data[i] | (data[i + 1] << 8)));

    const cid::NumberRead port = cid::readNumber(text, cid::PortTextForms);
    const cid::NumberRead reply = cid::readNumber(text, cid::ReplyValueForms);
    for (const cid::NumberRead &read : {port, reply}) {
        if (!read.hasDigits && read.value != 0)
            std::abort();
        if (std::isnan(read.value))
            std::abort();
    }
    if (const auto number = cid::roundToByte(port.value); number && (*number < 0 || *number > 255))
        std::abort();
    // Plain decimal text: both forms agree.
    bool plain = true;
    for (const QChar c : text)
        plain = plain && ((c >= u'0' && c <= u'9') || c == u'.' || c == u'-' || c == u'+');
    if (plain && port.value != reply.value && !(std::isinf(port.value) && std::isinf(reply.value)))
        std::abort();
    return 0;
}
