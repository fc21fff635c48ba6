#pragma once

#include <QChar>
#include <QStringList>

namespace cid {

// The baud-rate list C_Baud, in list order; the rate at index i is asked for with the letter
// "D" + i. The sixth entry reads "34800", as the window has always shown it; the standard rate
// in that place is 38400.
inline QStringList baudRateTexts()
{
    return {QStringLiteral("1200"),  QStringLiteral("2400"),  QStringLiteral("4800"),
            QStringLiteral("9600"),  QStringLiteral("14400"), QStringLiteral("34800"),
            QStringLiteral("57600"), QStringLiteral("115200")};
}

// What both lists select when the window loads, and what a reset of the unit sends: protocol 1
// and 57600.
inline constexpr int DefaultProtIndex = 0;
inline constexpr int DefaultBaudIndex = 6;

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
