#pragma once

#include <cstdint>
#include <istream>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

#include "console/prompt_drawer.h"

namespace verantis {

// Thrown when the console has no more input. It is deliberately not a
// std::exception, so that it passes the dialogue's error handlers and ends the
// run instead of being reported as an error.
struct EndOfInput {};

// Shows each prompt of the program and reads its answer by the program's
// rules. The prompt comes first: written and flushed, so that it is visible
// while the program waits. Given a drawer (a line editor's), the prompt's
// last line is left to it.
class PromptReader {
  public:
    // Adds badbit to the exception mask of `in`: extraction turns an
    // exception raised inside it (memory exhausted while a long line grows)
    // into a bad stream, which would read as the end of input, and with the
    // mask it rethrows it instead.
    PromptReader(std::istream& input, std::ostream& output, PromptDrawer* promptDrawer = nullptr);

    // Everything up to the next newline, which is consumed and not kept. A
    // last line without a line end is returned as it is.
    std::string readLine(std::string_view prompt, PromptKind kind);

    // A signed 32-bit number: white space and blank lines before it are
    // skipped, and exactly one character after it is discarded. When no number
    // can be read (none there, or out of range), the error is cleared, the rest
    // of the line is discarded and nullopt is returned; this holds for an
    // entry at the very end of the input too. Only input that ends with
    // nothing but white space ends the run here.
    std::optional<std::int32_t> readNumber(std::string_view prompt, PromptKind kind);

    // Reads and discards one character, whatever it is.
    void waitForEnter(std::string_view prompt);

  private:
    void showPrompt(std::string_view prompt, PromptKind kind);

    // Runs one read of the stream; when it throws, the stream is left
    // readable again before the exception goes on.
    template <typename Read>
    auto guarded(Read read);

    std::istream& in;
    std::ostream& out;
    PromptDrawer* drawer;
};

}  // namespace verantis
