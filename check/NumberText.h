#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <string>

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

} // namespace quorvel
