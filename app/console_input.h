#pragma once

#include <cstdint>
#include <istream>
#include <optional>
#include <ostream>
#include <string>

namespace verantis {

// Thrown when the console has no more input. It is deliberately not a
// std::exception, so that it passes the dialogue's error handlers and ends the
// run instead of being reported as an error.
struct EndOfInput {};

// Reads the console the way every prompt of the program does. The output is
// flushed before each read, so a prompt without a line end is visible while
// the program waits.
class ConsoleInput {
  public:
    ConsoleInput(std::istream& in, std::ostream& out) : in(in), out(out) {}

    // Everything up to the next newline, which is consumed and not kept. A
    // last line without a line end is returned as it is.
    std::string readLine();

    // A signed 32-bit number: white space and blank lines before it are
    // skipped, and exactly one character after it is discarded. When no number
    // can be read (none there, or out of range), the error is cleared, the rest
    // of the line is discarded and nullopt is returned.
    std::optional<std::int32_t> readNumber();

    // Reads and discards one character, whatever it is.
    void waitForEnter();

  private:
    // Extraction turns an exception raised inside it (memory exhausted while
    // a long line grows) into a bad stream, which would read as the end of
    // input. Rethrows it instead, with the stream readable again.
    template <typename Read>
    auto rethrowingFailures(Read read);

    std::istream& in;
    std::ostream& out;
};

}  // namespace verantis
