#pragma once

#include <cstdint>
#include <string_view>

namespace verantis::testing {

// The word rule written as the obvious loop, one byte at a time: the
// reference for the history's fast count, and the baseline it is timed
// against.
inline std::int64_t countWordsPlainly(std::string_view text) {
    std::int64_t words = 0;
    bool inWord = false;
    for (const char c : text) {
        if (c == ' ') {
            inWord = false;
        } else if (!inWord) {
            inWord = true;
            ++words;
        }
    }
    return words;
}

}  // namespace verantis::testing
