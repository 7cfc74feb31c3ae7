#include "ReportFormats.h"

#include "CheckWindow.h"

#include <array>
#include <cstdio>

namespace quorvel::cli {

namespace {

std::string Hex(std::int32_t value) {
    std::array<char, 16> buffer{};
    std::snprintf(buffer.data(), buffer.size(), "0x%X", static_cast<unsigned>(value));
    return buffer.data();
}

std::string Number(const std::optional<std::int32_t>& value, const char* none) {
    return value ? std::to_string(*value) : none;
}

// Length of the UTF-8 sequence at text[i], or 0 when it is not well formed.
std::size_t Utf8SequenceLength(std::string_view text, std::size_t i) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(i);
    std::size_t length = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        low = lead == 0xE0 ? 0xA0 : 0x80;
        high = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
        return 0;
    }
    if (i + length > text.size() || byte(i + 1) < low || byte(i + 1) > high) {
        return 0;
    }
    for (std::size_t k = 2; k < length; ++k) {
        if (byte(i + k) < 0x80 || byte(i + k) > 0xBF) {
            return 0;
        }
    }
    return length;
}

// Tabs, line ends and backslashes in a field would break the row.
std::string TsvField(std::string_view text) {
    std::string out;
    for (const char c : text) {
        switch (c) {
        case '\t':
            out += "\\t";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\\':
            out += "\\\\";
            break;
        default:
            out += c;
        }
    }
    return out;
}

} // namespace

std::string TextRecord(const FileReport& report, bool explain) {
    std::string out = report.path + "  ";
    if (report.ok) {
        out += report.lines[kResolutionLine] + "  " + report.lines[kOptimalResolutionLine];
    } else {
        out += report.lines[kStatusLine];
    }
    out += '\n';
    if (explain) {
        for (const DivisorStep& step : report.steps) {
            out += "    track " + std::to_string(step.track) + "  offset " + Hex(step.offset) +
                   "  tick " + std::to_string(step.tick) + "  delta " + std::to_string(step.delta) +
                   "  divisor " + std::to_string(step.before) + " -> " +
                   std::to_string(step.after) + '\n';
        }
    }
    return out;
}

std::string TsvHeader() { return "path\tdivision\tdivisor\toptimal\ttracks\tstatus\tmessage\n"; }

std::string TsvRecord(const FileReport& report) {
    return TsvField(report.path) + '\t' + Number(report.division, "") + '\t' +
           Number(report.divisor, "") + '\t' + Number(report.optimal, "") + '\t' +
           Number(report.tracks, "") + '\t' + (report.ok ? "ok" : "error") + '\t' +
           TsvField(report.lines[kStatusLine]) + '\n';
}

std::string JsonString(std::string_view text) {
    std::string out = "\"";
    for (std::size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\t') {
            out += "\\t";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c < 0x20 || c == 0x7F) {
            std::array<char, 8> escape{};
            std::snprintf(escape.data(), escape.size(), "\\u%04X", c);
            out += escape.data();
        } else if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (const std::size_t length = Utf8SequenceLength(text, i); length > 0) {
            out.append(text.substr(i, length));
            i += length;
            continue;
        } else {
            out += "\\uFFFD";
        }
        ++i;
    }
    return out + '"';
}

std::string JsonRecord(const FileReport& report, bool explain) {
    std::string out = "{\"path\":" + JsonString(report.path) +
                      ",\"division\":" + Number(report.division, "null") +
                      ",\"divisor\":" + Number(report.divisor, "null") +
                      ",\"optimal\":" + Number(report.optimal, "null") +
                      ",\"tracks\":" + Number(report.tracks, "null") +
                      ",\"status\":" + (report.ok ? "\"ok\"" : "\"error\"") +
                      ",\"message\":" + JsonString(report.lines[kStatusLine]);
    if (explain) {
        out += ",\"steps\":[";
        for (std::size_t i = 0; i < report.steps.size(); ++i) {
            const DivisorStep& step = report.steps[i];
            out += std::string(i == 0 ? "" : ",") + "{\"track\":" + std::to_string(step.track) +
                   ",\"offset\":" + std::to_string(step.offset) +
                   ",\"tick\":" + std::to_string(step.tick) +
                   ",\"delta\":" + std::to_string(step.delta) +
                   ",\"before\":" + std::to_string(step.before) +
                   ",\"after\":" + std::to_string(step.after) + "}";
        }
        out += "]";
    }
    return out + "}\n";
}

} // namespace quorvel::cli
