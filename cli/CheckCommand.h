#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace quorvel::cli {

// The whole of quorvel-check short of main(): checks the files the arguments
// name, writes the records to out and progress or usage errors to err, and
// returns the exit status (0 all checked, 1 any file failed, 2 usage error).
int CheckCommand(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err,
                 bool errIsTerminal);

} // namespace quorvel::cli
