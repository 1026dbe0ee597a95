/*
 * Chains editor, buffer and stream; without an editor, edited stays null and std::cin serves.
 */
#include "app/terminal_input.h"

namespace verantis {

TerminalInput::TerminalInput() : editor(openTerminalEditor()) {
    if (editor) {
        buffer = std::make_unique<EditedInput>(*editor);
        edited = std::make_unique<std::istream>(buffer.get());
    }
}

}  // namespace verantis
