#pragma once

#include <QChar>

namespace cid {

// The unit takes a new setting as one character, sent this many times in a row with nothing
// between.
inline constexpr int CommandRepeats = 200;

// Protocol list index 0 to 7: the unit is asked for protocol index + 1 with that digit.
constexpr int protCodeFor(int protIndex)
{
    return protIndex + 1;
}
constexpr char protCommandFor(int protIndex)
{
    return char('0' + protCodeFor(protIndex));
}

// Baud list index 0 to 7: the letters "D" to "K"; the unit reports the letter's code - 48
// (20 to 27) once it has taken the rate.
constexpr char baudCommandFor(int baudIndex)
{
    return char('D' + baudIndex);
}
constexpr int baudCodeFor(int baudIndex)
{
    return baudCommandFor(baudIndex) - 48;
}

static_assert(protCommandFor(0) == '1' && protCommandFor(7) == '8');
static_assert(baudCommandFor(5) == 'I' && baudCodeFor(5) == 25); // "34800"
static_assert(baudCodeFor(0) == 20 && baudCodeFor(7) == 27);

} // namespace cid
