// A build without line editing: the console is read as it is.
#include "console/line_editor.h"

namespace verantis {

std::unique_ptr<LineEditor> openTerminalEditor() {
    return nullptr;
}

}  // namespace verantis
