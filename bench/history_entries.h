#pragma once

#include <string>

namespace verantis::bench {

// Entry `i` of a long chat: 40 bytes with several words, alternating user
// and bot lines, stored as the chat builds them, with no spare capacity.
inline std::string historyEntry(int i) {
    static const char* const words[] = {"hello", "there", "how", "are",    "you",
                                        "doing", "today", "my",  "friend", "great"};
    std::string text = i % 2 == 0 ? "You: " : "Bot: ";
    for (int w = 0; text.size() < 34; ++w) {
        text += words[(i + w * 7) % 10];
        text += ' ';
    }
    text.resize(40, 'x');
    return std::string(text);
}

}  // namespace verantis::bench
