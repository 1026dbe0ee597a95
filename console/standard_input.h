#pragma once

#include <iostream>
#include <memory>

#include "console/editor_buffer.h"
#include "console/line_editor.h"
#include "console/prompt_drawer.h"

namespace verantis {

// The program's standard input: read through a line editor where a person is
// at a terminal (standard input and output both terminals, and a build with
// line editing), and std::cin exactly as it is everywhere else.
class StandardInput {
  public:
    StandardInput();

    StandardInput(const StandardInput&) = delete;
    StandardInput& operator=(const StandardInput&) = delete;

    std::istream& stream() { return edited ? *edited : std::cin; }

    // The editor's part in showing prompts; null where there is no editor.
    PromptDrawer* promptDrawer() { return buffer.get(); }

  private:
    std::unique_ptr<LineEditor> editor;
    std::unique_ptr<EditorBuffer> buffer;
    std::unique_ptr<std::istream> edited;
};

}  // namespace verantis
