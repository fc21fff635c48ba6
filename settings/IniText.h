#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace cid {

// Reading and changing one key of an INI text the way the Windows profile functions do, at
// the byte level: section and key names match without regard to case or surrounding blanks,
// the first matching section and key count, and everything else in the text (other
// sections, keys, comments, blank lines, line endings, bytes that are not UTF-8) is kept.

// The value of the key, surrounding blanks and one pair of matching quotes removed; nothing
// when the section or the key is missing.
std::optional<QString> iniValue(const QByteArray &text, const QString &section, const QString &key);

// The text with the key set to the value: the key's line replaced where it stands, else a
// line added at the end of the section, else the section added at the end of the text.
// Line breaks inside the value become blanks, so a value can never add lines of its own.
QByteArray withIniValue(const QByteArray &text, const QString &section, const QString &key,
                        const QString &value);

} // namespace cid
