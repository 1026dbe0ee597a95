#pragma once

#include <optional>
#include <ostream>
#include <string_view>
#include <vector>

namespace verantis {

// Answers the program's options as GNU getopt_long and coreutils do: options
// may come after operands and long options may be abbreviated, `--` ends the
// options, and the program takes no operands. Returns nullopt when there is
// nothing to answer, so that the dialogue runs; otherwise the exit status,
// after writing the answer: --help and --version on `out` (0, or 1 with
// "verantis: write error: ..." on `err` when `out` fails), a refusal on `err`
// (2).
std::optional<int> answerCommandLine(const std::vector<std::string_view>& arguments,
                                     std::ostream& out, std::ostream& err);

}  // namespace verantis
