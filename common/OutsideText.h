#pragma once

#include <QByteArrayView>
#include <QString>
#include <QStringView>

namespace cid {

// Text from outside the program (a file it reads, an argument, the environment, a name the
// system or a device gives) as the program shows it, in the windows and on a terminal alike.
// Such text may hold characters that act instead of reading: control characters, which a
// terminal obeys (ESC starts a sequence that clears the screen or sets the window's title), and
// the directional controls and line or paragraph separators of Unicode, which turn the order of
// the text around them (in a right-to-left message, the order of what the operator reads).
// Each of those reads as an escape instead: \xNN for a control character (U+0000 to U+001F,
// U+007F to U+009F), \uNNNN for the others (U+061C, U+200E, U+200F, U+202A to U+202E, U+2066
// to U+2069, U+2028, U+2029, and a lone surrogate). Everything else is shown as it is.
// Applied where outside text enters a message; the program's own texts keep their own marks.
QString shownText(QStringView text);

// Whether the character turns the order of the text around it: a directional control of
// Unicode, or a line or paragraph separator.
bool isDirectionalControl(char32_t c);

// Bytes from the system that are meant as text but need not be UTF-8 (a path, a message of the
// system's): UTF-8 where they are, every other byte as \xNN, then as shownText shows text.
QString shownBytes(QByteArrayView bytes);

} // namespace cid
