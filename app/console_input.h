#pragma once

#include <cstdint>
#include <istream>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

#include "app/line_editor.h"

namespace verantis {

// Thrown when the console has no more input. It is deliberately not a
// std::exception, so that it passes the dialogue's error handlers and ends the
// run instead of being reported as an error.
struct EndOfInput {};

// Reads the console the way every prompt of the program does. Each read shows
// its prompt first: written and flushed, so that it is visible while the
// program waits. When the input comes from a line editor (an EditedInput),
// the prompt's last line is left to the editor to draw.
class ConsoleInput {
  public:
    ConsoleInput(std::istream& in, std::ostream& out) : in(in), out(out) {}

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

    // Extraction turns an exception raised inside it (memory exhausted while
    // a long line grows) into a bad stream, which would read as the end of
    // input. Rethrows it instead, with the stream readable again.
    template <typename Read>
    auto rethrowingFailures(Read read);

    std::istream& in;
    std::ostream& out;
};

}  // namespace verantis
