#pragma once

#include "serial/SerialError.h"

#include <QString>

namespace cid {

// The detail under a port message in Persian, for the windows (SerialError::detail with the
// program's Persian translation): paths and other Latin text keep their left-to-right order
// inside the lines.
QString persianDetail(const SerialError &error);

// The detail for a terminal, in the user's language (the first of LANGUAGE, LC_ALL,
// LC_MESSAGES and LANG that is set) where the program has a translation for it, else in
// English, which every terminal shows in order.
QString terminalDetail(const SerialError &error);

} // namespace cid
