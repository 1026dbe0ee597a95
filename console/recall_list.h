#pragma once

#include <cstddef>
#include <deque>
#include <optional>
#include <string>
#include <string_view>

namespace verantis {

// The earlier lines of one kind of prompt, oldest first, that Up, Down and
// Ctrl-R recall: in memory only, never written to a file.
class RecallList {
  public:
    // Keeps the last `capacity` lines; 0 keeps none, for the prompts that
    // recall nothing.
    explicit RecallList(std::size_t kept) : capacity(kept) {}

    // A line entered. An empty line is not kept, nor a line the same as the
    // one kept before it.
    void add(std::string_view line);

    std::size_t size() const { return lines.size(); }
    const std::string& operator[](std::size_t index) const { return lines[index]; }

    // The newest line before `before` that holds `text`, and where in it.
    struct Match {
        std::size_t index = 0;
        std::size_t offset = 0;
    };
    std::optional<Match> findBefore(std::size_t before, std::string_view text) const;

  private:
    std::size_t capacity;
    std::deque<std::string> lines;
};

}  // namespace verantis
