#include "config/ReplyParser.h"

#include "config/NumberReader.h"
#include "config/Texts.h"

#include <optional>

namespace cid {

namespace {

constexpr int MaxRecordLength = 255;

// The value of a record, when it can be read.
std::optional<int> recordValue(QStringView recordText, int recordLength)
{
    if (recordLength < 6)
        return std::nullopt;
    const qsizetype valueLength = qMin<qsizetype>(recordLength - 6, recordText.size());
    const NumberRead read = readNumber(recordText.last(valueLength), ReplyValueForms);
    if (!read.hasDigits)
        return std::nullopt;
    return roundToByte(read.value);
}

void record(ConfigState &s, QStringView recordText, int value)
{
    if (recordText.size() < 2)
        return;
    const char16_t c = recordText[1].unicode();
    if (c < u'0' || c > u'8')
        return;
    const int line = c - u'0';
    if (s.LineSeen[line])
        return; // the line's first value counts
    s.LineNo = line;
    s.LineSeen[line] = true;
    s.LineValue[line] = value;
}

void report(ConfigState &s, bool baudRate, const std::function<void(const QString &)> &addItem,
            int &items)
{
    s.AllApplied = true;
    for (s.Idx = 1; s.Idx <= 8; ++s.Idx) {
        const int line = s.Idx;
        if (!s.LineSeen[line])
            continue;
        const bool applied = s.LineValue[line] == (baudRate ? s.BaudCode : s.ProtCode);
        addItem(texts::reportItem(baudRate, line, applied));
        ++items;
        if (!applied) {
            s.AllApplied = false;
            continue;
        }
        Byte &count = baudRate ? s.BaudOkCount : s.ProtOkCount;
        if (count < 255)
            ++count;
    }
}

} // namespace

int parseReplies(ConfigState &s, QString &buffer,
                 const std::function<void(const QString &)> &addItem)
{
    for (s.Idx = 1; s.Idx <= 8; ++s.Idx)
        s.LineSeen[s.Idx] = false;
    bool baudBatch = false;
    int recordLength = 0; // carries over from one record to the next within a call

    const QChar *data = buffer.constData();
    const qsizetype size = buffer.size();
    qsizetype offset = 0; // the records still to read are buffer[offset, size)

    qsizetype lastNonSpace = size - 1;
    while (lastNonSpace >= 0 && data[lastNonSpace] == u' ')
        --lastNonSpace;
    qsizetype firstNonSpace = 0;
    qsizetype nextL = -1; // first "L" at or after offset + 1; only ever moves forward

    for (;;) {
        const qsizetype length = size - offset;

        // Only spaces count as blanks around the buffer; two characters are no record.
        firstNonSpace = qMax(firstNonSpace, offset);
        while (firstNonSpace <= lastNonSpace && data[firstNonSpace] == u' ')
            ++firstNonSpace;
        if (lastNonSpace - firstNonSpace + 1 <= 2)
            break;

        // The record ends two characters before the next "L" after its first character.
        if (nextL < offset + 1) {
            nextL = offset + 1;
            while (nextL < size && data[nextL] != u'L')
                ++nextL;
        }
        const qsizetype position = nextL < size ? nextL - offset + 1 : 0;
        if (position <= MaxRecordLength)
            recordLength = int(position);
        if (recordLength >= 3)
            recordLength -= 3;
        if (recordLength == 0 && length <= MaxRecordLength)
            recordLength = int(length); // no "L" ahead: the rest is one record

        const QStringView recordText(data + offset, qMin<qsizetype>(recordLength, length));
        if (const std::optional<int> value = recordValue(recordText, recordLength)) {
            baudBatch = *value >= 20;
            if (*value != 0)
                record(s, recordText, *value);
        }

        // Drop the record and the two separators behind it.
        const qsizetype remaining = length - recordLength - 2;
        offset = remaining < 0 ? size : size - remaining;
    }
    buffer.remove(0, offset);

    int items = 0;
    report(s, baudBatch, addItem, items);
    return items;
}

} // namespace cid
