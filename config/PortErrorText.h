#pragma once

#include "serial/SerialError.h"

#include <QString>

namespace cid {

// The detail under a port message in Persian, for the windows (SerialError::detail with the
// program's Persian translation): paths and other Latin text keep their left-to-right order
// inside the lines.
QString persianDetail(const SerialError &error);

// The detail for a terminal (SerialError::Medium::Terminal), in the user's language where the
// program has a translation for it, else in English, which every terminal shows in order. The
// language is the first that LANGUAGE lists ("fa:en"; an empty entry is skipped) for which
// there is a translation, English among them; with none listed, LC_ALL, LC_MESSAGES or LANG,
// whichever is set first.
QString terminalDetail(const SerialError &error);

} // namespace cid
