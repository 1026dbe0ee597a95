/*
 * Links editor, buffer and stream, each built on the one before, or leaves all null.
 */
#include "console/standard_input.h"

namespace verantis {

StandardInput::StandardInput() : editor(openTerminalEditor()) {
    if (editor) {
        buffer = std::make_unique<EditorBuffer>(*editor);
        edited = std::make_unique<std::istream>(buffer.get());
    }
}

}  // namespace verantis
