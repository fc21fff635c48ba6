#pragma once

#include <array>
#include <cstdint>
#include <stdexcept>
#include <string>

namespace cid {

// A stored result that leaves its type's range, or an index outside an array's bounds.
// It ends the routine that caused it; Start and the retry button trap it around the run and
// show the port message with the retry panel, so the operator can go on or leave.
class RangeError : public std::out_of_range {
public:
    using std::out_of_range::out_of_range;
};

// An unsigned 8-bit number whose every stored result is checked: 0 to 255, never wrapped.
class Byte {
public:
    constexpr Byte() = default;
    constexpr Byte(int value) : value_(checked(value)) {}

    constexpr operator int() const { return value_; }

    constexpr Byte &operator=(int value)
    {
        value_ = checked(value);
        return *this;
    }
    constexpr Byte &operator++() { return *this = value_ + 1; }
    constexpr Byte &operator--() { return *this = value_ - 1; }

private:
    static constexpr std::uint8_t checked(int value)
    {
        if (value < 0 || value > 255)
            throw RangeError("byte out of range: " + std::to_string(value));
        return static_cast<std::uint8_t>(value);
    }

    std::uint8_t value_ = 0;
};

// A 16-bit flag: true is -1 (all bits set), false is 0.
class Flag {
public:
    static constexpr std::int16_t True = -1;
    static constexpr std::int16_t False = 0;

    constexpr Flag() = default;
    constexpr Flag(bool value) : value_(value ? True : False) {}

    constexpr operator bool() const { return value_ != False; }
    constexpr std::int16_t raw() const { return value_; }

private:
    std::int16_t value_ = False;
};

// Nine elements with the indexes 0 to 8; any other index is an error.
template <typename T> class LineArray {
public:
    static constexpr int First = 0;
    static constexpr int Last = 8;

    constexpr T &operator[](int index) { return values_[checked(index)]; }
    constexpr const T &operator[](int index) const { return values_[checked(index)]; }

private:
    static constexpr std::size_t checked(int index)
    {
        if (index < First || index > Last)
            throw RangeError("line index out of range: " + std::to_string(index));
        return static_cast<std::size_t>(index);
    }

    std::array<T, Last - First + 1> values_{};
};

} // namespace cid
