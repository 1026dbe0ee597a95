/*
 * Stores kills in a bounded deque and walks back through them by the index `yanked`.
 */
#include "console/kill_ring.h"

namespace verantis {

void KillRing::add(std::string_view text, bool beforeCursor, bool joinsLast) {
    if (joinsLast && !kills.empty()) {
        kills.back().insert(beforeCursor ? 0 : kills.back().size(), text);
        return;
    }
    kills.emplace_back(text);
    if (kills.size() > kept) {
        kills.pop_front();
    }
}

// Needs at least one kill: on an empty ring `size() - 1` would wrap round.
const std::string& KillRing::yank() {
    yanked = kills.size() - 1;
    return kills[yanked];
}

const std::string& KillRing::yankEarlier() {
    yanked = yanked == 0 ? kills.size() - 1 : yanked - 1;
    return kills[yanked];
}

}  // namespace verantis
