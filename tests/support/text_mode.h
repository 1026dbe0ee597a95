#pragma once

#include <string>
#include <string_view>

namespace verantis::testing {

// `lines`, each ended with LF, as this platform's text files hold them: with
// CRLF on Windows. Written out here rather than taken from the program, so
// that a save with the wrong line end fails the tests that compare with it.
std::string inTextMode(std::string_view lines);

}  // namespace verantis::testing
