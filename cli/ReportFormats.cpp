#include "ReportFormats.h"

#include "DisplayTexts.h"
#include "NumberText.h"
#include "Utf8Text.h"

#include <array>
#include <cstdio>
#include <optional>

namespace quorvel::cli {

namespace {

std::string Number(const std::optional<std::int32_t>& value, const char* none) {
    return value ? std::to_string(*value) : none;
}

// Calls escape for every ASCII byte and every byte that is not part of a
// well-formed UTF-8 sequence, and appends the sequences as they are.
template <class Escape> std::string EscapeText(std::string_view text, Escape escape) {
    std::string out;
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t length = Utf8SequenceLength(text, i);
        if (length <= 1) {
            // ASCII, which the format may need to escape too, or a stray byte.
            escape(out, static_cast<unsigned char>(text[i]));
            ++i;
        } else {
            out.append(text.substr(i, length));
            i += length;
        }
    }
    return out;
}

void AppendFormatted(std::string& out, const char* format, unsigned value) {
    std::array<char, 8> buffer{};
    std::snprintf(buffer.data(), buffer.size(), format, value);
    out += buffer.data();
}

std::string Padded(std::string text, std::size_t width) {
    if (text.size() < width) {
        text.insert(0, width - text.size(), ' ');
    }
    return text;
}

std::string FirstOffGrid(const std::optional<GridPosition>& first) {
    return first ? "track " + std::to_string(first->track) + " tick " + std::to_string(first->tick)
                 : "-";
}

// One row per candidate resolution under the file's line; the optimal one
// is marked.
std::string GridTable(const std::vector<GridRow>& grid, std::optional<std::int32_t> optimal) {
    std::string out =
        "    resolution  events off  notes off  largest error     in ms  first off-grid event\n";
    for (const GridRow& row : grid) {
        out += "    " + Padded(std::to_string(row.resolution), 10) + "  " +
               Padded(std::to_string(row.offGrid), 10) + "  " +
               Padded(std::to_string(row.offGridNotes), 9) + "  " +
               Padded(std::to_string(row.maxError), 13) + "  " +
               Padded(Fixed(row.maxErrorMs, 2), 8) + "  " + FirstOffGrid(row.first) +
               (optimal == row.resolution ? "  <- optimal" : "") + '\n';
    }
    return out;
}

std::string JsonGrid(const std::vector<GridRow>& grid) {
    std::string out = "[";
    for (std::size_t i = 0; i < grid.size(); ++i) {
        const GridRow& row = grid[i];
        const std::string first = row.first
                                      ? "{\"track\":" + std::to_string(row.first->track) +
                                            ",\"tick\":" + std::to_string(row.first->tick) + "}"
                                      : "null";
        out += std::string(i == 0 ? "" : ",") +
               "{\"resolution\":" + std::to_string(row.resolution) +
               ",\"offGrid\":" + std::to_string(row.offGrid) +
               ",\"offGridNotes\":" + std::to_string(row.offGridNotes) +
               ",\"maxError\":" + std::to_string(row.maxError) +
               ",\"maxErrorMs\":" + Fixed(row.maxErrorMs, 3) + ",\"first\":" + first + "}";
    }
    return out + "]";
}

std::string TextRecord(const FileReport& report, ReportDetails details) {
    const CheckOutcome& outcome = report.outcome;
    std::string out = report.path + "  ";
    if (outcome.completed) {
        out += ResolutionText(*outcome.division) + "  " +
               OptimalResolutionText(*outcome.division, *outcome.divisor);
    } else {
        out += outcome.failure;
    }
    out += '\n';
    if (details.steps) {
        for (const DivisorStep& step : report.steps) {
            out += "    track " + std::to_string(step.track) + "  offset " + Hex(step.offset) +
                   "  tick " + std::to_string(step.tick) + "  delta " + std::to_string(step.delta) +
                   "  divisor " + std::to_string(step.before) + " -> " +
                   std::to_string(step.after) + '\n';
        }
    }
    if (details.grid && !report.grid.empty()) {
        out += GridTable(report.grid, report.outcome.Optimal());
    }
    return out;
}

std::string NoHeader() { return {}; }

std::string TsvHeader() { return "path\tdivision\tdivisor\toptimal\ttracks\tstatus\tmessage\n"; }

std::string TsvRecord(const FileReport& report, ReportDetails /*details*/) {
    const CheckOutcome& outcome = report.outcome;
    return TsvField(report.path) + '\t' + Number(outcome.division, "") + '\t' +
           Number(outcome.divisor, "") + '\t' + Number(outcome.Optimal(), "") + '\t' +
           Number(outcome.tracks, "") + '\t' + (outcome.completed ? "ok" : "error") + '\t' +
           TsvField(outcome.failure) + '\n';
}

std::string JsonRecord(const FileReport& report, ReportDetails details) {
    const CheckOutcome& outcome = report.outcome;
    std::string out = "{\"path\":" + JsonString(report.path) +
                      ",\"division\":" + Number(outcome.division, "null") +
                      ",\"divisor\":" + Number(outcome.divisor, "null") +
                      ",\"optimal\":" + Number(outcome.Optimal(), "null") +
                      ",\"tracks\":" + Number(outcome.tracks, "null") +
                      ",\"status\":" + (outcome.completed ? "\"ok\"" : "\"error\"") +
                      ",\"message\":" + JsonString(outcome.failure);
    if (details.steps) {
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
    if (details.grid) {
        out += ",\"grid\":" + (report.outcome.completed ? JsonGrid(report.grid) : "null");
    }
    return out + "}\n";
}

constexpr std::array kFormats{
    ReportFormat{"", "", true, NoHeader, TextRecord},
    ReportFormat{"--tsv", "tab-separated rows under a header row", false, TsvHeader, TsvRecord},
    ReportFormat{"--json", "one JSON object per line", true, NoHeader, JsonRecord},
};

} // namespace

std::span<const ReportFormat> Formats() { return kFormats; }

std::string JsonString(std::string_view text) {
    return '"' +
           EscapeText(text,
                      [](std::string& out, unsigned char c) {
                          if (c >= 0x80) {
                              AppendFormatted(out, "\\uDC%02X", c);
                          } else if (c == '"' || c == '\\') {
                              out += '\\';
                              out += static_cast<char>(c);
                          } else if (c == '\n') {
                              out += "\\n";
                          } else if (c == '\t') {
                              out += "\\t";
                          } else if (c == '\r') {
                              out += "\\r";
                          } else if (c < 0x20 || c == 0x7F) {
                              AppendFormatted(out, "\\u%04X", c);
                          } else {
                              out += static_cast<char>(c);
                          }
                      }) +
           '"';
}

std::string TsvField(std::string_view text) {
    return EscapeText(text, [](std::string& out, unsigned char c) {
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
            if (c >= 0x80) {
                AppendFormatted(out, "\\x%02X", c);
            } else {
                out += static_cast<char>(c);
            }
        }
    });
}

} // namespace quorvel::cli
