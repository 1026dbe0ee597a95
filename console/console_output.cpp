#include "console/console_output.h"

#include <iostream>

namespace verantis {

ConsoleOutput::ConsoleOutput() : buffer(openConsoleBuffer()) {
    if (buffer) {
        std::cout.flush();
        previous = std::cout.rdbuf(buffer.get());
    }
}

ConsoleOutput::~ConsoleOutput() {
    if (buffer) {
        std::cout.flush();
        std::cout.rdbuf(previous);
    }
}

}  // namespace verantis
