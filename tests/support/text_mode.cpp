/*
 * Copies the text, widening each LF to CR LF on Windows, where "a\n" takes three bytes instead of
 * two.
 */
#include "tests/support/text_mode.h"

#include "tests/support/test_platform.h"

namespace verantis::testing {

std::string inTextMode(std::string_view lines) {
    const std::string_view lineEnd = onWindows() ? "\r\n" : "\n";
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
