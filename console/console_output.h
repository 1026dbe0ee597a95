#pragma once

#include <memory>
#include <ostream>
#include <streambuf>

namespace verantis {

// Standard output and standard error as the program writes them, UTF-8.
// Where one of them is a console whose narrow writes do not show UTF-8 as
// written (the Windows console), its stream (std::cout, std::cerr) goes to
// the console's own wide writes for as long as this object lives; on pipes,
// files and terminals the bytes pass unchanged.
class ConsoleOutput {
  public:
    ConsoleOutput();

    ConsoleOutput(const ConsoleOutput&) = delete;
    ConsoleOutput& operator=(const ConsoleOutput&) = delete;

  private:
    enum class Stream { Output, Error };

    // The platform's buffer for the console behind `stream`, or null where
    // the stream is used as it is. Implemented once per platform.
    static std::unique_ptr<std::streambuf> openConsoleBuffer(Stream stream);

    // One stream given the console's buffer, where it has one; at the end it
    // is flushed and gets its own buffer back.
    class Redirection {
      public:
        Redirection(std::ostream& redirected, std::unique_ptr<std::streambuf> console);
        ~Redirection();

        Redirection(const Redirection&) = delete;
        Redirection& operator=(const Redirection&) = delete;

      private:
        std::ostream& stream;
        std::unique_ptr<std::streambuf> buffer;
        std::streambuf* previous = nullptr;
    };

    Redirection output;
    Redirection error;
};

}  // namespace verantis
