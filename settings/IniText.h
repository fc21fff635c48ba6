#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace cid {

// Reading and changing one key of an INI file the way the Windows profile functions do, on
// the file's own bytes: section and key names match without regard to case or surrounding
// blanks, and the first key of that name in a section of that name counts (a file may hold
// the section twice). Everything else (other sections, keys, comments, blank lines, bytes that
// are not text) is kept byte for byte, and so are the file's form and line endings:
// - a UTF-8 byte order mark, or UTF-16 (little or big endian) with its mark, is kept, and the
//   value is written in that encoding;
// - without a mark the value is written in UTF-8 when the file is UTF-8 (or plain ASCII); in a
//   file of another 8-bit encoding only a value that Latin-1 can hold is written, so the file
//   never mixes two encodings. On Windows such a file is in the system's code page.
// - lines end where the file ends them: at "\r\n", "\n" or a "\r" alone, in any mix; every
//   line keeps its own ending; a line added to a section ends as the line before it, lines
//   added at the end take the first ending the file has.
// Both take time and memory in proportion to the file: a few copies of it at most.
// An inline comment behind the value (" ;..." or " #...") is not part of the value and stays
// where it is when the value changes.

// The value of the key, surrounding blanks, an inline comment and one pair of quotes removed;
// nothing when the section or the key is missing.
std::optional<QString> iniValue(const QByteArray &file, const QString &section, const QString &key);

// The file with the key set to the value: the value replaced where it stands, else a line
// added at the end of the first section of that name, else the section added at the end.
// Line breaks inside the value become blanks, so a value can never add lines of its own; a
// value that would read back differently is quoted. Nothing when the file's encoding cannot
// hold the value, or when the file starts with a UTF-16 mark but does not decode as UTF-16.
std::optional<QByteArray> withIniValue(const QByteArray &file, const QString &section,
                                       const QString &key, const QString &value);

} // namespace cid
