#include "settings/IniText.h"

#include <QStringDecoder>

#include <vector>

namespace cid {

namespace {

struct Line {
    qsizetype begin = 0; // first byte of the line
    qsizetype end = 0;   // one past its last byte, line ending excluded
    qsizetype next = 0;  // first byte of the following line
};

std::vector<Line> splitLines(const QByteArray &text)
{
    std::vector<Line> lines;
    qsizetype pos = 0;
    while (pos < text.size()) {
        qsizetype newline = text.indexOf('\n', pos);
        const qsizetype next = newline < 0 ? text.size() : newline + 1;
        qsizetype end = newline < 0 ? text.size() : newline;
        if (newline >= 0 && end > pos && text[end - 1] == '\r')
            --end; // "\r\n"; a carriage return alone ends no line
        lines.push_back({pos, end, next});
        pos = next;
    }
    return lines;
}

QByteArrayView trimmed(QByteArrayView bytes)
{
    return bytes.trimmed();
}

// The file's text: on Windows in the system's 8-bit code page, as its profile functions read
// and write it; elsewhere UTF-8, and bytes that are not UTF-8 read as Latin-1.
QString decode(QByteArrayView bytes)
{
#ifdef Q_OS_WIN
    return QString::fromLocal8Bit(bytes);
#else
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8(bytes);
    if (utf8.hasError())
        return QString::fromLatin1(bytes);
    return text;
#endif
}

// Characters the Windows code page lacks become what Windows makes of them (its nearest
// character, else "?"), as they would through the profile functions. Digits other than ASCII
// ones (Persian digits typed in the port box) have no place in any of its 8-bit code pages:
// they are written as the ASCII digits they stand for, so the remembered port reads the same.
QByteArray encode(const QString &text)
{
#ifdef Q_OS_WIN
    QString written = text;
    for (QChar &c : written) {
        if (c.unicode() >= 0x80 && c.digitValue() >= 0)
            c = QLatin1Char(char('0' + c.digitValue()));
    }
    return written.toLocal8Bit();
#else
    return text.toUtf8();
#endif
}

bool sameName(QByteArrayView bytes, const QString &name)
{
    return decode(trimmed(bytes)).compare(name, Qt::CaseInsensitive) == 0;
}

// The section name of a "[name]" line, or nothing.
std::optional<QByteArrayView> sectionName(QByteArrayView line)
{
    const QByteArrayView t = trimmed(line);
    if (!t.startsWith('['))
        return std::nullopt;
    const qsizetype close = t.indexOf(']');
    return close < 0 ? t.sliced(1) : t.sliced(1, close - 1);
}

struct Found {
    qsizetype sectionLine = -1; // index of the section's header line
    qsizetype lastLine = -1;    // last non-blank line of the section (the header when none)
    qsizetype keyLine = -1;     // index of the key's line
};

Found find(const QByteArrayView text, const std::vector<Line> &lines, const QString &section,
           const QString &key)
{
    Found found;
    for (qsizetype i = 0; i < qsizetype(lines.size()); ++i) {
        const QByteArrayView line = text.sliced(lines[i].begin, lines[i].end - lines[i].begin);
        if (const auto name = sectionName(line)) {
            if (found.sectionLine >= 0)
                break; // the section ended
            if (sameName(*name, section))
                found.sectionLine = found.lastLine = i;
            continue;
        }
        if (found.sectionLine < 0)
            continue;
        if (!trimmed(line).isEmpty())
            found.lastLine = i;
        const qsizetype equals = line.indexOf('=');
        if (found.keyLine < 0 && equals > 0 && sameName(line.first(equals), key))
            found.keyLine = i;
    }
    return found;
}

QByteArray lineEndingOf(const QByteArray &text, const std::vector<Line> &lines)
{
    for (const Line &line : lines) {
        if (line.next > line.end)
            return text.mid(line.end, line.next - line.end);
    }
#ifdef Q_OS_WIN
    return "\r\n";
#else
    return "\n";
#endif
}

} // namespace

std::optional<QString> iniValue(const QByteArray &text, const QString &section, const QString &key)
{
    const std::vector<Line> lines = splitLines(text);
    const Found found = find(text, lines, section, key);
    if (found.keyLine < 0)
        return std::nullopt;
    const Line &line = lines[found.keyLine];
    const QByteArrayView bytes = QByteArrayView(text).sliced(line.begin, line.end - line.begin);
    QByteArrayView value = trimmed(bytes.sliced(bytes.indexOf('=') + 1));
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front())
        value = value.sliced(1, value.size() - 2);
    return decode(value);
}

QByteArray withIniValue(const QByteArray &text, const QString &section, const QString &key,
                        const QString &value)
{
    QString flat = value;
    flat.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    const QByteArray entry = encode(key) + '=' + encode(flat);

    const std::vector<Line> lines = splitLines(text);
    const QByteArray eol = lineEndingOf(text, lines);
    const Found found = find(text, lines, section, key);
    QByteArray result = text;
    if (found.keyLine >= 0) {
        const Line &line = lines[found.keyLine];
        return result.replace(line.begin, line.end - line.begin, entry);
    }
    if (found.sectionLine >= 0) {
        const Line &after = lines[found.lastLine];
        if (after.next == after.end) // the section's last line has no line ending
            return result.insert(after.end, eol + entry);
        return result.insert(after.next, entry + eol);
    }
    if (!result.isEmpty() && !result.endsWith('\n'))
        result += eol;
    return result + '[' + encode(section) + ']' + eol + entry + eol;
}

} // namespace cid
