#pragma once

#include <iostream>
#include <memory>

#include "app/edited_input.h"
#include "app/line_editor.h"

namespace verantis {

// The console input of the program: a line editor where a person is at a
// terminal (standard input and output both terminals, and a build with line
// editing), and std::cin exactly as it is everywhere else.
class TerminalInput {
  public:
    TerminalInput();

    TerminalInput(const TerminalInput&) = delete;
    TerminalInput& operator=(const TerminalInput&) = delete;

    std::istream& stream() { return edited ? *edited : std::cin; }

  private:
    std::unique_ptr<LineEditor> editor;
    std::unique_ptr<EditedInput> buffer;
    std::unique_ptr<std::istream> edited;
};

}  // namespace verantis
