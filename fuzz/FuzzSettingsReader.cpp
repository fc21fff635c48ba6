// Arbitrary Setting.ini contents for the INI reader and writer. What must always hold: reading
// ends; writing a value and reading it back gives that value (line breaks as blanks); every
// line of the file but the key's is kept, whichever way it ends ("\r\n", "\n", "\r" alone, in
// any mix); a second write changes nothing more. A file the writer refuses (its encoding
// cannot hold the value) is left alone, which is always safe.
#include "settings/IniText.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringDecoder>

#include <cstdint>
#include <cstdlib>

namespace {

// The text whose lines are compared: without a UTF-8 mark, UTF-16 with its mark decoded (to
// UTF-8), anything else as it is.
QByteArray lineText(const QByteArray &file)
{
    if (file.startsWith("\xEF\xBB\xBF"))
        return file.sliced(3);
    const bool le = file.startsWith("\xFF\xFE");
    if (!le && !file.startsWith("\xFE\xFF"))
        return file;
    QStringDecoder utf16(le ? QStringConverter::Utf16LE : QStringConverter::Utf16BE);
    return QString(utf16(QByteArrayView(file).sliced(2))).toUtf8();
}

// The lines, each with its ending.
QList<QByteArray> linesOf(const QByteArray &file)
{
    const QByteArray text = lineText(file);
    QList<QByteArray> lines;
    qsizetype begin = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const bool crlf = text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n';
        if (text[i] == '\n' || (text[i] == '\r' && !crlf)) {
            lines << text.mid(begin, i + 1 - begin);
            begin = i + 1;
        }
    }
    if (begin < text.size())
        lines << text.mid(begin);
    return lines;
}

bool isLineEnding(QByteArrayView bytes)
{
    return bytes == "\n" || bytes == "\r\n" || bytes == "\r";
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray text(reinterpret_cast<const char *>(data), qsizetype(size));
    const QString section = QStringLiteral("Setting");
    const QString key = QStringLiteral("CallerIDPort");
    (void)cid::iniValue(text, section, key);

    const QString value = QStringLiteral("7");
    const std::optional<QByteArray> result = cid::withIniValue(text, section, key, value);
    if (!result)
        return 0;
    const QByteArray &written = *result;
    if (cid::iniValue(written, section, key) != value)
        std::abort();
    if (cid::withIniValue(written, section, key, value) != written)
        std::abort();
    // Every other line stays: one line changed where the key stood, else a few lines added
    // (the last line may gain its ending).
    const QList<QByteArray> before = linesOf(text);
    const QList<QByteArray> after = linesOf(written);
    if (cid::iniValue(text, section, key)) {
        if (after.size() != before.size())
            std::abort();
        int changed = 0;
        for (qsizetype i = 0; i < before.size(); ++i)
            changed += before[i] != after[i];
        if (changed > 1)
            std::abort();
    } else {
        qsizetype next = 0;
        for (const QByteArray &line : after) {
            if (next == before.size())
                break;
            const QByteArray &old = before[next];
            if (line == old || (next == before.size() - 1 && line.startsWith(old) &&
                                isLineEnding(QByteArrayView(line).sliced(old.size()))))
                ++next;
        }
        if (next < before.size() || after.size() - before.size() > 3)
            std::abort();
    }
    return 0;
}
