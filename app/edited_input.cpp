/*
 * Turns a line editor into a stream buffer: setPrompt stores the text to draw, and underflow asks
 * for a line once the buffer is used up.
 */
#include "app/edited_input.h"

namespace verantis {

void EditedInput::setPrompt(std::string nextPrompt, PromptKind nextKind) {
    prompt = std::move(nextPrompt);
    kind = nextKind;
}

EditedInput::int_type EditedInput::underflow() {
    if (gptr() < egptr()) {
        return traits_type::to_int_type(*gptr());
    }
    std::optional<std::string> typed = editor.readLine(prompt, kind);
    prompt.clear();
    if (!typed) {
        return traits_type::eof();
    }
    line = std::move(*typed);
    // Restores the line end the editor left out, so an empty entry still yields one character.
    line += '\n';
    setg(line.data(), line.data(), line.data() + line.size());
    return traits_type::to_int_type(*gptr());
}

}  // namespace verantis
