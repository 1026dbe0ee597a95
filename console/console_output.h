#pragma once

#include <memory>
#include <streambuf>

namespace verantis {

// Standard output as the program writes it, UTF-8. Where it is a console
// whose narrow writes do not show UTF-8 as written (the Windows console),
// std::cout goes to the console's own wide writes for as long as this object
// lives; on pipes, files and terminals the bytes pass unchanged.
class ConsoleOutput {
  public:
    ConsoleOutput();
    // Flushes std::cout and gives it back its own buffer.
    ~ConsoleOutput();

    ConsoleOutput(const ConsoleOutput&) = delete;
    ConsoleOutput& operator=(const ConsoleOutput&) = delete;

  private:
    // The platform's buffer for standard output, or null where std::cout is
    // used as it is. Implemented once per platform.
    static std::unique_ptr<std::streambuf> openConsoleBuffer();

    std::unique_ptr<std::streambuf> buffer;
    std::streambuf* previous = nullptr;
};

}  // namespace verantis
