// A build without line editing: the console is read as it is.
#include "app/terminal_input.h"

namespace verantis {

std::unique_ptr<LineEditor> TerminalInput::openEditor() {
    return nullptr;
}

}  // namespace verantis
