// Writes a command-line program's manual page from its own --help and
// --version, so that the usage text has one home: the program.
//   quorvel_help_to_man PROGRAM "SUMMARY" INCLUDE OUT.1
//
// The help text's shape: a "usage: NAME ARGS" line, more synopsis lines
// indented under it ("       NAME ARGS" for another form, deeper for a
// form's continuation), paragraphs of description, option lines ("  -x,
// --flag ARG  what it does", continued on lines indented further), and
// paragraphs after them, of which one starting "Exit status:" is the exit
// status. INCLUDE holds the sections --help has no room for: "[OUTPUT]",
// "[EXAMPLES]", "[SEE ALSO]" start them, and the lines under each are roff.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

std::string Run(const std::string& command) {
    std::string output;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[4096];
        for (std::size_t got; (got = fread(buffer, 1, sizeof buffer, pipe)) > 0;) {
            output.append(buffer, got);
        }
        if (pclose(pipe) != 0) {
            output.clear();
        }
    }
    return output;
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

// Text for roff: backslashes and hyphens escaped, and a line that starts with
// a control character guarded.
std::string Roff(const std::string& text) {
    std::string out;
    for (const char c : text) {
        if (c == '\\') {
            out += "\\e";
        } else if (c == '-') {
            out += "\\-";
        } else {
            out += c;
        }
    }
    if (!out.empty() && (out.front() == '.' || out.front() == '\'')) {
        out.insert(0, "\\&");
    }
    return out;
}

std::string Trimmed(const std::string& text) {
    const std::size_t first = text.find_first_not_of(' ');
    return first == std::string::npos ? std::string() : text.substr(first);
}

bool IsOptionLine(const std::string& line) { return line.rfind("  -", 0) == 0; }

} // namespace

int main(int argc, char* argv[]) {
    if (argc != 5) {
        std::cerr << "usage: quorvel_help_to_man PROGRAM SUMMARY INCLUDE OUT.1\n";
        return 2;
    }
    const std::string program = argv[1];
    const std::string summary = argv[2];
    std::ifstream include(argv[3]);
    if (!include) {
        std::cerr << "quorvel_help_to_man: cannot read " << argv[3] << "\n";
        return 1;
    }
    const std::vector<std::string> help = Lines(Run("'" + program + "' --help"));
    const std::vector<std::string> version = Lines(Run("'" + program + "' --version"));
    const std::string usagePrefix = "usage: ";
    if (help.empty() || help.front().rfind(usagePrefix, 0) != 0 || version.empty()) {
        std::cerr << "quorvel_help_to_man: " << program << " gave no usable --help\n";
        return 1;
    }
    const std::string usage = help.front().substr(usagePrefix.size());
    const std::string name = usage.substr(0, usage.find(' '));
    std::string upper = name;
    for (char& c : upper) {
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }

    std::ostringstream page;
    page << ".TH " << upper << " 1 \"\" \"" << Roff(version.front()) << "\" \"User Commands\"\n"
         << ".SH NAME\n"
         << Roff(name) << " \\- " << Roff(summary) << "\n"
         << ".SH SYNOPSIS\n"
         << ".B " << Roff(name) << "\n"
         << Roff(usage.substr(name.size() + 1)) << "\n";
    std::size_t i = 1;
    // The other forms, each on a line of its own, and their continuations.
    for (; i < help.size() && !help[i].empty() && help[i].front() == ' '; ++i) {
        const std::string form = Trimmed(help[i]);
        if (form.rfind(name + " ", 0) == 0) {
            page << ".br\n.B " << Roff(name) << "\n" << Roff(form.substr(name.size() + 1)) << "\n";
        } else {
            page << Roff(form) << "\n";
        }
    }
    page << ".SH DESCRIPTION\n";
    // The description, up to the options.
    for (; i < help.size() && !IsOptionLine(help[i]); ++i) {
        const bool lastBeforeOptions = i + 1 == help.size() || IsOptionLine(help[i + 1]);
        if (!help[i].empty()) {
            page << Roff(help[i]) << "\n";
        } else if (!lastBeforeOptions) {
            page << ".PP\n";
        }
    }
    page << ".SH OPTIONS\n";
    for (; i < help.size() && (help[i].empty() ? false : help[i].front() == ' '); ++i) {
        if (IsOptionLine(help[i])) {
            const std::string line = Trimmed(help[i]);
            const std::size_t gap = line.find("  ");
            page << ".TP\n.B " << Roff(line.substr(0, gap)) << "\n";
            if (gap != std::string::npos) {
                page << Roff(Trimmed(line.substr(gap))) << "\n";
            }
        } else {
            page << Roff(Trimmed(help[i])) << "\n";
        }
    }
    // The include file's sections: OUTPUT after the options, where a reader
    // looks for it, the others at the end.
    std::vector<std::pair<std::string, std::string>> sections;
    for (std::string line; std::getline(include, line);) {
        if (line.size() > 2 && line.front() == '[' && line.back() == ']') {
            sections.emplace_back(line.substr(1, line.size() - 2), "");
        } else if (!sections.empty()) {
            sections.back().second += line + "\n";
        }
    }
    for (const auto& [title, body] : sections) {
        if (title == "OUTPUT") {
            page << ".SH \"" << title << "\"\n" << body;
        }
    }
    // What follows the options, the exit status in a section of its own.
    bool paragraph = false;
    for (; i < help.size(); ++i) {
        if (help[i].rfind("Exit status:", 0) == 0) {
            page << ".SH \"EXIT STATUS\"\n" << Roff(Trimmed(help[i].substr(12))) << "\n";
            paragraph = true;
        } else if (help[i].empty()) {
            paragraph = false;
        } else {
            if (!paragraph) {
                page << ".PP\n";
                paragraph = true;
            }
            page << Roff(help[i]) << "\n";
        }
    }
    for (const auto& [title, body] : sections) {
        if (title != "OUTPUT") {
            page << ".SH \"" << title << "\"\n" << body;
        }
    }
    std::ofstream out(argv[4], std::ios::binary);
    out << page.str();
    return out ? 0 : 1;
}
