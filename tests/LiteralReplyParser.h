/*
 * Takes a reply buffer apart record by record, notes the first nonzero value of each line in the
 * state, then compares it with the code that was set and appends one report item per answering
 * line. The buffer is consumed in place; a rest of two characters or fewer, outer spaces aside,
 * stays in it.
 */
#pragma once

// The reply parser written step by step, copying the buffer on every record, exactly as the
// rules read. Slow (quadratic) but plain: the tests and the fuzzer hold the real parser to it.

#include "config/ConfigState.h"
#include "config/NumberReader.h"
#include "config/Texts.h"

#include <QString>
#include <QStringList>

inline int literalParseReplies(cid::ConfigState &s, QString &buffer, QStringList &items)
{
    for (int line = 1; line <= 8; ++line)
        s.LineSeen[line] = false;
    int batchKind = 0;
    int recordLength = 0;
    for (;;) {
        QString copy = buffer;
        while (copy.startsWith(QLatin1Char(' ')))
            copy.remove(0, 1);
        while (copy.endsWith(QLatin1Char(' ')))
            copy.chop(1);
        if (copy.size() <= 2)
            break;
        // With "L1 PR=2\r\nL2 PR=2\r\n" the next L is at index 9, so position is 10 and the length
        // 7: "L1 PR=2", value text "2", nine characters dropped. The last record finds no L, gets
        // position 0 and takes the whole rest.
        const int position = int(buffer.indexOf(QLatin1Char('L'), 1)) + 1;
        // Beyond 255 the length from the previous pass stays, and is shortened again below.
        if (position <= 255)
            recordLength = position;
        if (recordLength >= 3)
            recordLength -= 3;
        if (recordLength == 0 && buffer.size() <= 255)
            recordLength = int(buffer.size());
        const QString recordText = buffer.left(recordLength);
        int value = -1;
        if (recordLength >= 6) {
            const auto read =
                cid::readNumber(recordText.right(recordLength - 6), cid::ReplyValueForms);
            if (read.hasDigits)
                value = cid::roundToByte(read.value).value_or(-1);
        }
        if (value >= 0) {
            // The last readable value decides for the whole batch, even if its line is not stored.
            batchKind = value >= 20 ? 1 : 0;
            if (value != 0 && recordText.size() >= 2) {
                const QChar c = recordText[1];
                if (c >= QLatin1Char('0') && c <= QLatin1Char('8')) {
                    const int line = c.unicode() - '0';
                    if (!s.LineSeen[line]) {
                        s.LineNo = line;
                        s.LineSeen[line] = true;
                        s.LineValue[line] = value;
                    }
                }
            }
        }
        // At least two characters go on each pass, so the loop ends even when the length is 0.
        const qsizetype remaining = buffer.size() - recordLength - 2;
        buffer = remaining < 0 ? QString() : buffer.right(remaining);
    }
    // With no line seen this stays true, and only the returned 0 tells that nothing answered.
    s.AllApplied = true;
    int count = 0;
    for (int line = 1; line <= 8; ++line) {
        if (!s.LineSeen[line])
            continue;
        const bool baud = batchKind == 1;
        const bool applied = s.LineValue[line] == (baud ? s.BaudCode : s.ProtCode);
        items << cid::texts::reportItem(baud, line, applied);
        ++count;
        if (!applied)
            s.AllApplied = false;
        else if (baud && s.BaudOkCount < 255)
            ++s.BaudOkCount;
        else if (!baud && s.ProtOkCount < 255)
            ++s.ProtOkCount;
    }
    return count;
}
