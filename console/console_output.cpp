/*
 * Lends a console buffer to a standard stream and takes it back; a null buffer leaves the stream
 * untouched.
 */
#include "console/console_output.h"

#include <iostream>

namespace verantis {

ConsoleOutput::ConsoleOutput()
    : output(std::cout, openConsoleBuffer(Stream::Output)),
      error(std::cerr, openConsoleBuffer(Stream::Error)) {}

ConsoleOutput::Redirection::Redirection(std::ostream& redirected,
                                        std::unique_ptr<std::streambuf> console)
    : stream(redirected), buffer(std::move(console)) {
    if (buffer) {
        stream.flush();
        previous = stream.rdbuf(buffer.get());
    }
}

ConsoleOutput::Redirection::~Redirection() {
    if (buffer) {
        // Flushed while the console buffer is still installed, so that pending text goes through
        // it before the buffer is destroyed.
        stream.flush();
        stream.rdbuf(previous);
    }
}

}  // namespace verantis
