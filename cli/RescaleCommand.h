#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace quorvel::cli {

// quorvel-rescale with its arguments (UTF-8, without the program's name);
// returns the exit status.
// errIsTerminal: whether err is a terminal, where --progress=auto shows its
// line.
int RescaleCommand(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err,
                   bool errIsTerminal = false);

std::string RescaleUsageText();

} // namespace quorvel::cli
