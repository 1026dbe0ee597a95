/*
 * Refills the stream one typed line at a time, keeping that line in a member that the get area
 * points into.
 */
#include "console/editor_buffer.h"

namespace verantis {

void EditorBuffer::setPrompt(std::string nextPrompt, PromptKind nextKind) {
    prompt = std::move(nextPrompt);
    kind = nextKind;
}

EditorBuffer::int_type EditorBuffer::underflow() {
    if (gptr() < egptr()) {
        return traits_type::to_int_type(*gptr());
    }
    std::optional<std::string> typed = editor.readLine(prompt, kind);
    prompt.clear();
    if (!typed) {
        return traits_type::eof();
    }
    line = std::move(*typed);
    line += '\n';
    // An empty line still gives one character here, its '\n'. `line` must not change until the
    // next underflow.
    setg(line.data(), line.data(), line.data() + line.size());
    return traits_type::to_int_type(*gptr());
}

}  // namespace verantis
