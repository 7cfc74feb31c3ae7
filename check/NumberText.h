#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

// Numbers as the programs print them beside the check's own texts.
namespace quorvel {

// Upper-case hexadecimal after "0x", as the check writes an offset.
inline std::string Hex(std::int64_t value) {
    std::array<char, 24> buffer{};
    std::snprintf(buffer.data(), buffer.size(), "0x%llX", static_cast<unsigned long long>(value));
    return buffer.data();
}

// A fixed number of decimals, with a point whatever the locale: the programs
// never set one.
inline std::string Fixed(double value, int decimals) {
    std::array<char, 64> buffer{};
    const int length = std::snprintf(buffer.data(), buffer.size(), "%.*f", decimals, value);
    return std::string(buffer.data(), static_cast<std::size_t>(length));
}

// A number of milliseconds as a user types one: digits, with a fraction
// after a point if any, up to 10^9. Read by hand: the page's standard library
// reads no floating-point numbers with from_chars, and strtod would take a
// locale's comma, "inf" and hexadecimal.
inline std::optional<double> ParseMilliseconds(std::string_view text) {
    double value = 0;
    double scale = 1;
    bool point = false;
    bool digits = false;
    for (const char c : text) {
        if (c == '.' && !point) {
            point = true;
        } else if (c >= '0' && c <= '9') {
            digits = true;
            if (point) {
                scale /= 10;
                value += (c - '0') * scale;
            } else {
                value = value * 10 + (c - '0');
            }
        } else {
            return std::nullopt;
        }
        if (value > 1e9) {
            return std::nullopt;
        }
    }
    return digits ? std::optional(value) : std::nullopt;
}

} // namespace quorvel
