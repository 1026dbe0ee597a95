/*
 * Stores entered lines in a deque that drops its oldest past `capacity`, and searches it from
 * newest to oldest.
 */
#include "console/recall_list.h"

namespace verantis {

void RecallList::add(std::string_view line) {
    if (capacity == 0 || line.empty() || (!lines.empty() && lines.back() == line)) {
        return;
    }
    lines.emplace_back(line);
    if (lines.size() > capacity) {
        lines.pop_front();
    }
}

std::optional<RecallList::Match> RecallList::findBefore(std::size_t before,
                                                        std::string_view text) const {
    // `index` is one past the line tested, so the unsigned count can stop at 0. A match's index
    // given as `before` continues with older lines.
    for (std::size_t index = before < lines.size() ? before : lines.size(); index > 0; --index) {
        const std::size_t offset = lines[index - 1].find(text);
        if (offset != std::string::npos) {
            return Match{index - 1, offset};
        }
    }
    return std::nullopt;
}

}  // namespace verantis
