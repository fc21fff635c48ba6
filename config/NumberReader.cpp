/*
 * Reads the number at the front of a text and, as a separate step, rounds a value to a whole
 * number from 0 to 255. readNumber sets a Cursor on the text and either hands it to readRadix or
 * gathers sign, digits and exponent itself. Those parts are rebuilt as one plain string for
 * std::from_chars, so blanks, local digits and the "D" exponent letter are gone before the
 * conversion.
 */
#include "config/NumberReader.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <string>

namespace cid {

namespace {

// Walks the text one significant character at a time: blanks are skipped, local digits come
// out as their ASCII digit, and anything else outside ASCII comes out as a character that no
// number form accepts.
class Cursor {
public:
    Cursor(QStringView text, const NumberForms &forms) : text_(text), forms_(forms) {}

    // Stays on the character it reports, so repeated calls agree until take moves on. The end
    // gives '\0', while a NUL inside the text gives '\x01'.
    char peek()
    {
        skipBlanks();
        if (pos_ >= text_.size())
            return '\0';
        const char16_t c = text_[pos_].unicode();
        if (forms_.localDigits) {
            if (c >= 0x06F0 && c <= 0x06F9)
                return static_cast<char>('0' + (c - 0x06F0));
            if (c >= 0x0660 && c <= 0x0669)
                return static_cast<char>('0' + (c - 0x0660));
        }
        return c < 0x80 && c != 0 ? static_cast<char>(c) : '\x01';
    }
    // Steps over one raw character, so a peek must come first to move past blanks; otherwise a
    // blank may be what is taken.
    void take() { ++pos_; }
    qsizetype position() const { return pos_; }
    void rewind(qsizetype pos) { pos_ = pos; }

private:
    void skipBlanks()
    {
        while (pos_ < text_.size()) {
            const char16_t c = text_[pos_].unicode();
            if (c == u' ' || c == u'\t' || c == u'\n' ||
                (c == u'\r' && forms_.carriageReturnIsBlank))
                ++pos_;
            else
                break;
        }
    }

    QStringView text_;
    NumberForms forms_;
    qsizetype pos_ = 0;
};

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

int hexValue(char c)
{
    if (isDigit(c))
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Expects the cursor on '&'. The value grows in a double, so many digits cannot overflow an
// integer. "&H1F" gives 1 * 16 + 15 = 31, "&17" gives 15, and "&" alone gives 0 without digits.
NumberRead readRadix(Cursor &cursor)
{
    cursor.take(); // '&'
    int base = 8;
    const char kind = cursor.peek();
    if (kind == 'H' || kind == 'h') {
        base = 16;
        cursor.take();
    } else if (kind == 'O' || kind == 'o') {
        cursor.take();
    }
    NumberRead read;
    for (;;) {
        const int digit = hexValue(cursor.peek());
        if (digit < 0 || digit >= base)
            break;
        read.value = read.value * base + digit;
        read.hasDigits = true;
        cursor.take();
    }
    return read;
}

// The magnitude of a number too large or too small for a double: true when it is large.
bool isHuge(const std::string &intDigits, const std::string &fracDigits, long long exponent)
{
    // Decimal position of the first non-zero digit, before the exponent: "1" with exponent 400
    // gives 1 + 400, so huge; "0.001" with exponent -400 gives -2 - 400, so tiny. One digit must
    // be non-zero.
    long long magnitude = 0;
    const auto firstInt = intDigits.find_first_not_of('0');
    if (firstInt != std::string::npos) {
        magnitude = static_cast<long long>(intDigits.size() - firstInt);
    } else {
        const auto firstFrac = fracDigits.find_first_not_of('0');
        magnitude = -static_cast<long long>(firstFrac);
    }
    return magnitude + exponent > 0;
}

} // namespace

NumberRead readNumber(QStringView text, const NumberForms &forms)
{
    Cursor cursor(text, forms);
    if (forms.radixPrefix && cursor.peek() == '&')
        return readRadix(cursor);

    bool negative = false;
    if (cursor.peek() == '+' || cursor.peek() == '-') {
        negative = cursor.peek() == '-';
        cursor.take();
    }
    std::string intDigits;
    std::string fracDigits;
    while (isDigit(cursor.peek())) {
        intDigits += cursor.peek();
        cursor.take();
    }
    if (cursor.peek() == '.') {
        cursor.take();
        while (isDigit(cursor.peek())) {
            fracDigits += cursor.peek();
            cursor.take();
        }
    }
    // A lone sign or point ends here, without digits; "5." and ".5" both go on.
    if (intDigits.empty() && fracDigits.empty())
        return {};

    long long exponent = 0;
    if (forms.exponent) {
        const char e = cursor.peek();
        if (e == 'E' || e == 'e' || e == 'D' || e == 'd') {
            const qsizetype mark = cursor.position();
            cursor.take();
            bool negativeExponent = false;
            if (cursor.peek() == '+' || cursor.peek() == '-') {
                negativeExponent = cursor.peek() == '-';
                cursor.take();
            }
            if (!isDigit(cursor.peek())) {
                cursor.rewind(mark); // "1E" is just 1
            } else {
                while (isDigit(cursor.peek())) {
                    // The cap keeps the exponent at 999999 or less, so it cannot overflow; further
                    // digits are still taken.
                    if (exponent < 100000)
                        exponent = exponent * 10 + (cursor.peek() - '0');
                    cursor.take();
                }
                if (negativeExponent)
                    exponent = -exponent;
            }
        }
    }

    // The sign stays out of the string because from_chars accepts no leading plus; it is applied
    // on return. ".5D2" becomes "0.5e2", which is 50.
    std::string number = (intDigits.empty() ? std::string("0") : intDigits);
    if (!fracDigits.empty())
        number += '.' + fracDigits;
    if (exponent != 0)
        number += 'e' + std::to_string(exponent);
    double value = 0;
    const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value);
    (void)end;
    // On this error from_chars leaves value untouched and does not tell too large from too small,
    // so isHuge decides.
    if (error == std::errc::result_out_of_range)
        value =
            isHuge(intDigits, fracDigits, exponent) ? std::numeric_limits<double>::infinity() : 0.0;
    return {negative ? -value : value, true};
}

std::optional<int> roundToByte(double value)
{
    if (!std::isfinite(value))
        return std::nullopt;
    // The range is checked after rounding: 254.5 gives 254, 255.5 becomes 256 and is refused, and
    // -0.5 becomes a negative zero, which passes as 0.
    const double rounded = std::nearbyint(value); // the default rounding mode: halves to even
    if (rounded < 0 || rounded > 255)
        return std::nullopt;
    return static_cast<int>(rounded);
}

} // namespace cid
