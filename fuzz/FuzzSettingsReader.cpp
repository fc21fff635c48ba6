// Arbitrary Setting.ini contents for the INI reader and writer. What must always hold: reading
// ends; writing a value and reading it back gives that value (line breaks as blanks); every
// line of the file but the key's is kept; a second write changes nothing more. A file the
// writer refuses (its encoding cannot hold the value) is left alone, which is always safe.
#include "settings/IniText.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <cstdint>
#include <cstdlib>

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
    // Every other line stays: one line changed where the key stood, else a few lines added.
    const QList<QByteArray> before = text.split('\n');
    const QList<QByteArray> after = written.split('\n');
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
            if (next < before.size() && (line == before[next] || line + '\r' == before[next]))
                ++next;
        }
        if (next < before.size() - 1 || after.size() - before.size() > 3)
            std::abort();
    }
    return 0;
}
