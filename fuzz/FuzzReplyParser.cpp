// Arbitrary receive buffers for the reply parser. The first two bytes choose the codes last
// sent; the rest is what the unit sent, one character a byte. What must always hold: the
// parser ends, lists at most eight items, keeps its counters in step with the items, leaves a
// tail of what it was given, and does exactly what the step-by-step rules do.
#include "config/CommandCodes.h"
#include "config/ReplyParser.h"
#include "tests/LiteralReplyParser.h"

#include <QStringList>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size < 2 || size > 8192) // the rules' literal form is quadratic: keep inputs short
        return 0;
    cid::ConfigState fast, literal;
    fast.ProtCode = literal.ProtCode = 1 + data[0] % 8;
    static const qsizetype rates = cid::baudRateTexts().size();
    fast.BaudCode = literal.BaudCode = cid::baudCodeFor(int(data[1] % rates));
    const QString input =
        QString::fromLatin1(reinterpret_cast<const char *>(data + 2), qsizetype(size - 2));

    QString fastBuffer = input, literalBuffer = input;
    QStringList fastItems, literalItems;
    const int count =
        cid::parseReplies(fast, fastBuffer, [&](const QString &item) { fastItems << item; });
    literalParseReplies(literal, literalBuffer, literalItems);

    int applied = 0, refused = 0;
    for (const QString &item : fastItems)
        (item.endsWith(cid::texts::appliedText(true)) ? applied : refused)++;
    const bool consistent = count == fastItems.size() && count <= 8 && input.endsWith(fastBuffer) &&
                            fast.ProtOkCount + fast.BaudOkCount == applied &&
                            bool(fast.AllApplied) == (refused == 0);
    const bool same = fastItems == literalItems && fastBuffer == literalBuffer &&
                      fast.ProtOkCount == literal.ProtOkCount &&
                      fast.BaudOkCount == literal.BaudOkCount &&
                      bool(fast.AllApplied) == bool(literal.AllApplied);
    if (!consistent || !same)
        std::abort();
    return 0;
}
