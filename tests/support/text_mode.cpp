#include "tests/support/text_mode.h"

namespace verantis::testing {

std::string inTextMode(std::string_view lines) {
#ifdef _WIN32
    constexpr std::string_view lineEnd = "\r\n";
#else
    constexpr std::string_view lineEnd = "\n";
#endif
    std::string text;
    for (const char c : lines) {
        if (c == '\n') {
            text += lineEnd;
        } else {
            text += c;
        }
    }
    return text;
}

}  // namespace verantis::testing
