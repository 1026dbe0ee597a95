#pragma once

#include <cstddef>
#include <deque>
#include <string>
#include <string_view>

namespace verantis {

// The text that the kill keys took from the line, newest last, kept from
// line to line in memory only, for Ctrl-Y and Alt-Y.
class KillRing {
  public:
    // The kills kept; an older one is forgotten.
    static constexpr std::size_t kept = 32;

    // A kill of `text`, which stood before the cursor (Ctrl-W, Alt-Backspace,
    // Ctrl-U) or after it. A kill that `joinsLast` (its key came right after
    // another kill's) adds to the last kill instead, in front of it where the
    // text stood before the cursor, so that the text reads as it stood.
    void add(std::string_view text, bool beforeCursor, bool joinsLast);

    bool empty() const { return kills.empty(); }
    // The last kill, for Ctrl-Y; Alt-Y after it goes back from there.
    const std::string& yank();
    // The kill before the one yanked last, going round to the newest after
    // the oldest.
    const std::string& yankEarlier();

  private:
    std::deque<std::string> kills;
    std::size_t yanked = 0;
};

}  // namespace verantis
