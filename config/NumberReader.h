#pragma once

#include <QStringView>

#include <optional>

namespace cid {

// Which forms a number may take beyond the plain one: blanks (spaces, tabs and line feeds)
// skipped wherever they stand, an optional sign, decimal digits and at most one decimal point.
struct NumberForms {
    bool carriageReturnIsBlank = false; // carriage returns are skipped like line feeds
    bool exponent = false;              // "1E2", "1D2"
    bool radixPrefix = false;           // "&H1F" hexadecimal, "&O17" or "&17" octal
    bool localDigits = false;           // Persian and Arabic-Indic digits count as digits
};

// The forms an operator may type into the port box.
inline constexpr NumberForms PortTextForms{true, true, true, true};
// The forms of a value in the unit's replies.
inline constexpr NumberForms ReplyValueForms{};

// What reading found: the value, and whether any digit was read at all.
struct NumberRead {
    double value = 0;
    bool hasDigits = false;
};

// The leading number of the text; reading stops at the first character that cannot continue
// it, and a text that does not begin with a number reads as 0 without digits. Too large a
// number reads as an infinity of its sign.
NumberRead readNumber(QStringView text, const NumberForms &forms);

// The value rounded to the nearest whole number, halves to the even neighbour, when that lies
// within 0 to 255.
std::optional<int> roundToByte(double value);

} // namespace cid
