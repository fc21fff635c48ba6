#pragma once

#include "serial/SerialError.h"

#include <QString>

namespace cid {

// The detail under a port message in Persian, for the windows: the device, what went wrong
// (the system's own words in parentheses), what usually mends it, and the ports present with
// their numbers. Paths and other Latin text keep their left-to-right order inside the lines.
QString persianDetail(const SerialError &error);

// The detail for a terminal: Persian when the user's language is Persian (LANGUAGE, LC_ALL,
// LC_MESSAGES or LANG begins with "fa"), else English, which every terminal shows in order.
QString terminalDetail(const SerialError &error);

} // namespace cid
