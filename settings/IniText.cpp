#include "settings/IniText.h"

#include <QStringDecoder>
#include <QStringEncoder>

#include <algorithm>

namespace cid {

namespace {

// ---- The file's form: how its bytes hold text ------------------------------------------------

enum class Form { Bytes, Utf8Bom, Utf16Le, Utf16Be };

constexpr char Utf8Bom[] = "\xEF\xBB\xBF";

// The file as the line reader sees it: UTF-8 for the Unicode forms, the bytes themselves
// otherwise.
struct Decoded {
    Form form = Form::Bytes;
    QByteArray text;
};

QByteArray encodeFile(Form form, const QByteArray &text)
{
    switch (form) {
    case Form::Bytes:
        return text;
    case Form::Utf8Bom:
        return Utf8Bom + text;
    case Form::Utf16Le:
    case Form::Utf16Be: {
        const bool le = form == Form::Utf16Le;
        QStringEncoder utf16(le ? QStringConverter::Utf16LE : QStringConverter::Utf16BE,
                             QStringEncoder::Flag::Stateless |
                                 QStringEncoder::Flag::ConvertInitialBom);
        return QByteArray(le ? "\xFF\xFE" : "\xFE\xFF") +
               QByteArray(utf16(QString::fromUtf8(text)));
    }
    }
    return text;
}

Decoded decodeFile(const QByteArray &file)
{
    if (file.startsWith(Utf8Bom))
        return {Form::Utf8Bom, file.sliced(3)};
    const bool le = file.startsWith("\xFF\xFE");
    if ((le || file.startsWith("\xFE\xFF")) && file.size() % 2 == 0) {
        const Form form = le ? Form::Utf16Le : Form::Utf16Be;
        QStringDecoder utf16(le ? QStringConverter::Utf16LE : QStringConverter::Utf16BE,
                             QStringDecoder::Flag::Stateless |
                                 QStringDecoder::Flag::ConvertInitialBom);
        const QString text = utf16(QByteArrayView(file).sliced(2));
        const QByteArray utf8 = text.toUtf8();
        // UTF-16 only when the way back gives the very same bytes: a lone surrogate, say,
        // decodes without complaint but would not survive it.
        if (!utf16.hasError() && encodeFile(form, utf8) == file)
            return {form, utf8};
    }
    return {Form::Bytes, file};
}

#ifndef Q_OS_WIN
// Whether the bytes are UTF-8, decoded a slice at a time so that a large file never needs a
// text of twice its size. A slice ends only before a byte that starts a character (or in a run
// of more continuation bytes than any character has, which is wrong either way), so the
// slices decode exactly as the whole would.
bool isUtf8(QByteArrayView bytes)
{
    constexpr qsizetype Slice = qsizetype{64} * 1024;
    const auto continues = [&](qsizetype i) {
        return (uchar(bytes[i]) & 0xC0) == 0x80;
    };
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    qsizetype pos = 0;
    while (pos < bytes.size()) {
        qsizetype end = std::min(pos + Slice, bytes.size());
        for (int back = 0; back < 3 && end < bytes.size() && end > pos + 1 && continues(end);
             ++back)
            --end;
        // The decoder decodes only when its result is taken as a QString: `text` is needed,
        // though never read.
        const QString text = // clazy:exclude=unused-non-trivial-variable
            utf8(bytes.sliced(pos, end - pos));
        if (utf8.hasError())
            return false;
        pos = end;
    }
    return true;
}
#endif

// A value's bytes as text. In a file without a mark: the system's 8-bit code page on Windows;
// elsewhere UTF-8 when they are UTF-8, else Latin-1, which keeps every byte.
QString decodeValue(Form form, QByteArrayView bytes)
{
    if (form != Form::Bytes)
        return QString::fromUtf8(bytes);
#ifdef Q_OS_WIN
    return QStringDecoder(QStringConverter::System)(bytes);
#else
    return isUtf8(bytes) ? QString::fromUtf8(bytes) : QString::fromLatin1(bytes);
#endif
}

// A value's text as bytes of the file's own encoding (`utf8`: a file without a mark is UTF-8);
// nothing when that cannot hold it.
std::optional<QByteArray> encodeValue(Form form, bool utf8, const QString &value)
{
    if (form != Form::Bytes)
        return value.toUtf8();
#ifdef Q_OS_WIN
    // Digits other than ASCII ones (Persian digits typed in the port box) have no place in any
    // Windows 8-bit code page: they are written as the ASCII digits they stand for, as the
    // profile functions would, so the remembered port reads the same. Any other character the
    // code page lacks is not written as a stand-in: the file is left alone then.
    Q_UNUSED(utf8);
    QString written = value;
    for (QChar &c : written) {
        if (c.unicode() >= 0x80 && c.digitValue() >= 0)
            c = QLatin1Char(char('0' + c.digitValue()));
    }
    QStringEncoder system(QStringConverter::System);
    const QByteArray bytes = system(written);
    if (system.hasError() || decodeValue(form, bytes) != written)
        return std::nullopt;
    return bytes;
#else
    if (utf8)
        return value.toUtf8();
    for (const QChar c : value) {
        if (c.unicode() > 0xFF)
            return std::nullopt;
    }
    return value.toLatin1();
#endif
}

// ---- Lines ------------------------------------------------------------------------------------

struct Line {
    qsizetype begin = 0; // first byte of the line
    qsizetype end = 0;   // one past its last byte, line ending excluded
    qsizetype next = 0;  // first byte of the following line
};

// The line that starts at `begin`. A line ends at "\r\n", "\n" or a "\r" alone, as in any
// editor: a file whose lines end in more than one way keeps every one of them.
Line lineAt(QByteArrayView text, qsizetype begin)
{
    const char *bytes = text.data();
    const qsizetype size = text.size();
    qsizetype end = begin;
    while (end < size && bytes[end] != '\n' && bytes[end] != '\r')
        ++end;
    qsizetype next = end;
    if (next < size)
        next += bytes[next] == '\r' && next + 1 < size && bytes[next + 1] == '\n' ? 2 : 1;
    return {begin, end, next};
}

// The first line ending the text has, for lines added at its end.
QByteArray lineEndingOf(QByteArrayView text)
{
    for (qsizetype pos = 0; pos < text.size();) {
        const Line line = lineAt(text, pos);
        if (line.next > line.end)
            return text.sliced(line.end, line.next - line.end).toByteArray();
        pos = line.next;
    }
#ifdef Q_OS_WIN
    return "\r\n";
#else
    return "\n";
#endif
}

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

bool sameName(QByteArrayView bytes, const QString &name)
{
    return decodeValue(Form::Bytes, bytes.trimmed()).compare(name, Qt::CaseInsensitive) == 0;
}

// The section name of a "[name]" line, or nothing.
std::optional<QByteArrayView> sectionName(QByteArrayView line)
{
    const QByteArrayView t = line.trimmed();
    if (!t.startsWith('['))
        return std::nullopt;
    const qsizetype close = t.indexOf(']');
    return close < 0 ? t.sliced(1) : t.sliced(1, close - 1);
}

struct Found {
    std::optional<Line> section; // the first section's header line
    std::optional<Line> last;    // the first section's last non-blank line (its header when none)
    std::optional<Line> key;     // the key's line, in whichever section of that name holds it
};

Found find(QByteArrayView text, const QString &section, const QString &key)
{
    Found found;
    bool inSection = false;
    bool inFirst = false;
    for (qsizetype pos = 0; pos < text.size();) {
        const Line at = lineAt(text, pos);
        pos = at.next;
        if (at.end == at.begin)
            continue; // an empty line: no header, no key, not a section's last line
        const QByteArrayView line = text.sliced(at.begin, at.end - at.begin);
        if (const auto name = sectionName(line)) {
            inSection = sameName(*name, section);
            inFirst = inSection && !found.section;
            if (inFirst)
                found.section = found.last = at;
            continue;
        }
        if (!inSection)
            continue;
        if (inFirst && !line.trimmed().isEmpty())
            found.last = at;
        const qsizetype equals = line.indexOf('=');
        if (!found.key && equals > 0 && sameName(line.first(equals), key))
            found.key = at;
    }
    return found;
}

// ---- The value on its line --------------------------------------------------------------------

// Where the value stands on a "key=value" line: [begin, end) is its text without quotes;
// from `rest` on follows what is not the value (a closing quote's tail, an inline comment).
struct ValueSpan {
    qsizetype begin = 0;
    qsizetype end = 0;
    qsizetype rest = 0;
    bool quoted = false;
};

bool isCommentAt(QByteArrayView line, qsizetype i, qsizetype valueStart)
{
    return (line[i] == ';' || line[i] == '#') && i > valueStart && isBlank(line[i - 1]);
}

// After a closing quote only blanks may follow, then the line's end or a comment.
bool closesValue(QByteArrayView line, qsizetype after)
{
    while (after < line.size() && isBlank(line[after]))
        ++after;
    return after == line.size() || line[after] == ';' || line[after] == '#';
}

ValueSpan valueSpan(QByteArrayView line)
{
    const qsizetype start = line.indexOf('=') + 1;
    qsizetype begin = start;
    while (begin < line.size() && isBlank(line[begin]))
        ++begin;
    if (begin < line.size() && (line[begin] == '"' || line[begin] == '\'')) {
        for (qsizetype i = begin + 1; i < line.size(); ++i) {
            if (line[i] == line[begin] && closesValue(line, i + 1))
                return {begin + 1, i, i + 1, true};
        }
    }
    qsizetype end = begin;
    while (end < line.size() && !isCommentAt(line, end, start))
        ++end;
    const bool comment = end < line.size();
    while (end > begin && isBlank(line[end - 1]))
        --end;
    return {begin, end, comment ? end : line.size(), false};
}

// The value as it is written after "=": quoted when it would otherwise read back differently.
std::optional<QByteArray> writtenValue(const QByteArray &bytes)
{
    const QByteArray line = "=" + bytes;
    const ValueSpan plain = valueSpan(line);
    if (!plain.quoted && line.sliced(plain.begin, plain.end - plain.begin) == bytes.trimmed())
        return bytes;
    for (const char quote : {'"', '\''}) {
        const QByteArray quoted = quote + bytes + quote;
        const ValueSpan span = valueSpan("=" + quoted);
        if (span.quoted && span.end - span.begin == bytes.size())
            return quoted;
    }
    return std::nullopt;
}

} // namespace

std::optional<QString> iniValue(const QByteArray &file, const QString &section, const QString &key)
{
    const Decoded decoded = decodeFile(file);
    const Found found = find(decoded.text, section, key);
    if (!found.key)
        return std::nullopt;
    const QByteArrayView bytes =
        QByteArrayView(decoded.text).sliced(found.key->begin, found.key->end - found.key->begin);
    const ValueSpan span = valueSpan(bytes);
    return decodeValue(decoded.form, bytes.sliced(span.begin, span.end - span.begin));
}

std::optional<QByteArray> withIniValue(const QByteArray &file, const QString &section,
                                       const QString &key, const QString &value)
{
    const Decoded decoded = decodeFile(file);
    if (decoded.form == Form::Bytes && (file.startsWith("\xFF\xFE") || file.startsWith("\xFE\xFF")))
        return std::nullopt; // starts like UTF-16 but does not decode as it: no telling its form
    QString flat = value;
    flat.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
#ifdef Q_OS_WIN
    const bool utf8 = false; // a file without a mark is in the system's code page
#else
    const bool utf8 = decoded.form == Form::Bytes && isUtf8(decoded.text);
#endif
    const auto bytes = encodeValue(decoded.form, utf8, flat);
    const auto written = bytes ? writtenValue(*bytes) : std::nullopt;
    const auto keyBytes = encodeValue(decoded.form, utf8, key);
    const auto sectionBytes = encodeValue(decoded.form, utf8, section);
    if (!written || !keyBytes || !sectionBytes)
        return std::nullopt;
    const QByteArray entry = *keyBytes + '=' + *written;

    QByteArray text = decoded.text;
    const QByteArray eol = lineEndingOf(text);
    const Found found = find(text, section, key);
    if (found.key) {
        const Line &line = *found.key;
        const QByteArrayView old = QByteArrayView(text).sliced(line.begin, line.end - line.begin);
        const QByteArrayView rest = old.sliced(valueSpan(old).rest);
        QByteArray kept = rest.trimmed().isEmpty() ? QByteArray() : rest.toByteArray();
        // A comment right behind a closing quote needs a blank behind the new value.
        if (!kept.isEmpty() && !isBlank(kept.front()))
            kept.prepend(' ');
        text.replace(line.begin, line.end - line.begin, entry + kept);
    } else if (found.section) {
        const Line &after = *found.last;
        if (after.next == after.end) // the section's last line has no line ending
            text.insert(after.end, eol + entry);
        else // ending as the line before it: a "\r" alone could run into a "\n" behind it
            text.insert(after.next, entry + text.sliced(after.end, after.next - after.end));
    } else {
        if (!text.isEmpty() && !text.endsWith('\n') && !text.endsWith('\r'))
            text += eol;
        text += '[' + *sectionBytes + ']' + eol + entry + eol;
    }
    return encodeFile(decoded.form, text);
}

} // namespace cid
