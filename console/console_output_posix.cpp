// Terminals take the program's UTF-8 as it is written.
#include "console/console_output.h"

namespace verantis {

std::unique_ptr<std::streambuf> ConsoleOutput::openConsoleBuffer(Stream /*stream*/) {
    return nullptr;
}

}  // namespace verantis
