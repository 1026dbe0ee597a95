#pragma once

#include <optional>
#include <ostream>
#include <string_view>
#include <vector>

namespace verantis {

// Answers the program's options. Returns nullopt when there are none, so
// that the dialogue runs; otherwise the exit status, after writing the
// answer: --help and --version on `out` (0), anything else on `err` (2).
std::optional<int> answerCommandLine(const std::vector<std::string_view>& arguments,
                                     std::ostream& out, std::ostream& err);

}  // namespace verantis
