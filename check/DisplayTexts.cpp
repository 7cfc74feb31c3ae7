#include "DisplayTexts.h"

#include <array>
#include <cctype>
#include <charconv>
#include <cstdio>

namespace quorvel {

namespace {

std::string Hexadecimal(std::int32_t value) {
    std::array<char, 16> digits{};
    const auto result = std::to_chars(digits.data(), digits.data() + digits.size(), value, 16);
    std::string text(digits.data(), result.ptr);
    for (char& c : text) {
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return text;
}

// The quotient is computed in double precision and printed with at most 15
// significant digits, which shows a whole number without a decimal point.
std::string Quotient(std::int32_t resolution, std::int32_t commonDiv) {
    if (commonDiv == 0) {
        // Only a division of 0 with every delta time 0 gets here: 0 ÷ 0 has no
        // value, so say so rather than print "nan".
        return "不定";
    }
    std::array<char, 32> buffer{};
    const double quotient = static_cast<double>(resolution) / static_cast<double>(commonDiv);
    const int length = std::snprintf(buffer.data(), buffer.size(), "%.15g", quotient);
    return std::string(buffer.data(), static_cast<std::size_t>(length));
}

} // namespace

std::string FileNameText(std::string_view fileName) {
    return std::string(kFileNameLabel) + " " + std::string(fileName);
}

std::string TrackRefusedText(std::int32_t track, std::int32_t offset) {
    return "トラック番号 " + std::to_string(track) + "が異常です (オフセット－0x" +
           Hexadecimal(offset) + ")";
}

std::string ProgressText(std::int32_t track, std::int32_t trackCount) {
    return "計算中－" + std::to_string(track) + "/" + std::to_string(trackCount);
}

std::string ResolutionText(std::int32_t resolution) {
    return std::string(kResolutionLabel) + std::to_string(resolution);
}

std::string OptimalResolutionText(std::int32_t resolution, std::int32_t commonDiv) {
    return std::string(kOptimalResolutionLabel) + std::to_string(resolution) + "÷" +
           std::to_string(commonDiv) + "＝" + Quotient(resolution, commonDiv);
}

std::string FailureText(const CheckOutcome& outcome) {
    switch (outcome.failureKind) {
    case CheckFailureKind::NoFile:
        return std::string(kNoFileText);
    case CheckFailureKind::AbnormalFile:
        return std::string(kAbnormalFileText);
    case CheckFailureKind::RefusedTrack:
        return TrackRefusedText(outcome.refusedTrack, outcome.refusedOffset);
    case CheckFailureKind::None:
    case CheckFailureKind::Stopped:
        break;
    }
    return {};
}

} // namespace quorvel
